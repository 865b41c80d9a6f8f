// The hero template's skinned model as the player sees it: what rides on his bones stays in his
// hand, the rifle points where he aims, his head turns to the aim point, the cape follows the
// cape switch, the aura covers what he is drawn with.

#include "hero/HeroFixture.h"

#include "hero/AuraControl.h"
#include "hero/Weapons.h"
#include "platform/anim/AimIK.h"
#include "platform/anim/ClipPose.h"
#include "platform/model/ModelInstance.h"
#include "platform/render/Components.h"
#include "support/Sanitizers.h"

#include <functional>
#include <vector>

namespace {

using sc::Vec3;

class HeroModel : public herotest::HeroTest {
protected:
    sc::Transform& bone(const char* name) {
        auto* instance = hero->getComponentInChildren<sc::model::ModelInstance>();
        sc::Transform* t = instance ? instance->findNode(name) : nullptr;
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    // A direction in the hero's own frame.
    Vec3 local(const Vec3& worldDirection) const { return glm::inverse(hero->transform().rotation()) * worldDirection; }
};

TEST_F(HeroModel, TheWeaponsStayInTheHandAndTheRiflePointsAheadWhileAiming) {
    boot();
    auto* weapons = hero->getComponent<Weapons>();
    ASSERT_TRUE(weapons && weapons->AllWeapons.size() == 2);
    sc::Transform& hand = bone("RightHand");
    sc::GameObject* hammer = weapons->AllWeapons[0].get();
    sc::GameObject* rifle = weapons->AllWeapons[1].get();
    ASSERT_TRUE(hammer && rifle);
    EXPECT_EQ(hammer->transform().parent(), &hand) << "on the hand's bone";
    EXPECT_EQ(rifle->transform().parent(), &hand);
    joystick(0, 1);
    for (int i = 0; i < 40; ++i) {
        frame();
        EXPECT_LT(glm::distance(hammer->transform().position(), hand.position()), 0.15f) << "running, frame " << i;
    }
    joystick(0, 0);

    weapons->ChangeWeapon();
    ASSERT_TRUE(rifle->activeSelf());
    aiming->AimOn();
    run(1.0);
    ASSERT_EQ(hero->getComponent<sc::anim::ClipPose>()->currentClip(), "Aim");
    sc::GameObject* muzzle = world().findPath("Hero/Model/M4/Muzzle");
    ASSERT_EQ(muzzle, nullptr) << "moved with the rifle";
    const Vec3 barrel = local(rifle->transform().forward());
    EXPECT_GT(barrel.z, std::cos(glm::radians(25.0f))) << "along the hero's forward: " << barrel.x << ", " << barrel.y << ", "
                                                       << barrel.z;
    // The head turns towards the aim point, found by its joint's name.
    auto* ik = hero->getComponent<sc::anim::AimIK>();
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->head.get(), &bone("Head"));
    EXPECT_EQ(ik->spine.get(), &bone("Spine1"));
    EXPECT_GT(ik->weight, 0.99f);
}

// The standing jump's rise is the Jump clip's: out of the pose, into the body's take-off, so the
// figure stays over the capsule while the capsule goes up as high.
TEST_F(HeroModel, AStandingJumpRisesAsTheJumpClipDoesWithTheBodyOverTheCapsule) {
    boot();
    auto* clips = hero->getComponent<sc::anim::ClipPose>();
    ASSERT_NE(clips, nullptr);
    EXPECT_NEAR(clips->rise("Jump"), 1.5f, 0.02f);
    EXPECT_EQ(clips->rise("Run"), 0.0f) << "not a rising clip";
    sc::Transform& hips = bone("Hips");
    const float rest = hips.position().y - position().y;
    move->JumpButton();
    float top = 0, hipsOver = 0;
    bool inClip = false;
    for (int i = 0; i < 90; ++i) {
        frame();
        top = std::max(top, position().y);
        inClip = inClip || clips->currentClip() == "Jump";
        hipsOver = std::max(hipsOver, hips.position().y - position().y);
    }
    EXPECT_TRUE(inClip);
    EXPECT_NEAR(top, clips->rise("Jump"), 0.1f);
    EXPECT_LT(hipsOver, rest + 0.15f) << "the hips stay about their height over his feet";
}

TEST_F(HeroModel, TheCapeIsTheModelsCapePartShownByItsSwitch) {
    boot();
    sc::GameObject* cape = world().findPath("Hero/Model/HeroCape", true);
    ASSERT_NE(cape, nullptr);
    EXPECT_FALSE(cape->activeSelf()) << "hidden until the game shows it";
    auto* drawn = cape->getComponent<sc::render::SkinnedMeshRenderer>();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->materials.size(), 1u);
    EXPECT_EQ(drawn->materials[0]->name(), "Cape");
    EXPECT_EQ(drawn->bones.size(), 26u) << "the body's skeleton";
    // The body draws everything but the cape.
    auto* body = bone("Hips").parent()->find("hero_caped")->gameObject().getComponent<sc::render::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->materials.size(), 1u) << "the body is drawn with one atlas material";
    EXPECT_EQ(body->materials[0]->name(), "Body");
    // The aura writes the very materials the hero is drawn with, the cape's too.
    auto* aura = hero->getComponent<AuraControl>();
    ASSERT_NE(aura, nullptr);
    ASSERT_EQ(aura->_auraMat.size(), 2u);
    EXPECT_EQ(aura->_auraMat[0], body->materials[0]);
    EXPECT_EQ(aura->_auraMat[1], drawn->materials[0]);
}

// The rifle fires only while he aims, and whatever he was doing when he started to, he shows it:
// at every shot the animator is in (or cross-fading into) its Aim state, and once that cross-fade
// is over the Aim clip holds the pose, the rifle along his forward. On the ground and in the air,
// at both frame steps.
TEST_F(HeroModel, EveryShotIsFiredInTheAimPoseOnTheGroundAndInTheAir) {
    struct Case {
        const char* what;
        std::function<void()> before;  // brings him where he fires from
        bool airborne;                 // still off the ground when the check ends
    };
    const Case cases[] = {
        {"standing", [] {}, false},
        {"running", [this] { joystick(0, 1), run(0.6); }, false},
        {"falling",
         [this] {
             body->setPosition({0, 40, 0});
             run(0.4);
         },
         true},
        {"hovering",
         [this] {
             body->setPosition({0, 10, 0});
             flight->FlyNow();
             run(0.5);
         },
         true},
        {"flying",
         [this] {
             body->setPosition({0, 10, 0});
             flight->FlyNow();
             joystick(0, 1);
             run(0.8);
         },
         true},
        {"landing from a jump",
         [this] {
             joystick(0, 1);
             run(0.6);
             move->JumpButton();
             for (int i = 0; i < 300 && anim->currentStateName() != "Land"; ++i) frame();
             joystick(0, 0);
         },
         false},
        {"while the recalled hammer flies back",
         [this] {
             auto* weapons = hero->getComponent<Weapons>();
             weapons->ChangeWeapon();  // the hammer, thrown 100 m off
             weapons->HammerThrowandReturn();
             run(1.0);
             weapons->ChangeWeapon();  // the rifle again, and the recall
             ASSERT_TRUE(animBool("HammerReturn"));
         },
         false},
    };
    // Under the sanitizers one frame step is enough to run the code; both are compared in release.
    const std::vector<double> steps = sc::test::kSanitized ? std::vector<double>{1.0 / 30.0} : std::vector<double>{1.0 / 60.0, 1.0 / 30.0};
    for (const double step : steps) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (step > 0.02 ? " at 1/30" : " at 1/60"));
            boot();
            frameStep = step;
            auto* weapons = hero->getComponent<Weapons>();
            auto* clips = hero->getComponent<sc::anim::ClipPose>();
            ASSERT_TRUE(weapons && clips);
            weapons->ChangeWeapon();
            c.before();
            const std::string from = anim->currentStateName();
            weapons->ShootPressDown();
            aiming->ShootDown();
            const double pressed = world().clock().time;
            double first = -1;
            int shots = 0;
            while (world().clock().time - pressed < 1.0) {
                const int left = weapons->ClipSize;
                frame();
                if (weapons->ClipSize == left) continue;
                ++shots;
                if (first < 0) first = world().clock().time;
                EXPECT_EQ(anim->currentStateName(), "Aim") << "shot " << shots << " from " << from;
                if (world().clock().time - first > 0.3) {
                    EXPECT_EQ(clips->currentClip(), "Aim") << "shot " << shots;
                    EXPECT_FALSE(anim->isInTransition());
                    const Vec3 barrel = local(weapons->AllWeapons[1]->transform().forward());
                    EXPECT_GT(barrel.z, std::cos(glm::radians(25.0f))) << "shot " << shots << ": the rifle along his forward";
                }
            }
            EXPECT_GE(shots, 4);
            EXPECT_EQ(!manager->IsGrounded(), c.airborne);
            TearDown();
        }
    }
}

}  // namespace
