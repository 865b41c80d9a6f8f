/*
 * Runs Animator, HumanoidPose and AimIK on the real graphs and models and judges them mainly by
 * where joints end up in the world. A fixture test first loads a scene written as JSON, which
 * builds a new game and runs one frame, then sets animator parameters or plays a state, steps
 * frames and reads joint transforms. Joints and components belong to the current game, so they
 * have to be looked up again after each load. The last test leaves the fixture out to show AimIK
 * with no pose beneath it.
 */
#include "AnimTestSupport.h"

#include "platform/anim/AimIK.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/HumanoidPose.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using sc::anim::AimIK;
using sc::anim::Animator;
using sc::anim::HumanoidPose;

// A hero (the game's graph and jointed model) standing at the origin, facing +Z.
class PoseTest : public ::testing::Test {
protected:
    // Only copies files. The game is built later by load(), which leaves a test room to add its
    // own graph first, as the one with the 'Tango' motion does.
    void SetUp() override {
        sc::test::copyRealAssets(assets_, "anim/Hero.json");
        sc::test::copyRealAssets(assets_, "anim/Gangster.json");
        sc::test::copyRealAssets(assets_, "prefabs/HeroModel.json");
        sc::test::copyRealAssets(assets_, "prefabs/GangsterModel.json");
    }
    // May be called several times in one test: each call replaces game_, and pointers taken from
    // the previous game are then dead. The frame at the end means tests start from a world that
    // has already been stepped once.
    void load(const std::string& objects) {
        assets_.scene("s", objects);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        game_->frame();
    }
    // The extra text is pasted straight after the HumanoidPose entry, so it must begin with a
    // comma. The scene has a single hero, which makes the two lookups by type unambiguous.
    void loadHero(const std::string& extraComponents = "") {
        load(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}, {"type": "HumanoidPose"})" +
             extraComponents + R"(], "children": [{"name": "Model", "prefab": "HeroModel"}]}])");
        anim_ = game_->world().findObjectOfType<Animator>();
        pose_ = game_->world().findObjectOfType<HumanoidPose>();
    }
    sc::Transform& joint(const std::string& path) {
        sc::GameObject* o = game_->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o->transform();
    }
    // How far in front of its hip the foot is, in metres along the hero's forward.
    float footAhead(const char* side) {
        sc::Transform& root = joint("Hero");
        const sc::Vec3 hip = joint(std::string("Hero/Model/Hips/") + side + "Hip").position();
        const sc::Vec3 foot = joint(std::string("Hero/Model/Hips/") + side + "Hip/" + side + "Leg/" + side + "Foot").position();
        // Projecting on the forward axis drops height and sideways offset: a foot at (0, -0.8,
        // 0.3) from the hip counts as 0.3 when the hero faces +Z. A foot behind the hip gives a
        // negative number.
        return glm::dot(foot - hip, root.forward());
    }

    // Declared before game_, so the game is destroyed first, while its assets object still exists.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    // Borrowed from game_ and filled in by loadHero(); tests that call load() directly do their
    // own lookups.
    Animator* anim_ = nullptr;
    HumanoidPose* pose_ = nullptr;
};

TEST_F(PoseTest, LegsSwingWhileWalkingAndStayStillInIdle) {
    loadHero();
    float lo = 1, hi = -1;
    for (int i = 0; i < 120; ++i) {
        game_->frame();
        lo = std::min(lo, footAhead("Left"));
        hi = std::max(hi, footAhead("Left"));
    }
    EXPECT_EQ(anim_->currentStateName(), "Idle");
    EXPECT_LT(hi - lo, 0.02f) << "idle breathing does not move the feet";

    // The range starts afresh, or the idle readings would count towards the stride.
    lo = 1, hi = -1;
    std::vector<std::pair<float, float>> feet;
    for (int i = 0; i < 150; ++i) {
        anim_->setFloat("Speed", 0.3f);
        game_->frame();
        if (i < 30) continue;  // blending in
        feet.emplace_back(footAhead("Left"), footAhead("Right"));
        lo = std::min(lo, feet.back().first);
        hi = std::max(hi, feet.back().first);
    }
    // This needs the final hi, which is why the feet were stored during the run. With hi = 0.3
    // every sample with the left foot beyond 0.24 is looked at, and there a right foot at 0.1
    // fails while one at -0.2 passes.
    bool opposite = true;  // the right foot is behind whenever the left is furthest forward
    for (auto [left, right] : feet)
        if (left > 0.8f * hi && right > 0) opposite = false;
    EXPECT_EQ(anim_->currentStateName(), "Walk");
    EXPECT_EQ(pose_->currentMotion(), "Walk");
    EXPECT_GT(hi - lo, 0.4f) << "the stride sweeps the foot from front to back";
    EXPECT_TRUE(opposite) << "one foot is in front while the other is behind";
    // The foot must also pass well behind the hip; a sweep of 0.4 m lying wholly in front would
    // not be a walk.
    EXPECT_GT(-lo, 0.15f);
}

TEST_F(PoseTest, APlantedFootDoesNotSkateWhileTheBodyMoves) {
    loadHero();
    sc::Transform& root = joint("Hero");
    sc::Transform& leftFoot = joint("Hero/Model/Hips/LeftHip/LeftLeg/LeftFoot");
    sc::Transform& rightFoot = joint("Hero/Model/Hips/RightHip/RightLeg/RightFoot");
    const float speed = 3.5f;  // m/s, a run
    const double dt = 1.0 / 60;
    sc::Vec3 lastLeft = leftFoot.position(), lastRight = rightFoot.position();
    double slip = 0, moved = 0;
    int down = 0, frames = 0;
    float lowest = 10;
    for (int i = 0; i < 240; ++i) {
        // The test moves the root itself, about 0.058 m a frame, before the frame runs. The pose
        // has to find the speed from that movement, since the Speed parameter is 1.0 and not
        // metres per second.
        root.setPosition(root.position() + sc::Vec3(0, 0, speed * float(dt)));
        anim_->setFloat("Speed", 1.0f);
        game_->frame(dt);
        const sc::Vec3 l = leftFoot.position(), r = rightFoot.position();
        if (i > 60) {  // the gait has settled and the stride rate follows the measured speed
            ++frames;
            lowest = std::min(lowest, std::min(l.y, r.y));
            // A foot on the ground (its ankle 0.12 m above the sole) should stay put in the world.
            const bool leftDown = l.y < r.y;
            // The lower foot is compared with its own previous position, never with the other
            // foot's, so a change of supporting foot does not look like a slide.
            const sc::Vec3 now = leftDown ? l : r, before = leftDown ? lastLeft : lastRight;
            // Allows 5 mm above the ankle's standing height before the foot counts as lifted.
            if (std::min(l.y, r.y) < 0.125f) {
                ++down;
                // The absolute value keeps a slide forwards and a slide back from cancelling out.
                slip += std::abs(now.z - before.z);
                moved += speed * dt;
            }
        }
        // Updated in the settling frames too, so the first measured frame already has a position
        // to compare with.
        lastLeft = l;
        lastRight = r;
    }
    EXPECT_EQ(anim_->currentStateName(), "Run");
    EXPECT_NEAR(pose_->groundSpeed(), speed, 0.2f);
    // Frames 61 to 239 are measured, 179 in all, so at least 90 must have a foot down. This also
    // keeps the ratio below from resting on a handful of samples.
    EXPECT_GT(down, frames / 2) << "a foot is on the ground most of the time";
    // With 100 frames on the ground the body covers about 5.83 m, and the feet may then slide less
    // than 1.46 m in total.
    EXPECT_LT(slip / moved, 0.25) << "a foot on the ground slides less than a quarter of the way the body goes";
    EXPECT_GT(lowest, 0.12f - 0.01f) << "no foot sinks into the ground";
}

TEST_F(PoseTest, AJumpByPlayBlendsInsteadOfSnapping) {
    loadHero();
    game_->runFor(0.5);
    sc::Transform& hip = joint("Hero/Model/Hips/RightHip");
    // Taken before play(), so the first step measured is the very frame in which the kick begins.
    sc::Quat last = hip.localRotation();
    anim_->play("Kick");
    float largestStep = 0, total = 0;
    for (int i = 0; i < 40; ++i) {
        anim_->setBool("Kick", true);
        game_->frame();
        // largestStep is the turn from one frame to the next, while total is the greatest angle
        // away from the unrotated joint. More than 60 degrees in steps below 20 has to be spread
        // over several frames.
        largestStep = std::max(largestStep, sc::test::angleBetween(last, hip.localRotation()));
        last = hip.localRotation();
        total = std::max(total, sc::test::angleBetween(sc::math::identity(), last));
    }
    EXPECT_GT(total, 60.0f) << "the kick swings the right leg up";
    EXPECT_LT(largestStep, 20.0f) << "no frame jumps the whole way";
}

// With legsFollowPhysicsSteps, a foot is where the kick has swung it by the start of each physics
// step, even when a frame runs several steps: at frames of 1/20 s it stays within a couple of
// centimetres of where frames of 1/60 s put it, much closer than the frame's pose alone.
TEST_F(PoseTest, LegsFollowEveryPhysicsStepOfAFrame) {
    // Plays the same kick in a fresh game at the given frame length and returns the right foot's
    // position for each physics step. Runs at different frame lengths can then be compared step by
    // step.
    auto footByStep = [this](double frame, bool follow) {
        load(std::string(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"},
            {"type": "HumanoidPose", "legsFollowPhysicsSteps": )") +
             (follow ? "true" : "false") + R"(}], "children": [{"name": "Model", "prefab": "HeroModel"}]}])");
        anim_ = game_->world().findObjectOfType<Animator>();
        // Stops one frame short, after 0.45 s for frames of 1/20 s, so that the hook added next
        // first runs in the frame at 0.5 s for either frame length.
        game_->runFor(0.5 - frame, frame);
        // Pressed in the input pass of the frame at 0.5 s, as a button is: the kick starts then.
        game_->world().addHook(sc::FramePhase::Input, [this] { anim_->setBool("Kick", true); });
        std::map<long, sc::Vec3> at;  // by physics step
        sc::Transform& foot = joint("Hero/Model/Hips/RightHip/RightLeg/RightFoot");
        game_->world().addHook(sc::FramePhase::Physics, [&] {
            // Rounding turns the time into a whole step number: 0.52 s gives 26 even if the
            // division comes out a hair lower. Keys from separate runs therefore match exactly.
            at[std::lround(game_->world().clock().fixedTime / 0.02)] = foot.position();
        });
        game_->runFor(0.8, frame);
        game_.reset();  // before the hook's captures go
        return at;
    };
    const std::map<long, sc::Vec3> fine = footByStep(1 / 60.0, true);
    // Metres from where the fine frames put the foot, on average over the swing's steps.
    auto meanOffset = [&fine](const std::map<long, sc::Vec3>& coarse) {
        float sum = 0;
        int n = 0;
        // Steps that only one of the runs has are left out of the average.
        for (const auto& [step, p] : coarse)
            if (const auto it = fine.find(step); it != fine.end()) {
                sum += glm::distance(p, it->second);
                ++n;
            }
        // With no step in common the huge value makes the check on followed fail; a zero would let
        // it pass without comparing anything.
        return n > 0 ? sum / float(n) : 1e9f;
    };
    const float followed = meanOffset(footByStep(1 / 20.0, true));
    const float framed = meanOffset(footByStep(1 / 20.0, false));
    EXPECT_LT(followed, 0.02f);
    // The limit is relative: if following the steps is off by 0.015 m, the frame's pose alone must
    // be off by more than 0.045 m.
    EXPECT_GT(framed, 3 * followed) << "the frame's pose alone lags behind the swing";
}

TEST_F(PoseTest, FlyingLaysTheBodyForwardAndADeadGangsterFallsOnItsBack) {
    load(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}, {"type": "HumanoidPose"}],
              "children": [{"name": "Model", "prefab": "HeroModel"}]},
             {"name": "Enemy", "position": [5, 0, 0], "components": [{"type": "Animator", "controller": "Gangster"},
              {"type": "HumanoidPose"}], "children": [{"name": "Model", "prefab": "GangsterModel"}]}])");
    auto animators = game_->world().findObjectsOfType<Animator>();
    ASSERT_EQ(animators.size(), 2u);
    // The indexes rely on lookups by type giving objects in scene order, hero first; the
    // HumanoidPose lookup further down does the same.
    Animator& hero = *animators[0];
    Animator& enemy = *animators[1];
    for (int i = 0; i < 90; ++i) {
        hero.setBool("Fly", true);
        hero.setFloat("V", 1.0f);
        game_->frame();
    }
    ASSERT_EQ(hero.currentStateName(), "FlyMove");
    // The hero's root starts at the origin, so the world position reads directly as height and
    // reach. The model is 1.8 m tall when upright.
    const sc::Vec3 head = joint("Hero/Model/Hips/Spine/Chest/Neck/Head").position();
    EXPECT_LT(head.y, 1.3f) << "laid out along the flight";
    EXPECT_GT(head.z, 0.45f) << "head first";

    enemy.play("Death");
    game_->runFor(1.5);
    EXPECT_EQ(game_->world().findObjectsOfType<HumanoidPose>()[1]->currentMotion(), "Death");
    // The enemy is shifted along x only, so its head's z is still the distance in front of or
    // behind its root.
    const sc::Vec3 enemyHead = joint("Enemy/Model/Hips/Spine/Chest/Neck/Head").position();
    EXPECT_LT(enemyHead.y, 0.45f) << "on the ground";
    EXPECT_LT(enemyHead.z, -1.0f) << "fallen backwards";
    const auto rifle = joint("Enemy/Model/Hips/Spine/Chest/RightShoulder/RightArm/RightHand/Rifle").position();
    // Lets the rifle's origin dip up to 5 cm below the ground, but no further.
    EXPECT_GT(rifle.y, -0.05f);
}

TEST_F(PoseTest, UnknownMotionWarnsOnceAndShowsIdle) {
    // The state and its motion have different names on purpose: the warning must quote the motion,
    // which is what the pose looks up.
    sc::test::writeGraph(assets_, "Odd", R"({"states": [{"name": "Dance", "motion": "Tango"}]})");
    load(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Odd"}, {"type": "HumanoidPose"}],
              "children": [{"name": "Model", "prefab": "HeroModel"}]},
             {"name": "Empty", "components": [{"type": "Animator", "controller": "Odd"}, {"type": "HumanoidPose"}]}])");
    game_->runFor(0.5);
    // Counts run over the whole log, after half a second of frames and with two objects on this
    // graph, so a message repeated each frame would fail. 'Empty' has no model, which brings out
    // the missing joint message.
    const auto logs = sc::test::logTexts(*game_->memoryTrace());
    EXPECT_EQ(sc::test::countContaining(logs, "no motion 'Tango'"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "HumanoidPose on 'Empty': no joint 'Hips'"), 1);
    EXPECT_EQ(game_->world().findObjectOfType<HumanoidPose>()->currentMotion(), "Idle");
}

// ---- Aim IK --------------------------------------------------------------------------------------

constexpr const char* kHeadPath = "Hero/Model/Hips/Spine/Chest/Neck/Head";

// Angle in degrees between where the head points and the line from it to the target. Rounding can
// push the dot product of two unit vectors just past 1, where acos gives NaN, hence the clamp.
float headErrorTowards(sc::Transform& head, const sc::Vec3& target) {
    const sc::Vec3 to = glm::normalize(target - head.position());
    return glm::degrees(std::acos(std::clamp(glm::dot(head.forward(), to), -1.0f, 1.0f)));
}

TEST_F(PoseTest, AimIkEasesInTurnsTheHeadToTheTargetAndEasesOut) {
    // A twin without the IK, started in the same frame, shows the pose alone.
    load(R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}, {"type": "HumanoidPose"},
               {"type": "AimIK", "enabled": false, "head": "Hero/Model/Hips/Spine/Chest/Neck/Head",
                "spine": "Hero/Model/Hips/Spine", "target": [3, 2.5, 4]}],
              "children": [{"name": "Model", "prefab": "HeroModel"}]},
             {"name": "Twin", "components": [{"type": "Animator", "controller": "Hero"}, {"type": "HumanoidPose"}],
              "children": [{"name": "Model", "prefab": "HeroModel"}]}])");
    AimIK& ik = *game_->world().findObjectOfType<AimIK>();
    sc::Transform& head = joint(kHeadPath);
    sc::Transform& twinHead = joint("Twin/Model/Hips/Spine/Chest/Neck/Head");
    const sc::Vec3 target{3, 2.5f, 4};
    game_->runFor(0.5);
    // A disabled AimIK must leave the head exactly as the twin's pose has it, which also shows
    // that the two are in step before the comparison starts.
    EXPECT_LT(sc::test::angleBetween(head.localRotation(), twinHead.localRotation()), 0.01f);

    ik.setEnabled(true);
    game_->runFor(0.1);
    // Half weight after 0.1 s means the whole ease takes about 0.2 s. The next 0.2 s runs past
    // that point, so the weight must also stop at 1.
    EXPECT_NEAR(ik.weight, 0.5f, 0.1f);
    game_->runFor(0.2);
    EXPECT_FLOAT_EQ(ik.weight, 1.0f);
    // The target stands still, so a turn added on top of the previous frame's turn would carry the
    // head past it within a few frames.
    for (int i = 0; i < 30; ++i) {
        game_->frame();
        ASSERT_LT(headErrorTowards(head, target), 1.0f) << "frame " << i << ": the turn does not pile up";
    }
    EXPECT_GT(sc::test::angleBetween(joint("Hero/Model/Hips/Spine").localRotation(),
                                     joint("Twin/Model/Hips/Spine").localRotation()),
              5.0f)
        << "the spine takes a share";

    ik.setEnabled(false);
    game_->runFor(0.1);
    EXPECT_NEAR(ik.weight, 0.5f, 0.1f) << "eases out after being disabled";
    // At half weight the head must already have left the target, so the weight really scales the
    // turn and is not just a number.
    EXPECT_GT(headErrorTowards(head, target), 5.0f);
    game_->runFor(0.2);
    EXPECT_FLOAT_EQ(ik.weight, 0.0f);
    EXPECT_LT(sc::test::angleBetween(head.localRotation(), twinHead.localRotation()), 0.01f) << "the pose alone again";
}

TEST_F(PoseTest, AimIkTurnsNoFurtherThanItsClamp) {
    loadHero(R"(, {"type": "AimIK", "head": "Hero/Model/Hips/Spine/Chest/Neck/Head", "clampWeight": 30,
                   "target": [0, 1.66, -10]})");
    game_->runFor(0.5);
    sc::Transform& head = joint(kHeadPath);
    const float turned = glm::degrees(std::acos(std::clamp(glm::dot(head.forward(), sc::Vec3(0, 0, 1)), -1.0f, 1.0f)));
    // Measured from the hero's forward axis, not from the head's direction in the pose, so the
    // tolerance also takes in whatever angle the pose gives the head.
    EXPECT_NEAR(turned, 30.0f, 4.0f) << "a target straight behind: only the clamp's worth";
}

TEST(AimIkAlone, WithoutAPoseItTurnsOnceAndPutsTheHeadBack) {
    sc::test::TempAssets assets;
    assets.scene("s", R"([{"name": "Body", "children": [{"name": "Head", "position": [0, 1.6, 0], "rotation": [0, 10, 0]}],
                           "components": [{"type": "AimIK", "head": "Body/Head", "easeTime": 0, "target": [5, 1.6, 5]}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::Transform& head = game.world().findPath("Body/Head")->transform();
    // Saved before any frame runs: this is the head's authored 10 degree turn, the value that must
    // come back.
    const sc::Quat rest = head.localRotation();
    game.runFor(1.0);
    // The target lies 45 degrees to the side at head height. No pose resets the head between
    // frames here, so AimIK must work from the rest rotation each time to stay on it for a full
    // second.
    EXPECT_LT(headErrorTowards(head, {5, 1.6f, 5}), 0.5f);
    // No frame runs between this call and the check. With an ease time of 0, disabling must itself
    // restore the head.
    game.world().findObjectOfType<AimIK>()->setEnabled(false);
    EXPECT_LT(sc::test::angleBetween(head.localRotation(), rest), 1e-3f);
}

}  // namespace
