// The orbit camera on the hero's stage: pitch limits, turning by joystick and touch pads,
// pulling in when a wall blocks the view, field-of-view easing.

#include "hero/HeroFixture.h"

#include "platform/ui/OnScreenControls.h"

#include <cmath>
#include <string>

namespace {

using herotest::HeroTest;
using sc::Vec3;

using OrbitCamera = HeroTest;

// Where the camera's view checks put it for an offset (as the camera's own frame step does).
Vec3 viewPoint(const ThirdPersonOrbitCamBasic& cam, const Vec3& hero, const Vec3& offset) {
    const sc::Quat yaw = sc::math::euler({0, cam.angleH, 0});
    const sc::Quat aim = sc::math::euler({-cam.angleV, cam.angleH, 0});
    return hero + yaw * cam.targetPivotOffset + aim * offset;
}

TEST_F(OrbitCamera, PitchStaysWithinTheLimitInEffect) {
    boot();
    touchpad(0, 5);  // a fast drag up counts as 1: 6 degrees a frame
    run(1);
    EXPECT_FLOAT_EQ(cam->angleV, 30) << "on foot";

    flight->FlyNow();
    run(1);
    EXPECT_FLOAT_EQ(cam->angleV, 60) << "flying sets its own limit every physics step";
    touchpad(0, -1);
    run(3);
    EXPECT_FLOAT_EQ(cam->angleV, -60) << "the lower limit";

    flight->FlyNow();  // the landing ends the flight's limit with it
    touchpad(0, 1);
    run(3);
    EXPECT_FLOAT_EQ(cam->angleV, 30) << "on foot again";
    aiming->AimOff();
    frame();
    EXPECT_FLOAT_EQ(cam->angleV, 30);
}

TEST_F(OrbitCamera, JoystickAndTouchPadsTurnIt) {
    boot();
    const float h0 = cam->angleH, v0 = cam->angleV;
    joystick(0.5f, 0);
    frame();
    EXPECT_NEAR(cam->angleH - h0, 0.5f * 6, 1e-4) << "the joystick swings the heading, 6 degrees per frame at full";
    joystick(0, 0);
    frame();

    const float h1 = cam->angleH;
    touchpad(0.25f, -0.5f);
    frame();
    EXPECT_NEAR(cam->angleH - h1, 0.25f * 6, 1e-4);
    EXPECT_NEAR(cam->angleV - v0, -0.5f * 6, 1e-4);

    // A second pad for movement adds its own drag; here it carries the same device drag.
    auto& second = world().findPath("Controls")->addComponent<sc::ui::TouchPad>();
    cam->TouchPadForMovement = &second;
    const float h2 = cam->angleH;
    frame();
    EXPECT_NEAR(cam->angleH - h2, 2 * 0.25f * 6, 1e-4);
}

TEST_F(OrbitCamera, ThePlayersSensitivityAndInversionApplyToThePads) {
    boot();
    struct Case {
        float sensitivity;
        bool invert;
        float dh, dv;  // degrees in one frame of a drag of (0.25, 0.5)
    };
    const Case cases[] = {
        {1.0f, false, 1.5f, 3.0f},
        {2.0f, false, 3.0f, 6.0f},
        {0.5f, true, 0.75f, -1.5f},
    };
    for (const Case& c : cases) {
        game->settings().setCameraSensitivity(c.sensitivity);
        game->settings().setInvertLook(c.invert);
        cam->angleV = 0;
        touchpad(0.25f, 0.5f);
        const float h0 = cam->angleH;
        frame();
        EXPECT_NEAR(cam->angleH - h0, c.dh, 1e-4) << "sensitivity " << c.sensitivity;
        EXPECT_NEAR(cam->angleV, c.dv, 1e-4) << "sensitivity " << c.sensitivity << (c.invert ? ", inverted" : "");
    }
    touchpad(0, 0);
    joystick(1, 0);
    const float h0 = cam->angleH;
    frame();
    EXPECT_NEAR(cam->angleH - h0, 6, 1e-4) << "the joystick's swing is not a look: sensitivity leaves it alone";
}

// A finger (or the mouse with its right button) dragged on the camera pad turns the view by how
// far it went: a third of the screen's width is a quarter turn at sensitivity 1, at any frame
// step. The drags take 0.4 s, slow enough for the per-frame clamp.
TEST_F(OrbitCamera, ASwipeTurnsTheViewByTheDistanceDragged) {
    struct Case {
        double frame;  // s per frame
        bool mouse;    // the right mouse button's drag instead of a finger's
        float sensitivity;
        bool invert;
        Vec3 swipe;    // fractions of the screen width: right, up; and the seconds it takes
        float dh, dv;  // degrees the view turns
    };
    const Case cases[] = {
        {1 / 60.0, false, 1, false, {1 / 3.0f, 0, 0.4f}, 90, 0},
        {1 / 30.0, false, 1, false, {1 / 3.0f, 0, 0.4f}, 90, 0},
        {1 / 20.0, false, 1, false, {-1 / 3.0f, 0, 0.4f}, -90, 0},
        {1 / 30.0, false, 1, false, {1 / 3.0f, 0, 0.3f}, 90, 0},  // faster, the same turn
        {1 / 60.0, false, 2, false, {1 / 3.0f, 0, 0.4f}, 180, 0},
        {1 / 30.0, false, 1, false, {0, 1 / 12.0f, 0.4f}, 0, 22.5f},
        {1 / 30.0, false, 1, true, {0, 1 / 12.0f, 0.4f}, 0, -22.5f},
        {1 / 30.0, true, 1, false, {1 / 3.0f, 1 / 12.0f, 0.4f}, 90, 22.5f},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.mouse ? "mouse" : "finger") + " at " + std::to_string(c.frame) +
                                 " s, sensitivity " + std::to_string(c.sensitivity) + (c.invert ? ", inverted" : "");
        frameStep = c.frame;
        boot();
        game->settings().setCameraSensitivity(c.sensitivity);
        game->settings().setInvertLook(c.invert);
        const float width = input().screenSize().x;
        const sc::Vec2 travel = sc::Vec2(c.swipe.x, -c.swipe.y) * width;  // window pixels, y down
        const int frames = int(std::lround(c.swipe.z / c.frame));
        const sc::Vec2 start{0.75f * width, 0.5f * input().screenSize().y};  // on the pad (the right half)
        if (!c.mouse) {
            input().pointerEvent(start, sc::PointerState::Down);
            frame();
        }
        const float h0 = cam->angleH, v0 = cam->angleV;
        for (int i = 1; i <= frames; ++i) {
            const sc::Vec2 step = travel / float(frames);
            if (c.mouse) input().setMouseDrag({step.x, -step.y});
            else input().pointerEvent(start + travel * (float(i) / float(frames)), sc::PointerState::Move);
            frame();
        }
        if (!c.mouse) input().pointerEvent(start + travel, sc::PointerState::Up);
        run(0.2);
        EXPECT_NEAR(cam->angleH - h0, c.dh, 0.5f) << what;
        EXPECT_NEAR(cam->angleV - v0, c.dv, 0.5f) << what;
        TearDown();
    }
}

TEST_F(OrbitCamera, AWallBehindPullsTheCameraInBySteps) {
    boot();
    wall().transform().setPosition({0, 2, -2.05f});  // 0.4 m thick, its face 1.85 m behind the hero
    run(2);
    const float length = glm::length(cam->smoothCamOffset);
    const float steps = (3 - length) / ThirdPersonOrbitCamBasic::kPullInStep;
    EXPECT_GE(steps, 1 - 1e-3) << "pulled in";
    EXPECT_NEAR(steps, std::round(steps), 1e-3) << "by whole steps of 0.2 m: " << length;
    const Vec3 hero = position();
    EXPECT_TRUE(cam->DoubleViewingPosCheck(viewPoint(*cam, hero, cam->smoothCamOffset))) << "it sees the pivot";
    const Vec3 further = cam->smoothCamOffset * ((length + ThirdPersonOrbitCamBasic::kPullInStep) / length);
    EXPECT_FALSE(cam->DoubleViewingPosCheck(viewPoint(*cam, hero, further))) << "one step out it would not";
    EXPECT_GT(cam->transform().position().z, -1.85f) << "in front of the wall";

    wall().transform().setPosition({0, 2, -0.55f});  // its face 0.35 m behind the pivot
    run(2);
    EXPECT_LT(glm::length(cam->smoothCamOffset), 1e-3f) << "no step is clear: no offset at all";
    const Vec3 pivot = position() + cam->pivotOffset;
    EXPECT_LT(glm::distance(cam->transform().position(), pivot), 1e-3f);

    wall().transform().setPosition({60, 2, 0});
    run(2);
    EXPECT_NEAR(glm::length(cam->smoothCamOffset), 3, 1e-3) << "back out when the wall goes";
}

TEST_F(OrbitCamera, AShoulderViewPulledInFallsBackToTheDefaultPivot) {
    boot();
    aiming->AimOn();
    run(1);
    EXPECT_TRUE(cam->isCustomOffset);
    EXPECT_NEAR(glm::distance(cam->smoothPivotOffset, aiming->aimPivotOffset), 0, 1e-3) << "over the shoulder";

    wall().transform().setPosition({0, 2, -0.8f});  // the shoulder camera 0.7 m back is inside it
    run(2);
    EXPECT_NEAR(glm::distance(cam->smoothPivotOffset, cam->pivotOffset), 0, 1e-3) << "the default pivot";
    EXPECT_LT(glm::length(cam->smoothCamOffset), 1e-3f) << "right at it";
}

TEST_F(OrbitCamera, FieldOfViewEasesTowardsItsTarget) {
    boot();
    ASSERT_FLOAT_EQ(camera->fieldOfView, 60);
    cam->SetFOV(120);
    frame();
    EXPECT_NEAR(camera->fieldOfView, 60 + 60.0f / 60, 1e-3) << "a frame of 1/60 s goes a sixtieth of the way";
    cam->ResetFOV();
    run(10);
    EXPECT_NEAR(camera->fieldOfView, 60, 0.05);

    manager->StartSprint();
    run(0.5);
    EXPECT_EQ(cam->targetFOV, manager->sprintFOV);
    EXPECT_GT(camera->fieldOfView, 60.5f);
    EXPECT_LT(camera->fieldOfView, manager->sprintFOV) << "not there yet";
    manager->StopSprint();
    frame();
    EXPECT_EQ(cam->targetFOV, 60) << "back to the default";
    EXPECT_FALSE(manager->changedFOV);
}

TEST_F(OrbitCamera, ResetCameraTargetStartsOverBehindTheHero) {
    boot();
    body->setPosition({10, 0, 5});
    body->setRotation(sc::math::euler({0, 90, 0}));
    cam->SetTargetOffsets({1, 1, 0}, {0, 0, -1});
    cam->ResetCameraTarget();
    EXPECT_NEAR(cam->angleH, 90, 1e-3) << "the hero's heading";
    EXPECT_FALSE(cam->isCustomOffset);
    EXPECT_NEAR(glm::distance(cam->transform().position(), Vec3(10, 1.7f, 2)), 0, 1e-3)
        << "hero + pivot + offset, unrotated";
}

}  // namespace
