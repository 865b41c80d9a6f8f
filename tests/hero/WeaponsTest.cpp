/*
 * Drives the weapon and aim components through the calls the scene's buttons make and checks what
 * comes of them: bullets and missiles counted by tag, thrown hammer copies, public flags, animator
 * bools and body velocities. The tests boot the fixture's stage first, which starts with the
 * hammer selected and 30 rounds, so rifle tests switch with ChangeWeapon before anything else.
 * Shots, throws and recalls happen in later frames, so a call is mostly followed by frames before
 * its result is read. Tests that loop over cases boot a new world for each row, and pointers into
 * the previous world must not be carried over.
 */
#include "hero/WeaponsFixture.h"

#include "missions/GamePlay_Manager.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Ui.h"

#include <cmath>

namespace weapontest {
namespace {

using Weapon = Weapons::Weapon;

// Gives the scene a gameplay controller whose `AimBtn` carries an image, as in the gameplay
// scene. The controller's object stays inactive so that none of its own flow runs.
sc::ui::Image& installAimButton(sc::World& world) {
    // The objects belong to the current world, so call this after boot() and again after a further
    // boot.
    sc::GameObject& button = world.createObject("AimBtn");
    sc::ui::Image& image = button.addComponent<sc::ui::Image>();
    sc::GameObject& holder = world.createObject("Gameplay");
    // Deactivated before the component is added, so the controller never sits on an active object.
    // Instance is then set by hand below.
    holder.setActive(false);
    GamePlay_Manager& gameplay = holder.addComponent<GamePlay_Manager>();
    gameplay.AimBtn = &button;
    GamePlay_Manager::Instance = &gameplay;
    return image;
}

// Yaw in degrees, mapped from 0..360 to -180..180. A hero that has turned slightly past the view
// direction reads as -10 instead of 350, so the "less than 80" check of the turning test still
// holds.
float heading(const sc::physics::Rigidbody& body) {
    const float y = sc::math::eulerAngles(body.rotation()).y;
    return y > 180 ? y - 360 : y;
}

// ---- Rifle ---------------------------------------------------------------------------------

TEST_F(WeaponsTest, RifleFiresOnlyOnceAimingAndAtMostOnePer02s) {
    boot();
    weapons->ChangeWeapon();
    holdRifle();
    // Taken before the first frame after the press, so the delay measured below includes the wait
    // for aiming.
    const double pressed = now();
    ASSERT_TRUE(runUntil([this] { return bullets() > 0; }, 1));
    EXPECT_GE(now() - pressed, 0.05) << "the first bullet waits for the aim-on routine";
    EXPECT_TRUE(aiming->aim);

    // The bullet leaves the muzzle towards the screen-centre point at `speed`.
    sc::GameObject* bullet = world().findWithTag("TestBullet");
    // Muzzle and camera are read right after the frame that spawned the bullet, before anything
    // moves on. Nothing stands across the view, so the aimed point lies 1000 units along the
    // centre ray.
    const sc::Transform& muzzle = world().findPath("Hero/M4/Muzzle")->transform();
    const sc::Vec3 target = camera->viewportPointToRay({0.5f, 0.5f, 0}).getPoint(1000);
    const sc::Vec3 v = bullet->getComponent<sc::physics::Rigidbody>()->velocity();
    EXPECT_NEAR(glm::length(v), 50.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(target - muzzle.position())), 1.0f, 1e-5f);
    EXPECT_TRUE(world().findPath("Hero/M4/MuzzleFlash", true)->activeSelf());

    // The first bullet is already out, so its time opens the list. Counting by tag works because
    // bullets stay in the world for the length of the test; a bullet that vanished would hide a
    // new shot.
    std::vector<double> shots{now()};
    size_t seen = bullets();
    while (now() - pressed < 2.0) {
        frame();
        ASSERT_LE(bullets(), seen + 1) << "one bullet per frame at most";
        if (bullets() > seen) shots.push_back(now());
        seen = bullets();
    }
    // The small allowance absorbs rounding in the summed frame times, as 0.2 s is exactly 12
    // frames of 1/60 s.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GT(shots[i] - shots[i - 1], 0.2 - 1e-4);
    // Even at 13 frames a shot, about 0.217 s, a first shot near 0.07 s leaves room for eight more
    // within the two seconds.
    EXPECT_GE(shots.size(), 8u);
    EXPECT_EQ(weapons->ClipSize, 30 - int(shots.size()));

    weapons->ShootPressup();
    aiming->ShootUp();
    EXPECT_FALSE(aiming->aim);
    // One second is about five firing intervals, so a rifle that was still firing would show here.
    run(1);
    EXPECT_EQ(bullets(), seen);
}

TEST_F(WeaponsTest, RifleHeldWithoutAimingFiresAndSpendsNothing) {
    boot();
    weapons->ChangeWeapon();
    weapons->ShootPressDown();  // the weapon's press only: nobody starts aiming
    run(1);
    // The press did register, so the missing bullets come from the missing aim and not from a
    // refused press.
    EXPECT_TRUE(weapons->StartShoot);
    EXPECT_EQ(bullets(), 0u);
    EXPECT_EQ(weapons->ClipSize, 30);
    EXPECT_FALSE(weapons->IsReloading);
}

TEST_F(WeaponsTest, RifleShotsNeedGameTimeStrictlyPastNextFire) {
    boot();
    weapons->fireRate = 0;  // only the per-frame step and the strict comparison limit the rifle
    weapons->ChangeWeapon();
    // Aims directly, without the delay that ShootDown adds, so the rifle can fire from the first
    // frames on.
    aiming->AimOn();
    weapons->ShootPressDown();
    frame();
    // The baseline is taken after one frame, whatever that frame fired. The test spends at most 12
    // rounds, well below 30, so the magazine does not limit it.
    const size_t first = bullets();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(bullets(), first + 10) << "one bullet in every frame";

    // Paused, game time stands still at `nextFire`: no frame is strictly past it.
    world().setTimeScale(0);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(bullets(), first + 10);
    world().setTimeScale(1);
    // The first frame with running time moves the clock past `nextFire` again, so exactly one more
    // bullet comes.
    frame();
    EXPECT_EQ(bullets(), first + 11);
}

// ---- The shared magazine and missiles ------------------------------------------------------------

TEST_F(WeaponsTest, ThirtyShotsOfBothKindsEmptyTheMagazineForGood) {
    // Bullets and missiles draw on one count: 26 bullets leave 30 - 26 = 4 rounds, which the four
    // missiles use up.
    boot();
    weapons->ChangeWeapon();
    aiming->AimOn();
    weapons->ShootPressDown();
    // The condition is checked after each frame and a frame fires one bullet at most, so the
    // release below comes before a 27th. At about 0.217 s a shot, 26 bullets take under 6 s of the
    // 10 allowed.
    ASSERT_TRUE(runUntil([this] { return bullets() == 26; }, 10));
    weapons->ShootPressup();
    EXPECT_EQ(weapons->ClipSize, 4);
    for (int i = 0; i < 4; ++i) {
        // Longer than the 2 s between missiles, so each of the four presses launches one. Aiming
        // is still on from AimOn; releasing the trigger does not end it.
        run(2.1);
        weapons->ShootMissile();
    }
    EXPECT_EQ(missiles(), 4u);
    EXPECT_EQ(weapons->ClipSize, 0);
    EXPECT_TRUE(weapons->IsReloading) << "the last missile empties the magazine";

    weapons->ShootPressDown();
    // Long enough for the missile cooldown to run out as well, so the missile below is refused
    // because of the empty magazine and not because of the cooldown.
    run(3);
    weapons->ShootMissile();
    run(1);
    EXPECT_EQ(bullets(), 26u);
    EXPECT_EQ(missiles(), 4u);
    EXPECT_TRUE(weapons->IsReloading);
}

TEST_F(WeaponsTest, MissilesAtMostOneEveryTwoSecondsWhileAiming) {
    struct Case {
        double gap;  // s between the two presses
        bool aim;
        size_t launched;
    };
    // The rows are a press within the cooldown, a press after it, and two presses without aiming.
    // The last shows that a refused press shows no flash, starts no cooldown and costs no round.
    for (const Case c : {Case{1.0, true, 1}, Case{2.1, true, 2}, Case{2.1, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " aim " << c.aim);
        boot();  // the hammer stays selected: missiles do not depend on the weapon
        if (c.aim) aiming->AimOn();
        weapons->ShootMissile();
        EXPECT_EQ(world().findPath("Hero/MissileFlash", true)->activeSelf(), c.aim);
        EXPECT_NEAR(weapons->missileCooldownRemaining(), c.aim ? 2.0f : 0.0f, 1e-4f);
        run(c.gap);
        if (c.aim) {
            // With a gap of 1.0 s about 1.0 s is left; with 2.1 s the difference is negative and
            // the expected value stops at 0. The tolerance is a little over one frame, since run()
            // ends on a whole frame.
            EXPECT_NEAR(weapons->missileCooldownRemaining(), std::max(0.0, 2.0 - c.gap), 0.02);
        }
        weapons->ShootMissile();
        EXPECT_EQ(missiles(), c.launched);
        EXPECT_EQ(weapons->ClipSize, 30 - int(c.launched));
        // Drops this row's game and assets early. The framework calls TearDown once more after the
        // test, which is harmless because resetting an empty pointer does nothing.
        TearDown();
    }
}

// ---- Switching weapons ---------------------------------------------------------------------------

TEST_F(WeaponsTest, RifleButtonWithTheHammerSelectedOnlySwitchesAndRecalls) {
    boot();
    sc::ui::Image& aimImage = installAimButton(world());
    // The hammer has to be away, or the switch below would have nothing to recall.
    ASSERT_NE(throwHammer(), nullptr);

    holdRifle();  // one press of the rifle button
    EXPECT_EQ(weapons->SelectedWeapon, Weapon::M4);
    EXPECT_FALSE(weapons->StartShoot);
    EXPECT_TRUE(weapons->StartReturningHammer) << "the thrown hammer is recalled";
    // The aim button's image takes touches only with the hammer selected: off here after switching
    // to the rifle, on again in the next test after switching back.
    EXPECT_FALSE(aimImage.raycastTarget);
    EXPECT_TRUE(inHandRifle->activeSelf());
    EXPECT_FALSE(inHandHammer->activeSelf());
    run(1);
    EXPECT_EQ(bullets(), 0u);

    weapons->ShootPressDown();  // the second press fires
    // The aim half of the first press already found the rifle selected, so aiming began during the
    // second of waiting and one frame is enough for the first bullet.
    frame();
    EXPECT_EQ(bullets(), 1u);
}

TEST_F(WeaponsTest, SwitchingBackShowsTheHammerWhileItsCopyStillFliesBack) {
    boot();
    sc::ui::Image& aimImage = installAimButton(world());
    ASSERT_NE(throwHammer(), nullptr);
    // At 200 units per second the copy gets about 60 units away. With a duration of 1 the way back
    // then takes about ln(60 / 5) = 2.5 s, so it is still in the air when both switches are done.
    run(0.3);
    weapons->ChangeWeapon();
    weapons->ChangeWeapon();
    EXPECT_EQ(weapons->SelectedWeapon, Weapon::Hammer);
    EXPECT_TRUE(aimImage.raycastTarget);
    EXPECT_TRUE(inHandHammer->activeSelf()) << "shown at once";
    EXPECT_FALSE(inHandRifle->activeSelf());
    EXPECT_EQ(thrownHammers().size(), 1u);
    // The in-hand model and this flag are separate: the model is shown by the switch, while the
    // flag waits for the copy to be caught.
    EXPECT_FALSE(weapons->IsHammerinHand);

    ASSERT_TRUE(runUntilCaught());
    EXPECT_TRUE(thrownHammers().empty());
    EXPECT_TRUE(inHandHammer->activeSelf());
    EXPECT_FALSE(animBool("HammerReturn"));
}

TEST_F(WeaponsTest, ToggleSetByAThrowSurvivesASwitchThroughChangeWeapon) {
    boot();
    ASSERT_NE(throwHammer(), nullptr);
    weapons->ChangeWeapon();  // the power button: to the rifle (recalling), and back
    weapons->ChangeWeapon();
    // ChangeWeapon recalls the hammer without touching H, so H still says "thrown" after the
    // hammer is back, and the next press counts as a recall.
    EXPECT_TRUE(weapons->H);
    ASSERT_TRUE(runUntilCaught());

    weapons->HammerThrowandReturn();  // only flips H: the recall finds the hammer in hand
    EXPECT_FALSE(weapons->H);
    EXPECT_FALSE(weapons->StartReturningHammer);
    run(1);
    EXPECT_TRUE(thrownHammers().empty());
    EXPECT_TRUE(weapons->IsHammerinHand);

    EXPECT_NE(throwHammer(), nullptr) << "the press after that throws";
}

TEST_F(WeaponsTest, HammerButtonWithTheRifleSelectedSwitchesAndClearsTheToggle) {
    boot();
    ASSERT_NE(throwHammer(), nullptr);
    weapons->ChangeWeapon();  // to the rifle; H is still true
    ASSERT_TRUE(weapons->H);
    // With the rifle selected this press switches weapons and sets H to false instead of flipping
    // it. The press after the catch therefore turns H true and throws, with no press lost as in
    // the test above.
    weapons->HammerThrowandReturn();
    EXPECT_EQ(weapons->SelectedWeapon, Weapon::Hammer);
    EXPECT_FALSE(weapons->H);
    // A throw needs the hammer in hand, so the next press has to wait for the catch.
    ASSERT_TRUE(runUntilCaught());
    EXPECT_NE(throwHammer(), nullptr) << "the next press throws";
}

// ---- The hammer ----------------------------------------------------------------------------------

TEST_F(WeaponsTest, HammerButtonThrowsRecallsAndOnlyFlipsWhileTheHammerIsAway) {
    // Each press with the hammer selected flips H: true asks for a throw, false for a recall.
    // Whether anything follows depends on where the hammer is, so the presses are numbered to keep
    // track of both.
    boot();
    HammerScript* copy = throwHammer();  // press 1
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(weapons->H);
    EXPECT_FALSE(inHandHammer->activeSelf());
    EXPECT_FALSE(animBool("Throw"));
    run(0.2);
    weapons->HammerThrowandReturn();  // press 2: recall
    EXPECT_TRUE(weapons->StartReturningHammer);
    EXPECT_TRUE(animBool("HammerReturn"));
    ASSERT_TRUE(runUntilCaught());
    EXPECT_TRUE(thrownHammers().empty());
    EXPECT_TRUE(inHandHammer->activeSelf());

    ASSERT_NE(throwHammer(), nullptr) << "press 3 throws again";
    run(0.3);
    weapons->HammerThrowandReturn();  // press 4: recall
    frame();
    weapons->HammerThrowandReturn();  // press 5, while the hammer flies back: flips H only
    // H now asks for a throw although the hammer is away. The throw is dropped and leaves the
    // "Throw" bool clear, so it does not start later when the hammer arrives.
    EXPECT_TRUE(weapons->H);
    EXPECT_FALSE(animBool("Throw"));
    ASSERT_TRUE(runUntilCaught());
    run(1);
    EXPECT_TRUE(thrownHammers().empty()) << "the throw routine ended at once";

    weapons->HammerThrowandReturn();  // press 6: a recall of a hammer in hand does nothing
    EXPECT_FALSE(weapons->H);
    EXPECT_FALSE(weapons->StartReturningHammer);
    EXPECT_FALSE(animBool("HammerReturn"));
    EXPECT_NE(throwHammer(), nullptr) << "press 7 throws";
}

TEST_F(WeaponsTest, RecallTakesAboutDurationTimesLnOfStartOverCatchDistance) {
    // The copy closes in at a speed proportional to its distance, d = 100 * e^(-t / duration). It
    // is caught at 5 units, after duration * ln(20): about 3.0 s for 1 and 1.5 s for 0.5.
    for (const float duration : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "duration " << duration);
        boot();
        // As if the hammer had been thrown and had come to rest 100 units ahead.
        weapons->IsHammerinHand = false;
        inHandHammer->setActive(false);
        sc::GameObject* copy = world().instantiate(*weapons->Hammer, hand->position() + sc::Vec3{0, 0, 100},
                                                   sc::Quat{1, 0, 0, 0});
        copy->getComponent<HammerScript>()->duration = duration;
        // The copy's script works out `distance` in its own update, so it needs a frame before the
        // value can be read.
        frame();
        ASSERT_NEAR(copy->getComponent<HammerScript>()->distance, 100.0f, 0.01f);

        weapons->HammerReturn();
        const double start = now();
        float last = 100;
        while (!weapons->IsHammerinHand && now() - start < 10) {
            frame();
            // The catch destroys the copy, so `copy` must not be touched after it.
            if (weapons->IsHammerinHand) break;
            const float d = glm::distance(copy->transform().position(), hand->position());
            ASSERT_LT(d, last);
            last = d;
            // While returning, the copy has no rigid body and its collider is off, so physics
            // neither moves nor stops it.
            EXPECT_EQ(copy->getComponent<sc::physics::Rigidbody>(), nullptr);
            EXPECT_FALSE(copy->getComponent<sc::physics::BoxCollider>()->enabled());
        }
        EXPECT_TRUE(weapons->IsHammerinHand);
        EXPECT_NEAR(now() - start, duration * std::log(100.0 / 5.0), 2 * kFrame);
        EXPECT_TRUE(thrownHammers().empty());
        EXPECT_TRUE(inHandHammer->activeSelf());
        EXPECT_FALSE(weapons->StartReturningHammer);
        TearDown();
    }
}

TEST_F(WeaponsTest, RecallDuringTheWindUpTurnsTheHammerBackInTheFirstFrameAfterLaunch) {
    boot();
    weapons->HammerThrowandReturn();
    EXPECT_TRUE(animBool("Throw"));
    run(0.2);
    weapons->HammerThrowandReturn();
    // The request is kept although no copy exists yet; the wind-up still runs to its end and
    // launches one.
    EXPECT_TRUE(weapons->StartReturningHammer);
    ASSERT_TRUE(runUntil([this] { return !thrownHammers().empty(); }, 1));
    EXPECT_FALSE(weapons->IsHammerinHand);

    // One frame at 200 units per second is about 3.3 units, inside the catch distance of 5, so the
    // recalled copy is caught at once.
    frame();
    EXPECT_TRUE(weapons->IsHammerinHand);
    EXPECT_TRUE(thrownHammers().empty());
    EXPECT_TRUE(inHandHammer->activeSelf());
    EXPECT_FALSE(animBool("HammerReturn"));
}

TEST_F(WeaponsTest, ThrowFliesAtTheScreenCentrePointAt200) {
    struct Case {
        const char* what;
        bool wall;  // a wall across the view 20 units ahead; else the empty sky
    };
    for (const Case c : {Case{"empty sky", false}, Case{"wall", true}}) {
        SCOPED_TRACE(c.what);
        boot();
        if (c.wall) {
            sc::GameObject& wall = world().createObject("Wall");
            wall.transform().setPosition({0, 2, 20});
            wall.transform().setLocalScale({40, 10, 0.4f});
            wall.addComponent<sc::physics::BoxCollider>();
            frame();
        }
        const sc::render::Ray ray = camera->viewportPointToRay({0.5f, 0.5f, 0});
        // The wall is centred at z = 20 and 0.4 thick, so its near face is at z = 19.8. Dividing
        // by the direction's z turns that depth into a length along the ray: from z = -3 with a z
        // part of 0.95 it is 24.
        const float along = c.wall ? (19.8f - ray.origin.z) / ray.direction.z : 1000.0f;
        const sc::Vec3 target = ray.getPoint(along);

        HammerScript* copy = throwHammer();
        ASSERT_NE(copy, nullptr);
        const sc::Vec3 v = copy->getComponent<sc::physics::Rigidbody>()->velocity();
        EXPECT_NEAR(glm::length(v), 200.0f, 1e-2f);
        // The throw aims from the hand and not from the camera, so the direction runs from the
        // hand to the point the centre ray meets.
        const sc::Vec3 expected = glm::normalize(target - hand->position());
        EXPECT_NEAR(v.x / 200, expected.x, 1e-3f);
        EXPECT_NEAR(v.y / 200, expected.y, 1e-3f);
        EXPECT_NEAR(v.z / 200, expected.z, 1e-3f);
        EXPECT_LT(glm::distance(copy->transform().position(), hand->position()), 1e-3f) << "leaves from the hand";
        TearDown();
    }
}

TEST_F(WeaponsTest, ThrowTurnsTheHeroTowardsTheViewExceptInTraining) {
    for (const int index : {3, 2}) {
        SCOPED_TRACE(testing::Message() << "build index " << index);
        boot(index);
        // The hero faces +X while the camera looks along +Z.
        body->setRotation(sc::math::euler({0, 90, 0}));
        // The body's rotation and the remembered direction are set together, and the check below
        // confirms that the hero holds 90 degrees by itself. A later change must then come from
        // the throw.
        manager->SetLastDirection({1, 0, 0});
        run(0.2);
        ASSERT_NEAR(heading(*body), 90.0f, 0.5f);

        weapons->HammerThrowandReturn();
        run(0.3);
        if (index == 2) {
            EXPECT_NEAR(heading(*body), 90.0f, 0.5f);
        } else {
            // The view lies at heading 0, so the hero has to have turned at least 10 degrees
            // towards it; the turn need not be complete.
            EXPECT_LT(heading(*body), 80.0f);
        }
        TearDown();
    }
}

// ---- Aim entry points ------------------------------------------------------------------------------

TEST_F(WeaponsTest, ShootButtonAimsUnlessTheHammerIsSelected) {
    struct Case {
        const char* what;
        bool rifle;
        bool controller;  // a scene without weapons aims as with the rifle
        bool aims;
    };
    for (const Case c : {Case{"hammer", false, true, false}, Case{"rifle", true, true, true},
                         Case{"no weapons", false, false, true}}) {
        SCOPED_TRACE(c.what);
        boot();
        if (c.rifle) weapons->ChangeWeapon();
        // `weapons` points to a destroyed component from here on and must not be used until the
        // next boot fetches a new one.
        if (!c.controller) world().destroy(*weapons, true);
        aiming->ShootDown();
        run(0.3);
        EXPECT_EQ(aiming->aim, c.aims);
        EXPECT_EQ(manager->IsOverriding(aiming), c.aims);

        // Starts aiming in the hammer row too, where ShootDown did not, so that ShootUp has
        // something to stop in all three rows.
        aiming->AimOn();
        aiming->ShootUp();
        run(0.5);
        EXPECT_EQ(aiming->aim, !c.aims) << "ShootUp stops aiming unless the hammer is selected";
        TearDown();
    }
}

TEST_F(WeaponsTest, AimOnSetsTheAimBoolFirstUnlessTheHammerIsSelected) {
    for (const bool rifle : {true, false}) {
        SCOPED_TRACE(rifle ? "rifle" : "hammer");
        boot();
        if (rifle) weapons->ChangeWeapon();
        // Any code other than the aim behaviour's own does. With the rifle the animator bool is
        // set before the lock is looked at, so it stays true while `aim` stays false.
        manager->LockTempBehaviour(12345);  // another behaviour's lock: AimOn stops early
        aiming->AimOn();
        EXPECT_FALSE(aiming->aim);
        EXPECT_EQ(animBool("Aim"), rifle) << "left set although aiming did not start";
        TearDown();
    }
}

}  // namespace
}  // namespace weapontest
