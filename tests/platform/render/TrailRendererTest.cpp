// Trails, lines and the camera-facing strip they are drawn as. Headless: the trail keeps its
// points on the game clock with nothing drawing it, so its shape is checked exactly.

#include "platform/render/Components.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Ribbon.h"
#include "platform/render/TrailRenderer.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;
using namespace sc::render;

constexpr float kSpeed = 10;  // m/s along +x

// Moves its object along +x at kSpeed from the start of game time, in Update (before the trail
// looks at it in LateUpdate).
class Mover : public sc::Component {
    // Worked out from the time, not added up frame by frame, so x is 10 times the game time at any
    // step and the tests can tell where the object was at any age.
    void Update() override { transform().setPosition({kSpeed * time(), 2, 0}); }
};

class Trail : public ::testing::Test {
protected:
    void SetUp() override {
        assets.scene("empty", "[]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(game->world().loadSceneNow(0));
        object = &game->world().createObject("Bolt");
        object->addComponent<Mover>();
        trail = &object->addComponent<TrailRenderer>();
        // Half a second at kSpeed makes a full trail 5 m long.
        trail->time = 0.5f;
        // Even at 1/60 s the object moves about 0.17 m a frame, well over this, so each frame
        // leaves a point.
        trail->minVertexDistance = 0.01f;
    }
    // Runs whole frames until the clock has moved on by at least the given seconds. The 1e-9 keeps
    // rounding in the summed steps from adding a frame. A span that is no multiple of dt
    // overshoots: 0.25 s at 1/30 s takes 8 frames, about 0.267 s.
    void run(double seconds, double dt) {
        const double end = game->world().clock().time + seconds;
        while (game->world().clock().time + 1e-9 < end) game->frame(dt);
    }
    // Sums the straight pieces between neighbours; fewer than two points give 0.
    static float length(const std::vector<TrailRenderer::Point>& points) {
        float sum = 0;
        for (size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1].position, points[i].position);
        return sum;
    }
    double now() const { return game->world().clock().time; }

    // Declared before the game so that it is destroyed after it: the game runs on these files.
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    // Owned by the world, as is the trail; both pointers dangle once the object is destroyed.
    sc::GameObject* object = nullptr;
    TrailRenderer* trail = nullptr;
};

// The trail's half second is a whole number of frames at each step: 30, 15 and 10.
const double kSteps[] = {1.0 / 60, 1.0 / 30, 1.0 / 20};

TEST_F(Trail, ItReachesBackExactlyItsTimeAtEveryFrameStepAndKeepsItsPointsOnThePath) {
    for (const double dt : kSteps) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        trail->clear();
        // The end of the previous pass left this at 1 m.
        trail->minVertexDistance = 0.01f;
        // Twice the trail's time, so it is full and its old end is already being cut off.
        run(1.0, dt);
        std::vector<TrailRenderer::Point> points = trail->points();
        ASSERT_GE(points.size(), 2u);
        EXPECT_FLOAT_EQ(points.front().age, 0.0f);
        EXPECT_NEAR(points.front().position.x, object->transform().position().x, 1e-4f) << "it starts at the object";
        EXPECT_NEAR(points.back().age, 0.5f, 1e-5f);
        EXPECT_NEAR(length(points), kSpeed * 0.5f, 1e-3f) << "half a second of travel";
        // Every point is where the object was at its age, newest first; one a frame.
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].position.x, kSpeed * float(now() - points[i].age), 2e-3f) << i;
            if (i > 0) {
                EXPECT_GT(points[i].age, points[i - 1].age) << i;
            }
        }
        // The small addition stops the cast from turning a quotient just under 30 into 29.
        const int frames = int(0.5 / dt + 1e-6);
        // 30 frames of travel have 31 ends, so at 1/60 s there are 31 points; one more is allowed
        // for rounding at the old end.
        EXPECT_GE(int(points.size()), frames + 1);
        EXPECT_LE(int(points.size()), frames + 2);

        // Kept a metre apart, the points thin out but the trail is as long.
        trail->minVertexDistance = 1.0f;
        run(1.0, dt);
        points = trail->points();
        EXPECT_NEAR(length(points), kSpeed * 0.5f, 1e-3f);
        // Skips the first gap, from the object to the newest spaced point, and the last, up to the
        // cut-off end: either may be shorter than a metre.
        for (size_t i = 2; i + 1 < points.size(); ++i) {
            const float gap = glm::distance(points[i - 1].position, points[i].position);
            EXPECT_GE(gap, 1.0f - 1e-4f) << i;
            // A point is kept on the first frame that reaches the spacing, so it overshoots by
            // less than one frame's travel: under 1.5 m at 1/20 s.
            EXPECT_LT(gap, 1.0f + kSpeed * float(dt)) << i;
        }
    }
}

TEST_F(Trail, WhenEmissionStopsItLeavesTheObjectAndAgesAwayInItsTime) {
    for (const double dt : kSteps) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        // The previous pass ended with emission off.
        trail->emitting = true;
        trail->clear();
        run(1.0, dt);
        trail->emitting = false;
        const double stopped = now();
        run(0.25, dt);
        std::vector<TrailRenderer::Point> points = trail->points();
        ASSERT_GE(points.size(), 2u);
        EXPECT_GT(object->transform().position().x - points.front().position.x, 2.0f) << "the object flew on alone";
        // Measured from the clock and not taken as 0.25, since run() may overshoot.
        EXPECT_NEAR(points.front().age, float(now() - stopped), 1e-4f) << "the last point kept";
        EXPECT_NEAR(points.back().age, 0.5f, 1e-5f);
        // What is left is the travel between the newest and the oldest age: 10 * (0.5 - 0.25) =
        // 2.5 m, or about 2.33 m at 1/30 s.
        EXPECT_NEAR(length(points), kSpeed * (0.5f - points.front().age), 1e-3f);
        // The extra frame takes even the newest point past half a second.
        run(0.25 + dt, dt);
        EXPECT_TRUE(trail->points().empty());
        EXPECT_EQ(trail->keptPointCount(), 0);
    }
}

TEST_F(Trail, WidthColourAndTextureRunFromTheObjectToTheOldestEnd) {
    trail->startWidth = 0.4f;
    trail->endWidth = 0.1f;
    trail->startColor = {1, 0.5f, 0, 1};
    trail->endColor = {0, 0.5f, 1, 0};
    run(1.0, 1.0 / 60);
    std::vector<RibbonPoint> ribbon;
    trail->appendRibbonPoints(ribbon);
    ASSERT_GE(ribbon.size(), 2u);
    EXPECT_FLOAT_EQ(ribbon.front().width, 0.4f);
    EXPECT_NEAR(ribbon.back().width, 0.1f, 1e-5f);
    EXPECT_EQ(ribbon.front().color, (sc::Color{1, 0.5f, 0, 1}));
    EXPECT_NEAR(ribbon.back().color.a, 0.0f, 1e-5f);
    EXPECT_NEAR(ribbon.back().color.b, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ribbon.front().u, 0.0f);
    EXPECT_NEAR(ribbon.back().u, 1.0f, 1e-5f);
    const RibbonPoint& middle = ribbon[ribbon.size() / 2];
    // The ribbon has the trail's points in the same order, so one index serves both. Age over
    // trail time is the blend: at 0.25 s it is 0.5 and the width 0.25.
    const float a = trail->points()[ribbon.size() / 2].age / 0.5f;
    EXPECT_NEAR(middle.width, 0.4f + (0.1f - 0.4f) * a, 1e-5f);
}

// Switched off or destroyed, a trail is left in the render scene to age away as it would have;
// switched on elsewhere it starts afresh, with no streak across the way there.
TEST_F(Trail, SwitchedOffItAgesAwayInTheSceneAndSwitchedOnElsewhereItStartsAfresh) {
    RenderScene& scene = *game->world().services().renderScene;
    // Drops what has faded by now before measuring, so each call changes the scene's list as well
    // as reading it.
    auto fading = [&] {
        scene.dropFadedTrails(now());
        std::vector<float> lengths;
        for (const FadingTrail& t : scene.fadingTrails()) {
            // A new vector for each trail: the points are appended, and a shared one would count
            // the gap between two trails as length.
            std::vector<RibbonPoint> ribbon;
            t.appendRibbonPoints(now(), ribbon);
            float sum = 0;
            for (size_t i = 1; i < ribbon.size(); ++i) sum += glm::distance(ribbon[i - 1].position, ribbon[i].position);
            lengths.push_back(sum);
        }
        return lengths;
    };
    run(1.0, 1.0 / 60);
    const float at = object->transform().position().x;
    object->setActive(false);
    // The trail is handed over as the object goes inactive, before any frame runs.
    ASSERT_EQ(fading().size(), 1u);
    EXPECT_NEAR(fading()[0], kSpeed * 0.5f, 1e-3f) << "all it showed, up to the object";
    run(0.25, 1.0 / 60);
    ASSERT_EQ(fading().size(), 1u);
    EXPECT_NEAR(fading()[0], kSpeed * 0.25f, 1e-3f) << "ageing away";
    object->setActive(true);
    game->frame(1.0 / 60);
    // The mover put it 2.5 m further on: no streak back to where it was switched off.
    for (const TrailRenderer::Point& p : trail->points()) EXPECT_GT(p.position.x, at + 2.0f);
    // With the 0.25 s and the single frame before it, this makes about 0.57 s since the
    // switch-off, past the trail's 0.5 s.
    run(0.3, 1.0 / 60);
    EXPECT_TRUE(fading().empty()) << "gone once its newest point is half a second old";

    game->world().destroy(*object);
    // The destroy is deferred, so this frame carries it out; object and trail dangle afterwards.
    game->frame(1.0 / 60);
    EXPECT_EQ(fading().size(), 1u) << "a destroyed bolt's trail fades too";

    sc::GameObject& other = game->world().createObject("Teleported");
    TrailRenderer& jumper = other.addComponent<TrailRenderer>();
    run(0.1, 1.0 / 60);
    other.transform().setPosition({-500, 2, 0});
    // Cleared before the next frame, so no piece joins the old place to x = -500.
    jumper.clear();
    game->frame(1.0 / 60);
    // A single kept point makes no strip, so points() is empty while keptPointCount() still counts
    // it.
    EXPECT_TRUE(jumper.points().empty()) << "one point where it landed, none on the way";
    EXPECT_EQ(jumper.keptPointCount(), 1);
}

// ---- Lines ----------------------------------------------------------------------------------------

TEST(LineRenderer, TextureCoordinatesRunAlongTheLineInMetresOrStretchedOnce) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::GameObject& o = game.world().createObject("Beam");
    // Raised by 1 so that y tells the two spaces apart: 0 in world space, 1 in the object's.
    o.transform().setPosition({0, 1, 0});
    LineRenderer& line = o.addComponent<LineRenderer>();
    line.positions = {{0, 0, 0}, {0, 0, 2}, {0, 0, 6}};
    line.width = 0.3f;
    struct Case {
        bool worldSpace;
        float tileLength;
        float u[3];
        float y;
    };
    // The points lie 0, 2 and 6 m along the line. Tile length 0 stretches the texture once over
    // the 6 m, giving 0, 1/3 and 1; otherwise u is the distance over the tile length, so 2 gives
    // 0, 1, 3 and 4 gives 0, 0.5, 1.5.
    for (const Case& c : {Case{true, 0, {0, 1.0f / 3, 1}, 0}, Case{true, 2, {0, 1, 3}, 0}, Case{false, 4, {0, 0.5f, 1.5f}, 1}}) {
        SCOPED_TRACE("tile " + std::to_string(c.tileLength));
        line.worldSpace = c.worldSpace;
        line.tileLength = c.tileLength;
        std::vector<RibbonPoint> points;
        line.appendRibbonPoints(points);
        ASSERT_EQ(points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(points[i].u, c.u[i], 1e-5f) << i;
            EXPECT_FLOAT_EQ(points[i].width, 0.3f);
            EXPECT_FLOAT_EQ(points[i].position.y, c.y) << "the object's space when not in world space";
        }
    }
}

TEST(Ribbon, TheStripFacesTheCameraAtItsWidthAndSkipsPointsSeenEndOn) {
    const std::vector<RibbonPoint> along = {{{0, 0, 0}, 1.0f, {}, 0}, {{4, 0, 0}, 0.5f, {}, 1}};
    struct Case {
        Vec3 camera;
        Vec3 side;  // the direction the strip's sides lie along
    };
    // The expected side is at right angles to both the line and the view: for a line along x seen
    // along z, it is y.
    for (const Case& c : {Case{{2, 0, -10}, {0, 1, 0}}, Case{{2, 10, 0}, {0, 0, 1}}, Case{{2, 5, -5}, {0, 0.7071f, 0.7071f}}}) {
        std::vector<RibbonVertex> out;
        appendRibbon(along, c.camera, out);
        ASSERT_EQ(out.size(), 6u) << "one segment, two triangles";
        // The first segment's corners: prevLeft, prevRight, right ... left.
        const Vec3 across0 = out[1].position - out[0].position;
        const Vec3 across1 = out[2].position - out[5].position;
        EXPECT_NEAR(glm::length(across0), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(across1), 0.5f, 1e-5f);
        // Either sign will do, since left and right may swap with the camera's side.
        EXPECT_NEAR(std::abs(glm::dot(glm::normalize(across0), c.side)), 1.0f, 1e-3f);
        EXPECT_EQ(out[0].uv, sc::Vec2(0, 0));
        EXPECT_EQ(out[1].uv, sc::Vec2(0, 1));
        EXPECT_EQ(out[2].uv, sc::Vec2(1, 1));
    }
    // Looking straight down the line from its end, there is no strip to see; a point repeated
    // in the middle of a line is passed over.
    std::vector<RibbonVertex> out;
    // The camera sits on the line's own extension, so view and line are parallel and no sideways
    // direction exists.
    appendRibbon(along, {10, 0, 0}, out);
    EXPECT_TRUE(out.empty());
    // Appends to the vector just found empty. Three points would make two segments and 12
    // vertices, but the one of no length adds none, leaving 6.
    appendRibbon({{{0, 0, 0}, 1, {}, 0}, {{0, 0, 0}, 1, {}, 0}, {{0, 0, 3}, 1, {}, 1}}, {0, 5, 1}, out);
    EXPECT_EQ(out.size(), 6u);
}

}  // namespace
