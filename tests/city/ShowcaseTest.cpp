// The vehicle showcase: stepping through the vehicles, the step buttons hiding while a drag is on,
// and the orbiting view's drag, limits and per-frame easing with the mouse and on a handheld.
// Bare worlds whose device is a desktop or a handheld; input is fed as the window feeds it.

#include "ads/AdsTestSupport.h"
#include "city/CarView.h"
#include "city/CarsMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Drives a vehicle-selection menu and a drag-controlled camera pivot in small worlds, and compares
// what they show after each step with worked-out values. The two accessor classes read state that
// the tests need but cannot see from the scene, while the fixture owns the world and its input. A
// test calls make() first, then creates its objects, then feeds input through frame() and reads
// the result. Each further make() replaces the world, so references to objects from an earlier
// pass of a loop must not be used again.
class CarViewAccess {
public:
    // The vertical angle is held in zRot, although it ends up as Euler x on the pivot.
    static float pitch(const CarView& v) { return v.zRot; }
    static float yaw(const CarView& v) { return v.yRot; }
};
class CarsMenuAccess {
public:
    static int current(const CarsMenu& m) { return m.currentCar; }
};

namespace {

using sc::Vec2;
using sc::Vec3;

class Showcase : public ::testing::Test {
protected:
    // A world on a desktop (mouse) or a handheld (touches).
    void make(bool handheld) {
        w_ = std::make_unique<sc::test::ServicesWorld>(sc::DependencyStatus::Available, handheld);
        w_->world->step(1.0 / 60.0);  // frame 0
    }
    sc::World& world() { return *w_->world; }
    sc::Input& input() { return w_->input; }

    // The pivot with its camera child; returns the view.
    CarView& view() {
        sc::GameObject& pivot = world().createObject("Pivot");
        sc::GameObject& camera = world().createObject("Camera", &pivot.transform());
        // This is the camera's resting offset; the easing test repeats it as `base`, so the two
        // must stay equal.
        camera.transform().setLocalPosition({-0.15f, 2.16f, -6.57f});
        // Added last, so the pivot already has its camera as child 0 when the view joins it.
        return pivot.addComponent<CarView>();
    }
    // One frame: last frame's presses forgotten, then `events` as the window gives them.
    template <class Events>
    void frame(Events events) {
        // Must come before the events: called after them, it would forget the presses before the
        // step could see them.
        input().newFrame();
        events(input());
        world().step(1.0 / 60.0);
    }
    void frame() {
        frame([](sc::Input&) {});
    }
    // Window pixels (y down) for a point `up` pixels above the screen's middle.
    Vec2 at(float x, float up) { return {640 + x, 360 - up}; }

    // Null until make() has run, and world() and input() dereference it unchecked.
    std::unique_ptr<sc::test::ServicesWorld> w_;
};

// ---- Selection -------------------------------------------------------------------------------------

TEST_F(Showcase, StepsRoundTheVehiclesShowingExactlyOne) {
    // A single vehicle is the edge case: stepping either way has to wrap from 0 back to 0 and
    // leave it shown.
    for (size_t count : {3u, 1u}) {
        SCOPED_TRACE(count);
        make(false);
        sc::GameObject& menuObject = world().createObject("Menu");
        menuObject.setActive(false);  // its fields first, as a scene gives them
        CarsMenu& menu = menuObject.addComponent<CarsMenu>();
        std::vector<sc::GameObject*> cars;
        for (size_t i = 0; i < count; ++i) {
            cars.push_back(&world().createObject("Car" + std::to_string(i)));
            // All start hidden, so a vehicle found active later was shown by the menu.
            cars.back()->setActive(false);
            menu.Cars.push_back(cars.back());
        }
        menuObject.setActive(true);
        frame();
        // Gives the indices of all active vehicles, so one comparison proves both that the right
        // one is shown and that no other is.
        const auto shown = [&] {
            std::vector<size_t> out;
            for (size_t i = 0; i < cars.size(); ++i)
                if (cars[i]->activeSelf()) out.push_back(i);
            return out;
        };
        EXPECT_EQ(shown(), std::vector<size_t>{0}) << "the first when it starts";
        menu.PreviousCar();
        EXPECT_EQ(shown(), std::vector<size_t>{count - 1}) << "before the first: the last";
        menu.NextCar();
        EXPECT_EQ(shown(), std::vector<size_t>{0}) << "after the last: the first";
        // As many steps as there are vehicles make one full round: with three, 0 to 1 to 2 and
        // back to 0.
        for (size_t i = 0; i < count; ++i) menu.NextCar();
        EXPECT_EQ(shown(), std::vector<size_t>{0});
        EXPECT_EQ(CarsMenuAccess::current(menu), 0);
    }
}

TEST_F(Showcase, StepButtonsHideFromADragOffThemUntilEveryTouchHasEnded) {
    make(false);
    sc::GameObject& buttons = world().createObject("Buttons");
    CarsMenu& menu = world().createObject("Menu").addComponent<CarsMenu>();
    menu.Buttons = &buttons;
    // The query captures this by reference, so changing it later changes the answer without
    // registering a new query.
    bool overUi = true;
    input().setPointerOverUiQuery([&] { return overUi; });

    frame([&](sc::Input& in) { in.pointerEvent(at(0, 0), sc::PointerState::Down); });
    EXPECT_TRUE(buttons.activeSelf()) << "a press on a button leaves them shown";
    frame([&](sc::Input& in) { in.pointerEvent(at(0, 0), sc::PointerState::Up); });

    overUi = false;
    frame([&](sc::Input& in) { in.pointerEvent(at(0, 0), sc::PointerState::Down); });
    EXPECT_FALSE(buttons.activeSelf()) << "a press off them starts a drag";
    frame([&](sc::Input& in) { in.pointerEvent(at(50, 20), sc::PointerState::Move); });
    EXPECT_FALSE(buttons.activeSelf()) << "hidden while dragging";
    // The second finger goes down in the same frame as the pointer goes up, so no step sees the
    // screen untouched.
    frame([&](sc::Input& in) {
        in.fingerDown(2, at(100, 0));
        in.pointerEvent(at(50, 20), sc::PointerState::Up);
    });
    EXPECT_FALSE(buttons.activeSelf()) << "a second finger still on the screen";
    buttons.setActive(true);  // shown by something else: a finger going down now hides nothing
    frame([&](sc::Input& in) { in.fingerDown(3, at(-100, 0)); });
    EXPECT_TRUE(buttons.activeSelf());
    frame([&](sc::Input& in) {
        in.fingerUp(2, at(100, 0));
        in.fingerUp(3, at(-100, 0));
    });
    EXPECT_TRUE(buttons.activeSelf()) << "back once nothing touches";
}

// ---- The view ------------------------------------------------------------------------------------------

TEST_F(Showcase, DraggingTurnsTheViewWithinItsPitchLimitsAndNoYawLimit) {
    struct Case {
        bool handheld;
        float up;     // pixels the pointer moves up each frame (negative: down)
        float pitch;  // Euler x it ends at, degrees
    };
    // The limits are uneven, 50 degrees one way and 20 the other. With the mouse, 40 pixels a
    // frame is 4 degrees, so they are met after 13 and 5 frames, well within the 200 driven.
    const Case cases[] = {{false, 40, 50}, {false, -40, -20}, {true, 40, 50}, {true, -40, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handheld ? "touch" : "mouse") + ", up " + std::to_string(c.up));
        make(c.handheld);
        input().setPointerOverUiQuery([] { return true; });  // a handheld turns even from a button
        CarView& v = view();
        sc::Transform& pivot = v.transform();
        // A pose unlike the view's own, so that writing the rotation too early would show in the
        // comparison with `placed`.
        pivot.setEulerAngles({1, 2, 3});  // where the scene put it
        const sc::Quat placed = pivot.rotation();
        frame([&](sc::Input& in) { in.pointerEvent(at(0, 0), sc::PointerState::Down); });
        EXPECT_EQ(pivot.rotation(), placed) << "the first frame only takes the pointer";
        EXPECT_EQ(CarViewAccess::pitch(v), 0.0f);
        const float yawPerPixel = c.handheld ? 0.25f : 0.3f;
        const float pitchPerPixel = c.handheld ? 0.09f : 0.1f;
        frame([&](sc::Input& in) { in.pointerEvent(at(10, c.up), sc::PointerState::Move); });
        EXPECT_NEAR(CarViewAccess::pitch(v), c.up * pitchPerPixel, 1e-4f);
        EXPECT_NEAR(CarViewAccess::yaw(v), 10 * yawPerPixel, 1e-4f);
        // Starts at 2 because the first move is already made. Positions are absolute, so each
        // frame adds 10 pixels sideways, 2000 in all: 600 degrees of yaw by mouse, 500 by touch.
        for (int i = 2; i <= 200; ++i)
            frame([&](sc::Input& in) { in.pointerEvent(at(10.0f * float(i), c.up * float(i)), sc::PointerState::Move); });
        EXPECT_NEAR(CarViewAccess::yaw(v), 2000 * yawPerPixel, 1e-2f) << "no limit";
        const Vec3 e = pivot.eulerAngles();
        // Euler angles may come back a whole turn away; the remainder folds that out, so 340
        // against -20 differs by 360 and counts as 0.
        EXPECT_NEAR(std::remainder(e.x - c.pitch, 360.0f), 0.0f, 1e-3f);
        // The pivot's yaw is the dragged yaw less a fixed 65 degrees: 600 by mouse gives 535, the
        // same heading as 175.
        EXPECT_NEAR(std::remainder(e.y - (2000 * yawPerPixel - 65), 360.0f), 0.0f, 1e-2f);
        // The view sets its own roll of -3; the 3 from the scene is not kept.
        EXPECT_NEAR(std::remainder(e.z + 3, 360.0f), 0.0f, 1e-3f);
        // From its resting offset the camera has moved 0.2 sideways and 1.8 forwards, with its
        // height unchanged.
        const Vec3 near = pivot.child(0).localPosition();
        EXPECT_NEAR(glm::distance(near, Vec3(-0.35f, 2.16f, -4.77f)), 0.0f, 1e-3f) << "the camera came closer";
    }
}

TEST_F(Showcase, LettingGoEasesBackAFixedShareEachFrame) {
    for (bool handheld : {false, true}) {
        SCOPED_TRACE(handheld ? "touch" : "mouse");
        make(handheld);
        CarView& v = view();
        frame([&](sc::Input& in) { in.pointerEvent(at(0, 0), sc::PointerState::Down); });
        frame([&](sc::Input& in) { in.pointerEvent(at(100, 100), sc::PointerState::Move); });
        // Taken before the release, as the start of the decay. The drag of 100 pixels up gives a
        // pitch of 10 degrees by mouse or 9 by touch, short of the limit.
        const float pitch = CarViewAccess::pitch(v), yaw = CarViewAccess::yaw(v);
        const Vec3 camera = v.transform().child(0).localPosition();
        ASSERT_GT(pitch, 5.0f);
        frame([&](sc::Input& in) { in.pointerEvent(at(100, 100), sc::PointerState::Up); });
        // The share of the angles kept each frame, beginning with the release frame itself: 10
        // degrees becomes 8 by mouse, 9 becomes 8.28 by touch.
        const float keep = handheld ? 0.92f : 0.8f;
        EXPECT_NEAR(CarViewAccess::pitch(v), pitch * keep, 1e-4f);
        EXPECT_NEAR(CarViewAccess::yaw(v), yaw * keep, 1e-4f);
        const Vec3 base(-0.15f, 2.16f, -6.57f);
        // The camera closes 7.5% of its remaining distance to rest, the same share for mouse and
        // touch.
        EXPECT_NEAR(glm::distance(v.transform().child(0).localPosition(), camera + (base - camera) * 0.075f), 0.0f, 1e-5f);
        // With the release frame these make 61 easings, hence the exponent below. About 0.00001
        // degrees of pitch is left by mouse and 0.06 by touch.
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_NEAR(CarViewAccess::pitch(v), pitch * std::pow(keep, 61.0f), 1e-3f);
        EXPECT_GT(CarViewAccess::pitch(v), 0.0f) << "near rest, never exactly there";
        const Vec3 e = v.transform().eulerAngles();
        // At rest the pivot faces -65 degrees; the tolerance of 1 covers the yaw still left by
        // touch, about 0.15.
        EXPECT_NEAR(std::remainder(e.y + 65, 360.0f), 0.0f, 1.0f);
    }
}

}  // namespace
