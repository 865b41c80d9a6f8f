/*
 * Checks the four character prefabs twice: as they load into a world, and as files compared with
 * what the generator script writes. The first test puts all of them in one scene, searches each
 * tree for the pose's joint names and measures its mesh bounds. The second runs the Python tool
 * into a scratch directory and compares the text of each file. Both loop over the same model list,
 * so a name added there is covered by both.
 */
#include "AnimTestSupport.h"

#include "platform/anim/HumanoidPose.h"
#include "platform/core/World.h"
#include "platform/render/Components.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const char* kModels[] = {"HeroModel", "HeroModelCaped", "GangsterModel", "DummyModel"};

// Lowest and highest point of every mesh below `root`, in world space.
void meshExtent(sc::Transform& root, float& lo, float& hi) {
    // The range is only ever widened, so the caller must seed lo high and hi low. A mesh on the
    // starting transform itself is not counted.
    for (size_t i = 0; i < root.childCount(); ++i) {
        sc::Transform& t = root.child(i);
        if (auto* f = t.gameObject().getComponent<sc::render::MeshFilter>(); f && f->mesh) {
            const auto& b = f->mesh->bounds();
            for (int c = 0; c < 8; ++c) {
                // The three low bits of c pick the signs: c = 5 gives (1, -1, 1). All eight
                // corners are needed because a rotated joint can make any of them the lowest.
                const sc::Vec3 corner = b.center + b.extents * sc::Vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
                const float y = t.transformPoint(corner).y;
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        }
        meshExtent(t, lo, hi);
    }
}

TEST(CharacterModels, EachHasTheJointsOfThePoseAndStandsOnItsFeet) {
    sc::test::TempAssets assets;
    std::string objects = "[";
    for (const char* m : kModels) {
        sc::test::copyRealAssets(assets, std::string("prefabs/") + m + ".json");
        // A length above 1 means something already follows the opening bracket, so the first entry
        // gets no comma.
        objects += std::string(objects.size() > 1 ? "," : "") + R"({"name": ")" + m + R"(", "prefab": ")" + m + R"("})";
    }
    assets.scene("s", objects + "]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    for (const char* m : kModels) {
        sc::Transform& root = game.world().findPath(m)->transform();
        const bool caped = std::string(m) == "HeroModelCaped";
        for (const std::string& joint : sc::anim::HumanoidPose::jointNames()) {
            if (joint.starts_with("Cape") && !caped) continue;
            std::vector<sc::Transform*> found;
            // Collects every match instead of stopping at the first, so a duplicated joint fails
            // the test as well as a missing one.
            std::function<void(sc::Transform&)> walk = [&](sc::Transform& t) {
                for (size_t i = 0; i < t.childCount(); ++i) {
                    if (t.child(i).gameObject().name() == joint) found.push_back(&t.child(i));
                    walk(t.child(i));
                }
            };
            walk(root);
            EXPECT_EQ(found.size(), 1u) << m << ": joint " << joint;
        }
        // With no mesh found these seeds stay as they are and both checks below fail.
        float lo = 10, hi = -10;
        meshExtent(root, lo, hi);
        EXPECT_NEAR(lo, 0.0f, 0.01f) << m << ": feet on the ground";
        EXPECT_NEAR(hi, 1.8f, 0.03f) << m << ": 1.8 m tall";
    }
    EXPECT_NE(game.world().findPath("GangsterModel/Hips/Spine/Chest/RightShoulder/RightArm/RightHand/Rifle"), nullptr);
}

TEST(CharacterModels, GeneratorGivesTheCommittedFilesAgain) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path tool = sc::test::realAssets().parent_path() / "tools" / "make_character_models.py";
    sc::test::TempAssets scratch;
    const std::string command = "python3 '" + tool.string() + "' --out '" + scratch.root().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* m : kModels) {
        const std::string made = sc::test::readFile(scratch.root() / (std::string(m) + ".json"));
        ASSERT_FALSE(made.empty()) << m;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole model files.
        EXPECT_TRUE(made == sc::test::readFile(sc::test::realAssets() / "prefabs" / (std::string(m) + ".json")))
            << "assets/prefabs/" << m << ".json is not the generator's output: run tools/make_character_models.py";
    }
}

}  // namespace
