// The hero's locomotion on the stage: turning, the ground test, jumping, flying and aiming, and
// the hand-over of control between the behaviours.

#include "hero/HeroFixture.h"

#include "missions/GamePlay_Manager.h"

#include <algorithm>
#include <cmath>

namespace {

using herotest::angleBetween;
using herotest::HeroTest;
using sc::Vec3;

// ---- Turning ----------------------------------------------------------------------------------

using Turning = HeroTest;

TEST_F(Turning, AtRestTheHeroKeepsTurningTowardsTheLastDirection) {
    boot();
    ASSERT_NEAR(heading(), 0, 1e-3);
    manager->SetLastDirection({1, 3, 0});  // to the right, with a vertical part
    physicsStep();
    EXPECT_NEAR(heading(), 0.06f * 90, 0.05f) << "one smoothing step of the 90 degrees";
    EXPECT_EQ(manager->GetLastDirection(), Vec3(1, 0, 0)) << "the stored direction loses its vertical part";
    run(3);
    EXPECT_NEAR(heading(), 90, 0.5f) << "until it faces it";
    const sc::Vec3 up = hero->transform().up();
    EXPECT_NEAR(up.y, 1, 1e-4) << "about the vertical axis only";
}

TEST_F(Turning, FullDeflectionSkipsTheExtraRepositioning) {
    boot();
    cam->joystick = nullptr;  // keep the camera's heading still: only the hero turns
    struct Case {
        float h;
        float turned;  // degrees in one physics step towards the camera's right (+X)
    };
    const float t = 0.06f;
    const Case cases[] = {
        {1.0f, t * 90},                      // the turn alone
        {0.5f, t * 90 + t * (90 - t * 90)},  // the turn, then a step towards lastDirection
    };
    for (const Case& c : cases) {
        body->setRotation(sc::math::identity());
        manager->SetLastDirection({0, 0, 0});
        joystick(c.h, 0);
        frame();  // the manager reads the joystick
        const float start = heading();
        physicsStep();
        EXPECT_NEAR(angleBetween(heading(), start), c.turned, 0.05f) << "h = " << c.h;
        joystick(0, 0);
        frame();
    }
}

TEST_F(Turning, CameraRelativeTurnDropsTheViewsPitch) {
    boot();
    cam->angleH = 90;
    cam->angleV = -40;  // looking down to the right
    frame();
    // What a throw does first: face the camera's view, one smoothing step.
    manager->SetLastDirection(camera->transform().forward());
    manager->Repositioning();
    EXPECT_NEAR(sc::math::eulerAngles(body->rotation()).y, 0.06f * 90, 0.05f);
    const Vec3 up = body->rotation() * sc::math::kUp;
    EXPECT_NEAR(up.y, 1, 1e-4) << "no pitch from the view's downward part";
}

TEST_F(Turning, GroundTestHitsTheFloorOnlyWhenClose) {
    boot();
    EXPECT_TRUE(manager->IsGrounded());
    EXPECT_TRUE(animBool("Grounded"));
    body->setPosition({0, 0.15f, 0});
    EXPECT_TRUE(manager->IsGrounded()) << "within 0.2 m";
    body->setPosition({0, 1, 0});
    EXPECT_FALSE(manager->IsGrounded());
}

// ---- Jumping ----------------------------------------------------------------------------------

using Jumping = HeroTest;

TEST_F(Jumping, StandingStillTakesTheLockButGivesNoPush) {
    boot();
    move->JumpButton();
    EXPECT_TRUE(move->jump);
    physicsStep();
    EXPECT_TRUE(animBool("Jump"));
    EXPECT_EQ(manager->behaviourLocked, move->behaviourCode);
    EXPECT_TRUE(manager->GetTempLockStatus());
    EXPECT_LE(body->velocity().y, 0) << "no upward push from the walking behaviour";
    EXPECT_FLOAT_EQ(capsule->material.dynamicFriction, MoveBehaviour::kGroundFriction) << "nor the jump's slide";
}

// The jump clip's rise, carried by the root motion, lifts a standing hero about the jump height,
// and he lands, whatever the frame step.
class StandingJump : public HeroTest, public ::testing::WithParamInterface<double> {};

TEST_P(StandingJump, LeavesTheGroundAboutTheJumpHeightAndLands) {
    frameStep = GetParam();
    boot();
    move->JumpButton();
    float top = 0;
    double airborne = 0;  // s with the jump in progress
    for (double t = 0; t < 3 && (airborne == 0 || animBool("Jump")); t += frameStep) {
        frame();
        if (animBool("Jump")) airborne += frameStep;
        top = std::max(top, position().y);
    }
    EXPECT_NEAR(top, move->jumpHeight, 0.1f);
    EXPECT_GT(airborne, 0.9) << "about the time of a 1.5-m ballistic arc (1.1 s)";
    EXPECT_FALSE(animBool("Jump")) << "landed";
    EXPECT_FALSE(move->jump);
    EXPECT_EQ(manager->behaviourLocked, 0);
    EXPECT_NEAR(position().y, 0, 0.05f);
    run(0.5);
    EXPECT_NEAR(position().y, 0, 0.05f) << "and stays down: no second lift";
}

INSTANTIATE_TEST_SUITE_P(FrameSteps, StandingJump, ::testing::Values(1 / 60.0, 1 / 30.0, 1 / 20.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return "OneOver" + std::to_string(int(std::lround(1 / i.param)));
                         });

TEST_F(Jumping, MovingGivesThePushAndTheForwardCarry) {
    boot();
    joystick(0, 1);
    run(1);
    ASSERT_GT(anim->getFloat("Speed"), 0.9f);
    const float z0 = position().z;
    move->JumpButton();
    physicsStep();
    EXPECT_EQ(capsule->material.dynamicFriction, 0) << "no friction while jumping";
    float top = 0;
    double airborne = 0;
    while (animBool("Jump") && airborne < 3) {
        physicsStep();
        airborne += herotest::kFixedStep;
        top = std::max(top, position().y);
    }
    EXPECT_NEAR(top, move->jumpHeight, 0.2f) << "sqrt(2 g h) upwards reaches the jump height";
    EXPECT_FALSE(move->jump);
    EXPECT_EQ(manager->behaviourLocked, 0);
    EXPECT_FLOAT_EQ(capsule->material.dynamicFriction, MoveBehaviour::kGroundFriction);
    EXPECT_FLOAT_EQ(capsule->material.staticFriction, MoveBehaviour::kGroundFriction);
    // The push forward while airborne carries the hero further than running would.
    const float run = 4.0f * float(airborne);
    EXPECT_GT(position().z - z0, run + 1) << "after " << airborne << " s in the air";
}

TEST_F(Jumping, NoJumpWhileAnotherBehaviourIsCurrentOrOverriding) {
    boot();
    aiming->AimOn();
    move->JumpButton();
    EXPECT_FALSE(move->jump) << "while aiming";
    aiming->AimOff();
    flight->FlyNow();
    move->JumpButton();
    EXPECT_FALSE(move->jump) << "while flying";
}

// ---- Flying -----------------------------------------------------------------------------------

class Flying : public HeroTest {
protected:
    // FlyNow shows the gameplay's fly controls when the flight ends and hides them when it
    // starts, in every scene but the training.
    void flyControlsIn(int scene, bool hiddenWhileFlying) {
        boot(scene);
        sc::GameObject& holder = world().createObject("Gameplay");
        holder.setActive(false);  // its own start-up is not part of this
        auto& gameplay = holder.addComponent<GamePlay_Manager>();
        sc::GameObject& controls = world().createObject("FlyControls");
        gameplay.FlyControls = &controls;
        GamePlay_Manager::Instance = &gameplay;
        flight->FlyNow();
        EXPECT_EQ(controls.activeSelf(), !hiddenWhileFlying) << "scene " << scene << ", flying";
        flight->FlyNow();
        EXPECT_TRUE(controls.activeSelf()) << "scene " << scene << ", landed";
        GamePlay_Manager::Instance = nullptr;
    }
};

TEST_F(Flying, BlockedWhileAiming) {
    boot();
    aiming->AimOn();
    flight->FlyNow();
    EXPECT_FALSE(flight->fly);
    EXPECT_TRUE(body->useGravity);
    aiming->AimOff();
    flight->FlyNow();
    EXPECT_TRUE(flight->fly);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(manager->IsCurrentBehaviour(flight->behaviourCode));
    physicsStep();
    EXPECT_TRUE(animBool("Fly"));
}

TEST_F(Flying, AllowedInMidJumpAndReleasesTheJumpsLock) {
    boot();
    joystick(0, 1);
    run(1);
    move->JumpButton();
    physicsStep();
    run(0.2);
    ASSERT_EQ(manager->behaviourLocked, move->behaviourCode);
    ASSERT_FALSE(manager->IsGrounded());
    flight->FlyNow();
    EXPECT_TRUE(flight->fly) << "the jump's lock is the default behaviour's";
    EXPECT_EQ(manager->behaviourLocked, 0);
    EXPECT_TRUE(manager->IsCurrentBehaviour(flight->behaviourCode));
}

TEST_F(Flying, ClimbsAlongTheViewAndLiesAlongItsFlight) {
    boot();
    flight->FlyNow();
    touchpad(0, 1);
    run(0.5);  // the camera pitches up to the flight's limit
    touchpad(0, 0);
    ASSERT_FLOAT_EQ(cam->angleV, 60);
    EXPECT_FLOAT_EQ(cam->targetCamOffset.y, flight->flyCameraLift) << "the view passes over the hero's back";
    const Vec3 start = position();
    joystick(0, 1);
    run(1);
    const Vec3 travel = position() - start;
    EXPECT_GT(travel.y, 3) << "up along the camera's pitch";
    EXPECT_GT(travel.z, 1) << "and forward";
    EXPECT_EQ(capsule->direction, FlyBehaviour::kLying);

    joystick(0, 0);
    run(0.5);
    EXPECT_EQ(capsule->direction, FlyBehaviour::kUpright) << "hovering";
    const float hover = position().y;
    run(1);
    EXPECT_NEAR(position().y, hover, 0.05f) << "no gravity while flying";

    flight->FlyNow();
    EXPECT_FALSE(flight->fly);
    EXPECT_TRUE(manager->IsCurrentBehaviour(move->behaviourCode));
    run(3);
    EXPECT_NEAR(position().y, 0, 0.05f) << "back on the floor";
    // Landing gives the view back its limit on foot: the flight's 60 degrees do not outlive it.
    EXPECT_FLOAT_EQ(cam->targetMaxVerticalAngle, cam->maxVerticalAngle);
    EXPECT_FLOAT_EQ(cam->angleV, cam->maxVerticalAngle);
    EXPECT_FLOAT_EQ(cam->targetCamOffset.y, cam->camOffset.y);
}

TEST_F(Flying, HidesTheFlyControlsInTheGameplay) { flyControlsIn(3, true); }

TEST_F(Flying, LeavesTheFlyControlsAloneInTheTraining) { flyControlsIn(2, false); }

// ---- Aiming -----------------------------------------------------------------------------------

using Aiming = HeroTest;

TEST_F(Aiming, TheWalkingStepDoesNotRun) {
    boot();
    aiming->AimOn();
    EXPECT_TRUE(aiming->aim);
    EXPECT_TRUE(manager->IsOverriding(aiming));
    EXPECT_TRUE(animBool("Aim"));
    const Vec3 start = position();
    joystick(0, 1);
    run(1);
    EXPECT_LT(glm::distance(position(), start), 0.05f) << "the hero does not walk";
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 0);

    cam->joystick = nullptr;
    cam->angleH = 90;
    run(2);
    // The turn's rate is the angle left × aimTurnSmoothing per second: d(angle)/dt = −0.15 angle²,
    // so 90 degrees shrink to 1 / (1/90 + 0.15 × 2 s) in 2 s.
    const float left = 1 / (1 / 90.0f + aiming->aimTurnSmoothing * 2);
    EXPECT_NEAR(angleBetween(heading(), 90), left, 0.3f) << "the aim behaviour turns the hero with the camera's heading";

    aiming->AimOff();
    EXPECT_FALSE(manager->IsOverriding());
    EXPECT_FALSE(animBool("Aim"));
    const Vec3 before = position();
    run(1);
    EXPECT_GT(glm::distance(position(), before), 1) << "walking again";
}

TEST_F(Aiming, TheRoutinesTakeAndGiveBackControlAfterTheirWaits) {
    boot();
    // Frames of 1/60 s: the waits end on the first frame at or after their time.
    auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) frame();
    };
    aiming->aimCamOffset.x = -0.3f;  // a left-shoulder setting is mirrored
    aiming->startRoutine(aiming->ToggleAimOn());
    frames(2);  // 0.033 s
    EXPECT_FALSE(aiming->aim) << "aiming starts after 0.05 s";
    frames(2);  // 0.067 s
    EXPECT_TRUE(aiming->aim);
    EXPECT_FLOAT_EQ(aiming->aimCamOffset.x, 0.3f) << "over the right shoulder";
    EXPECT_FALSE(manager->IsOverriding()) << "control only another 0.1 s later";
    frames(8);  // 0.2 s
    EXPECT_TRUE(manager->IsOverriding(aiming));
    EXPECT_TRUE(animBool("Aim"));

    aiming->startRoutine(aiming->ToggleAimOff());
    EXPECT_FALSE(aiming->aim) << "aiming stops at once";
    EXPECT_FALSE(animBool("Aim"));
    frames(18);  // 0.3 s
    EXPECT_TRUE(manager->IsOverriding(aiming)) << "control comes back after 0.35 s";
    frames(6);  // 0.4 s
    EXPECT_FALSE(manager->IsOverriding());
    EXPECT_FALSE(cam->isCustomOffset);
    EXPECT_FLOAT_EQ(cam->targetMaxVerticalAngle, cam->maxVerticalAngle);
}

TEST_F(Aiming, NotWhileAnotherBehaviourHoldsTheLock) {
    boot();
    manager->LockTempBehaviour(move->behaviourCode);
    aiming->AimOn();
    EXPECT_FALSE(aiming->aim);
    EXPECT_FALSE(manager->IsOverriding());
    manager->UnlockTempBehaviour(move->behaviourCode);
    aiming->AimOn();
    EXPECT_TRUE(aiming->aim);
    EXPECT_FALSE(manager->OverrideWithBehaviour(aiming)) << "overriding twice is refused";
}

}  // namespace
