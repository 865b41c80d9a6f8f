// The navigation mesh of the small test level: what is ground, path corners, failures, and the
// cache file of built tiles.

#include "platform/nav/NavTestLevel.h"
#include "platform/nav/NavTiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

using sc::Vec3;
using sc::nav::kAllAreas;
using sc::nav::Navigation;
using sc::nav::NavMeshPath;
using sc::nav::NavMeshPathStatus;
using namespace sc::test::nav;

// A throw-away cache folder.
struct TempDir {
    std::filesystem::path path;
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart.
    TempDir() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("stormcity-nav-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are used again, so a folder of the same name may be left from an earlier run
        // that did not clean up.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // With an error code the removal reports failure instead of throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// One level shared by the query tests: the build is the slow part.
class NavQuery : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share the result, so they may only
    // query the mesh and must not rebuild or clear it.
    static void SetUpTestSuite() {
        // The log is made first because the navigation is given it, and for the same reason it is
        // deleted last.
        captured_ = new CapturedLog;
        nav_ = new Navigation(captured_->log, "");
        std::string error;
        ASSERT_TRUE(nav_->build(testLevel(), testSettings(), "", &error)) << error;
    }
    static void TearDownTestSuite() {
        delete nav_;
        delete captured_;
    }
    static inline CapturedLog* captured_ = nullptr;
    static inline Navigation* nav_ = nullptr;
};

TEST_F(NavQuery, PathGoesRoundTheWallWithBothEnds) {
    const Vec3 from(-10, kStreet, 10), to(10, kStreet, 10);
    NavMeshPath path;
    ASSERT_TRUE(nav_->calculatePath(from, to, kAllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 4u) << "start, two turns round the wall's end, end";
    EXPECT_NEAR(glm::distance(path.corners.front(), from), 0, 0.3f);
    EXPECT_NEAR(glm::distance(path.corners.back(), to), 0, 0.3f);
    bool passesWallEnd = false;
    for (const Vec3& c : path.corners) {
        EXPECT_NEAR(c.y, kStreet, 0.15f) << "corners lie on the floor";
        // Corners keep an agent's radius away from the wall, so a turn lies beyond z = −12 and a
        // little outside x = ±1. The 3 m limit leaves room for that.
        if (c.z < -12.0f && std::abs(c.x) < 3.0f) passesWallEnd = true;
    }
    EXPECT_TRUE(passesWallEnd);
    // Round the end at z = −12 and back: at least 2 · hypot(10, 22) metres.
    EXPECT_GT(pathLength(path.corners), 2 * std::hypot(10.0f, 22.0f) - 0.5f);
}

TEST_F(NavQuery, NoPathGivesEmptyInvalidPath) {
    struct Case {
        const char* what;
        Vec3 from, to;
        int areaMask;
    };
    // The cases fail for different reasons: the island and the roof have mesh but no way to it,
    // other ends have no mesh near them, and the last has a clear 5 m way that the mask 0 forbids.
    const Case cases[] = {
        {"end on the island", {-10, kStreet, 0}, {35, kStreet, 0}, kAllAreas},
        {"end off the mesh", {-10, kStreet, 0}, {100, kStreet, 100}, kAllAreas},
        {"start off the mesh", {0, kStreet + 30, 0}, {-10, kStreet, 0}, kAllAreas},
        {"end high above the floor", {-10, kStreet, 0}, {-10, kStreet + 30, 5}, kAllAreas},
        {"end on the tower's roof", {-10, kStreet, 0}, {13, kStreet + 12, -15}, kAllAreas},
        {"no area allowed", {-10, kStreet, 0}, {-10, kStreet, 5}, 0},
    };
    for (const Case& c : cases) {
        NavMeshPath path;
        path.corners.push_back({1, 2, 3});  // left over from an earlier query
        // Set to the opposite of what is expected, so a query that returns early without touching
        // the path is noticed.
        path.status = NavMeshPathStatus::PathComplete;
        EXPECT_FALSE(nav_->calculatePath(c.from, c.to, c.areaMask, path)) << c.what;
        EXPECT_TRUE(path.corners.empty()) << c.what;
        EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid) << c.what;
    }
}

TEST_F(NavQuery, RouteLineEndAtStreetHeightFindsTheFloorUnderAFlyingHero) {
    const Vec3 hero(12, kStreet + 40, 6);  // flying high over the floor
    NavMeshPath path;
    // Only x and z come from the hero. His own height, 25.5, would be 40 m above the floor and
    // find no mesh, as in the failing case with an end 30 m up.
    ASSERT_TRUE(nav_->calculatePath({-10, kStreet, -16}, {hero.x, -14.5f, hero.z}, kAllAreas, path));
    EXPECT_NEAR(path.corners.back().x, hero.x, 0.3f);
    EXPECT_NEAR(path.corners.back().y, kStreet, 0.15f);
    EXPECT_NEAR(path.corners.back().z, hero.z, 0.3f);
}

TEST_F(NavQuery, RampLeadsUpAndSteepOrSmallTopsAreNotReachable) {
    NavMeshPath path;
    // The ramp rises 4 m over 10 m, about 22°, and is the only link between floor and platform.
    ASSERT_TRUE(nav_->calculatePath({-10, kStreet, 0}, {-35, kStreet + 4, 0}, kAllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Within the detail mesh's error of a cell height (here the ramp and platform share polygons).
    EXPECT_NEAR(path.corners.back().y, kStreet + 4, 0.25f) << "the path climbs the ramp to the platform";

    // The tower's roof is mesh of its own, but nothing leads there from the floor.
    const auto roof = nav_->samplePosition({13, kStreet + 12.5f, -15}, 1.0f);
    // The sample point is 0.5 m above the roof and the search reaches 1 m, so this proves that the
    // roof has mesh; the failed path in NoPathGivesEmptyInvalidPath is therefore about the missing
    // way up.
    ASSERT_TRUE(roof.has_value());
    EXPECT_NEAR(roof->y, kStreet + 12, 0.15f);
    // The post's top is smaller than an agent: no mesh there at all; its sides are no mesh either.
    EXPECT_FALSE(nav_->samplePosition({14.5f, kStreet + 2, 14.5f}, 0.5f).has_value());
    EXPECT_FALSE(nav_->samplePosition({-5, kStreet + 30, 0}, 2.0f).has_value()) << "nothing within 2 m";
}

// ---- Building and the cache ---------------------------------------------------------------

TEST(NavBuild, BadInputFailsAndKeepsTheMeshThatWasThere) {
    CapturedLog captured;
    Navigation nav(captured.log, "");
    std::string error;
    ASSERT_TRUE(nav.build(testLevel(), testSettings(), "", &error)) << error;
    // Compared at the end: an unchanged number shows that no failed build replaced the mesh, even
    // with an equal one.
    const uint64_t generation = nav.meshGeneration();

    sc::nav::NavInput empty;
    sc::nav::NavInput badIndex = testLevel();
    // The level has 52 vertices, eight for each of six boxes and four for the ramp, so this index
    // points far past the end.
    badIndex.triangles[5] = 100000;
    sc::nav::NavInput notANumber = testLevel();
    // Three floats make a vertex, so element 4 is the y of the second one. A single bad coordinate
    // must be enough to refuse the input.
    notANumber.vertices[4] = NAN;
    sc::nav::NavBuildSettings badSlope = testSettings();
    badSlope.agentMaxSlope = 120;
    struct Case {
        const char* what;
        const sc::nav::NavInput& input;
        sc::nav::NavBuildSettings settings;
    };
    for (const Case& c : {Case{"no triangles", empty, testSettings()}, Case{"index", badIndex, testSettings()},
                          Case{"NaN", notANumber, testSettings()}, Case{"slope", testLevel(), badSlope}}) {
        // Cleared for each case, so a message left from the one before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(nav.build(c.input, c.settings, "", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_EQ(nav.meshGeneration(), generation);
    NavMeshPath path;
    EXPECT_TRUE(nav.calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, path));
}

TEST(NavBuild, ResultDoesNotDependOnTileSize) {
    // Tiles meet without seams: the path round the wall is about as long with small tiles.
    CapturedLog captured;
    Navigation big(captured.log, ""), small(captured.log, "");
    sc::nav::NavBuildSettings fine = testSettings();
    // A third of the other tile side, so about nine small tiles cover what one big tile does and
    // the path crosses many more borders.
    fine.tileSize = 8.0f;
    std::string error;
    ASSERT_TRUE(big.build(testLevel(), testSettings(), "", &error)) << error;
    ASSERT_TRUE(small.build(testLevel(), fine, "", &error)) << error;
    // Makes sure the setting had an effect; otherwise the comparison below would hold for two
    // equal meshes.
    EXPECT_GT(small.tileCount(), big.tileCount());
    NavMeshPath a, b;
    ASSERT_TRUE(big.calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, a));
    ASSERT_TRUE(small.calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, b));
    EXPECT_NEAR(pathLength(a.corners), pathLength(b.corners), 0.5f);
}

// Each test has its own folder and log. buildFresh leaves nothing behind but the cache file and
// the log lines, so a second call stands for a second run of the game.
class NavCache : public ::testing::Test {
protected:
    TempDir dir;
    CapturedLog captured;
    std::filesystem::path file() const { return dir.path / "level.navmesh"; }

    // A fresh navigation (as a new run would have) built from `input` with the cache file.
    bool buildFresh(const sc::nav::NavInput& input, bool* fromCache = nullptr, NavMeshPath* path = nullptr) {
        Navigation nav(captured.log, dir.path);
        std::string error;
        const bool ok = nav.build(input, testSettings(), "level.navmesh", &error);
        // Not an ASSERT, which can only be used in functions returning void. The result goes back
        // so that the caller can stop.
        EXPECT_TRUE(ok) << error;
        if (fromCache) *fromCache = nav.loadedFromCache();
        if (path) nav.calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, *path);
        return ok;
    }
    std::vector<char> bytes() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::vector<char>& b) const {
        // The old contents are cut off first, so a shorter damaged file does not keep the tail of
        // the longer one.
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write(b.data(), std::streamsize(b.size()));
    }
};

TEST_F(NavCache, SecondRunLoadsTheSameMeshAndGeometryChangesRebuild) {
    // Starts as true so that the first check for false proves the value was really written.
    bool fromCache = true;
    NavMeshPath built, loaded;
    ASSERT_TRUE(buildFresh(testLevel(), &fromCache, &built));
    EXPECT_FALSE(fromCache);
    ASSERT_TRUE(std::filesystem::exists(file()));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(entry.path(), file()) << "no temporary file is left behind";

    ASSERT_TRUE(buildFresh(testLevel(), &fromCache, &loaded));
    EXPECT_TRUE(fromCache);
    // Exact equality is meant: a loaded mesh has to answer just as the built one does, not merely
    // closely.
    EXPECT_EQ(built.corners, loaded.corners);

    // The wall moved: the old file no longer fits, the mesh is built and the file replaced.
    sc::nav::NavInput moved = testLevel();
    // The floor box is added first and takes vertices 0 to 7, so the wall has 8 to 15. Index v * 3
    // is a vertex's x, and the wall goes from −1..1 to 3..5. Reordering the boxes in testLevel
    // would move something else.
    for (size_t v = 8; v < 16; ++v) moved.vertices[v * 3] += 4.0f;  // the wall's eight corners, 4 m along x
    NavMeshPath round;
    ASSERT_TRUE(buildFresh(moved, &fromCache, &round));
    EXPECT_FALSE(fromCache);
    EXPECT_NE(round.corners, built.corners);
    ASSERT_TRUE(buildFresh(moved, &fromCache));
    EXPECT_TRUE(fromCache) << "the rebuilt file serves the next run";

    // Settings count too.
    Navigation nav(captured.log, dir.path);
    sc::nav::NavBuildSettings other = testSettings();
    // The geometry is the one the file was last built from, so the radius alone must make the file
    // unfit.
    other.agentRadius = 0.6f;
    std::string error;
    ASSERT_TRUE(nav.build(moved, other, "level.navmesh", &error)) << error;
    EXPECT_FALSE(nav.loadedFromCache());
    EXPECT_TRUE(captured.warnings().empty()) << "other geometry is no fault of the file";
}

TEST_F(NavCache, DamagedFilesWarnOnceAndAreRebuilt) {
    ASSERT_TRUE(buildFresh(testLevel()));
    const std::vector<char> good = bytes();
    // Keeps the fixed cuts below, up to 30 bytes, well inside the file, so that each one really
    // shortens it.
    ASSERT_GT(good.size(), 200u);

    std::vector<std::pair<std::string, std::vector<char>>> damaged;
    // From an empty file, through cuts near the start and in the middle, to a file that lacks just
    // its last byte.
    for (size_t cut : {size_t(0), size_t(5), size_t(12), size_t(30), good.size() / 2, good.size() - 1})
        damaged.push_back({"cut at " + std::to_string(cut), std::vector<char>(good.begin(), good.begin() + long(cut))});
    std::vector<char> otherVersion = good;
    otherVersion[8] = 99;
    damaged.push_back({"other version", otherVersion});
    // A fixed seed, so that a failing flip comes up again on the next run.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        std::vector<char> flipped = good;
        const size_t at = std::uniform_int_distribution<size_t>(0, good.size() - 1)(random);
        // XOR with one set bit always changes the byte. The bit moves on with i: i = 11 flips bit
        // 3, and 40 rounds use each of the eight bits five times.
        flipped[at] = char(flipped[at] ^ char(1 << (i % 8)));
        damaged.push_back({"bit flip at " + std::to_string(at), flipped});
    }
    std::vector<char> longer = good;
    // Everything before the added bytes is intact, so only a check of the file's length or end can
    // notice them.
    longer.insert(longer.end(), 16, '\0');
    damaged.push_back({"bytes appended", longer});

    for (const auto& [what, b] : damaged) {
        write(b);
        // The log is shared by all cases, so it is emptied to count this one's warnings alone.
        captured.trace.clear();
        bool fromCache = true;
        NavMeshPath path;
        ASSERT_TRUE(buildFresh(testLevel(), &fromCache, &path)) << what;
        EXPECT_FALSE(fromCache) << what;
        EXPECT_GE(path.corners.size(), 4u) << what;
        const auto warnings = captured.warnings();
        ASSERT_EQ(warnings.size(), 1u) << what;
        EXPECT_NE(warnings[0].find(file().string()), std::string::npos) << warnings[0];
        // Building the same input again has to give the same bytes, and the damaged file has to be
        // replaced by them.
        EXPECT_EQ(bytes(), good) << what << ": the rebuilt file is sound again";
    }
}

TEST_F(NavCache, ForgedTileCountsAreCaughtBehindAValidChecksum) {
    // A file whose checksum was made to fit (not an accident): the tile checks still refuse it.
    ASSERT_TRUE(buildFresh(testLevel()));
    std::vector<char> b = bytes();
    // Adds up to 60 bytes, where the first tile's data begins. A change to the file's header must
    // be followed here, or the test alters some other field.
    const size_t firstTile = 8 + 4 + 4 + 8 + 5 * 4 + 2 * 4 + 4 + 4;  // header, then the first tile's size
    int polyCount = 0;
    // Six 4-byte fields come before the count, so it sits at byte 84. It is copied out and back
    // with memcpy, as the byte buffer holds no int object to point at.
    std::memcpy(&polyCount, b.data() + firstTile + 6 * 4, 4);  // dtMeshHeader::polyCount
    polyCount += 1000;
    std::memcpy(b.data() + firstTile + 6 * 4, &polyCount, 4);
    sc::nav::Fnv64 sum;
    // The last 8 bytes hold the checksum and are left out of it. It has to be computed after the
    // count is changed, or the file would be refused for its checksum already.
    sum.addBytes(b.data(), b.size() - 8);
    const uint64_t v = sum.value();
    std::memcpy(b.data() + b.size() - 8, &v, 8);
    write(b);
    bool fromCache = true;
    ASSERT_TRUE(buildFresh(testLevel(), &fromCache));
    EXPECT_FALSE(fromCache);
    ASSERT_EQ(captured.warnings().size(), 1u);
    // The message names the tile, which shows that the tile checks refused the file and not the
    // checksum.
    EXPECT_NE(captured.warnings()[0].find("tile 0"), std::string::npos) << captured.warnings()[0];
}

TEST_F(NavCache, UnwritableFolderWarnsOnceAndKeepsTheMesh) {
    // A folder under a plain file cannot be written, whoever runs the test (root ignores modes).
    const std::filesystem::path blocker = dir.path / "plain-file";
    std::ofstream(blocker) << "x";
    Navigation nav(captured.log, blocker / "scenes");
    std::string error;
    // The cache is only a help: failing to write it must not make the build fail.
    ASSERT_TRUE(nav.build(testLevel(), testSettings(), "level.navmesh", &error)) << error;
    ASSERT_EQ(captured.warnings().size(), 1u);
    EXPECT_NE(captured.warnings()[0].find("could not be written"), std::string::npos) << captured.warnings()[0];
    NavMeshPath path;
    EXPECT_TRUE(nav.calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, path));
}

TEST_F(NavCache, NamesWithFoldersAreRefused) {
    for (const char* name : {"../escape.navmesh", "/tmp/abs.navmesh", "sub/dir.navmesh", ".hidden", "a b"}) {
        captured.trace.clear();
        // The folder is one level below dir.path, so "../escape.navmesh" would land in dir.path
        // itself, where the check after the loop looks for it.
        Navigation nav(captured.log, dir.path / "inner");
        std::string error;
        // A refused name costs the cache and one warning, but the mesh is still built.
        ASSERT_TRUE(nav.build(testLevel(), testSettings(), name, &error)) << error;
        EXPECT_EQ(captured.warnings().size(), 1u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path / "escape.navmesh"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/abs.navmesh"));
}

TEST_F(NavCache, OneInfoLinePerBuildOrLoad) {
    ASSERT_TRUE(buildFresh(testLevel()));
    ASSERT_TRUE(buildFresh(testLevel()));
    const auto infos = captured.infos();
    // The log is not cleared between the two calls, so the first line belongs to the build and the
    // second to the load.
    ASSERT_EQ(infos.size(), 2u);
    // Six boxes of 12 triangles and a ramp of 2 make 74, so a change to testLevel changes this
    // number.
    EXPECT_NE(infos[0].find("built from 74 triangles"), std::string::npos) << infos[0];
    EXPECT_NE(infos[1].find("loaded from " + file().string()), std::string::npos) << infos[1];
    EXPECT_NE(infos[1].find(" ms"), std::string::npos) << infos[1];
}

}  // namespace
