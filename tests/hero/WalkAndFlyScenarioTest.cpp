// docs/scenarios/walk_and_fly.json on the real gameplay scene, headless: the hero walks along a
// street for 10 s, then flies for 10 s. Physics alone puts him where he ends; he never enters a
// building nor sinks below the street.

#include "app/HeadlessLoop.h"
#include "app/Scenario.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/SceneIndex.h"
#include "hero/BasicBehaviour.h"
#include "hero/FlyBehaviour.h"
#include "hero/MoveBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioListener.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

#include <filesystem>
#include <memory>

namespace {

using sc::Vec3;

constexpr float kStreet = -14.5f;       // the street's surface, metres
constexpr float kContactSlack = 0.05f;  // metres of overlap a resting contact may show

bool overlaps(const sc::physics::Bounds& a, const sc::physics::Bounds& b, float slack) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a.center[i] - b.center[i]) >= a.extents[i] + b.extents[i] - slack) return false;
    return true;
}

TEST(WalkAndFly, TheHeroWalksAndFliesWherePhysicsLetsHim) {
    const std::filesystem::path file =
        std::filesystem::path(sc::test::realAssets()).parent_path() / "docs" / "scenarios" / "walk_and_fly.json";
    sc::Scenario scenario = sc::Scenario::load(file);
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(SceneIndex::Gameplay)) << *game.world().failure();
    sc::HeadlessLoop loop(game, &scenario);

    sc::GameObject* hero = game.world().findWithTag("Player");
    ASSERT_NE(hero, nullptr);
    auto* body = hero->getComponent<sc::physics::Rigidbody>();
    auto* capsule = hero->getComponent<sc::physics::CapsuleCollider>();
    auto* flight = hero->getComponent<FlyBehaviour>();
    ASSERT_TRUE(body && capsule && flight);

    // Every solid collider that physics never moves: buildings, sidewalks, poles, trunks, walls.
    std::vector<const sc::physics::Collider*> statics;
    for (sc::Component* c : game.world().allComponents())
        if (auto* collider = dynamic_cast<sc::physics::Collider*>(c);
            collider && !collider->isTrigger && !collider->attachedRigidbody() && collider->isActiveAndEnabled())
            statics.push_back(collider);
    ASSERT_GT(statics.size(), 100u) << "the city's colliders";

    const Vec3 start = hero->transform().position();
    Vec3 landed{0, 0, 0};
    bool flew = false;
    int frames = 0;
    while (!scenario.quitRequested() && frames < 60 * 30) {
        loop.frame(1.0 / 60.0);
        ++frames;
        if (!flew && flight->fly) {
            flew = true;
            landed = hero->transform().position();
        }
        if (frames % 5 != 0) continue;
        const sc::physics::Bounds me = capsule->bounds();
        for (const sc::physics::Collider* s : statics)
            ASSERT_FALSE(overlaps(me, s->bounds(), kContactSlack))
                << "frame " << frames << ": the hero at " << me.center.x << ", " << me.center.y << ", " << me.center.z
                << " is inside " << s->gameObject().path();
    }
    EXPECT_TRUE(scenario.quitRequested());
    EXPECT_FALSE(scenario.pendingError()) << *scenario.pendingError();

    // The trajectory the scenario probed: never below the street.
    std::vector<Vec3> probes;
    for (const sc::Json& r : game.memoryTrace()->records())
        if (r["kind"] == "probe")
            probes.push_back({r["position"][0].get<float>(), r["position"][1].get<float>(), r["position"][2].get<float>()});
    ASSERT_GE(probes.size(), 80u);
    for (const Vec3& p : probes) EXPECT_GE(p.y, kStreet - kContactSlack) << "at " << p.x << ", " << p.z;

    ASSERT_TRUE(flew) << "the fly button started a flight";
    EXPECT_GT(glm::distance(landed, start), 30) << "10 s of walking";
    EXPECT_LT(landed.y, kStreet + 0.5f) << "on foot, at street level";
    const Vec3 end = hero->transform().position();
    EXPECT_GT(end.y - landed.y, 10) << "climbed along the camera's pitch";
    EXPECT_GT(glm::distance(end, landed), 40) << "10 s of flight";
    // Where the hero ends is where his body is: nothing but physics moved him.
    EXPECT_LT(glm::distance(end, body->position()), 1e-3f);
    EXPECT_LT(glm::distance(end, probes.back()), 0.5f) << "the last probe";
}

}  // namespace

namespace {

// A standing jump on the street, where the hero has stood long enough for the solver to leave him a
// tiny upward speed at rest: the jump clip's rise lifts him about the jump height, and he lands.
TEST(WalkAndFly, AStandingJumpOnTheStreetLeavesItAndLands) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(SceneIndex::Gameplay)) << *game.world().failure();
    sc::GameObject* hero = game.world().findWithTag("Player");
    ASSERT_NE(hero, nullptr);
    auto* move = hero->getComponent<MoveBehaviour>();
    auto* anim = hero->getComponent<sc::anim::Animator>();
    ASSERT_TRUE(move && anim);
    game.runFor(2);
    const float street = hero->transform().position().y;
    move->JumpButton();
    float top = street;
    bool jumped = false;
    for (int i = 0; i < 150 && (!jumped || anim->getBool("Jump")); ++i) {
        game.frame();
        jumped = jumped || anim->getBool("Jump");
        top = std::max(top, hero->transform().position().y);
    }
    EXPECT_NEAR(top - street, move->jumpHeight, 0.1f);
    EXPECT_FALSE(anim->getBool("Jump")) << "landed within 2.5 s";
    EXPECT_NEAR(hero->transform().position().y, street, 0.05f);
}

// What the rest of the game finds in the gameplay scene: the hero and his camera as the design
// lays them out, and the cape for the caped character.
TEST(GameplayScene, HoldsTheHeroTheCameraAndTheCapeSwitch) {
    for (int character : {0, 1}) {
        GlobalGame_Manager::CharacterNo = character;
        sc::Game game(sc::test::testOptions(sc::test::realAssets()));
        ASSERT_TRUE(game.world().loadSceneNow(SceneIndex::Gameplay)) << *game.world().failure();
        game.frame();
        sc::World& world = game.world();

        sc::GameObject* hero = world.findWithTag("Player");
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getComponents<sc::physics::Rigidbody>().size(), 1u);
        EXPECT_EQ(hero->getComponents<sc::physics::CapsuleCollider>().size(), 1u);
        // The route line ends at the first box collider, depth first, on the hero or below him.
        auto* routeEnd = hero->getComponentInChildren<sc::physics::BoxCollider>();
        ASSERT_NE(routeEnd, nullptr);
        EXPECT_EQ(routeEnd->gameObject().name(), "RouteEnd");
        sc::GameObject* aimPoint = world.findWithTag("EnemyTarget");
        ASSERT_NE(aimPoint, nullptr);
        EXPECT_EQ(&aimPoint->transform().root(), &hero->transform());

        auto* cam = world.findObjectOfType<ThirdPersonOrbitCamBasic>();
        ASSERT_NE(cam, nullptr);
        EXPECT_TRUE(cam->gameObject().compareTag("MainCamera"));
        EXPECT_EQ(hero->getComponent<BasicBehaviour>()->GetCamScript(), cam) << "the hero's manager found it";
        EXPECT_EQ(world.findObjectsOfType<sc::AudioListener>().size(), 1u) << "the only listener";
        EXPECT_NE(cam->getComponent<sc::AudioListener>(), nullptr);

        sc::GameObject* cape = world.findPath("Hero/Model/HeroCape", true);
        ASSERT_NE(cape, nullptr);
        EXPECT_EQ(cape->activeSelf(), character == 1) << "character " << character;
    }
    GlobalGame_Manager::CharacterNo = 0;
}

}  // namespace
