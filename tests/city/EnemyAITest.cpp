// The gangster: noticing the hero, chasing, the magazine and its fire rate, dying and removal.
// Each test loads the real Gangster template onto a flat navigable ground next to a stand-in hero.

#include "city/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

using sc::Vec3;

// A 200 × 200 m ground whose top is at y = 0 with a navigation mesh over it; the hero stand-in
// (a kinematic body tagged "Player" with its aim point) starts 60 m away, outside the 25-m volume.
const char* kScene = R"([
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface"}]},
  {"name": "Hero", "tag": "Player", "position": [60, 0, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                  {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}],
   "children": [{"name": "AimPoint", "tag": "EnemyTarget", "position": [0, 1.4, 0]}]},
  {"name": "Stranger", "position": [-60, 0, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                  {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]},
  {"name": "Gangster", "prefab": "Gangster", "position": [0, 0, 0]}
])";

// Game time advances in steps of 1/16 s, exact in binary, so shot times can be compared exactly.
constexpr double kDt = 1.0 / 16;

class Gangster : public ::testing::Test {
protected:
    void SetUp() override {
        const auto real = sc::test::realAssets();
        for (const char* name : {"Gangster", "EnemyBullet", "ElectricDieEffect", "BulletHit"})
            assets_.rawFile(std::string("prefabs/") + name + ".json",
                            sc::test::readFile(real / "prefabs" / (std::string(name) + ".json")));
        assets_.rawFile("anim/Gangster.json", sc::test::readFile(real / "anim" / "Gangster.json"));
        assets_.rawFile("models/gangster.glb", sc::test::readFile(real / "models" / "gangster.glb"));
        assets_.rawFile("audio/sfx_enemy_death.wav", sc::test::readFile(real / "audio" / "sfx_enemy_death.wav"));
        sc::test::copyEffectAssets(assets_);  // the shot's and the electric death's particles and sounds
        const int index = assets_.scene("street", kScene);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
        frame();
        ai_ = object("Gangster")->getComponent<EnemyAI>();
        ASSERT_NE(ai_, nullptr);
        agent_ = object("Gangster")->getComponent<sc::nav::NavMeshAgent>();
        anim_ = object("Gangster/Model")->getComponent<sc::anim::Animator>();
    }
    void frame() { game_->frame(kDt); }
    void run(double seconds) {
        for (int i = 0; i < int(seconds / kDt + 0.5); ++i) frame();
    }
    sc::GameObject* object(const char* path) { return game_->world().findPath(path, true); }
    void moveHero(Vec3 p) {
        object("Hero")->transform().setPosition(p);
        frame();
        frame();  // the physics step after the move reports the contact
    }
    // Live bullets in the scene.
    std::vector<sc::GameObject*> shots() {
        std::vector<sc::GameObject*> out;
        for (auto* body : game_->world().findObjectsOfType<sc::physics::Rigidbody>())
            if (body->gameObject().name().find("EnemyBullet") != std::string::npos) out.push_back(&body->gameObject());
        return out;
    }
    int bullets() { return int(shots().size()); }
    // Holds the enemy where it stands and leaves it a path of exactly `metres` along +x. The
    // mesh's heights and the agent's own position round the length, so the end is nudged until
    // the agent reports exactly that many metres.
    void pathLeft(float metres) {
        agent_->setSpeed(0);
        const Vec3 at = object("Gangster")->transform().position();
        float along = metres;
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(agent_->setDestination(at + Vec3(along, 0, 0)));
            const float left = agent_->remainingDistance();
            if (left == metres) return;
            const float next = along + (metres - left);
            along = next != along ? next : std::nextafter(along, left < metres ? 1e9f : -1e9f);
        }
        FAIL() << "no destination gives a path of exactly " << metres << " m";
    }

    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    EnemyAI* ai_ = nullptr;
    sc::nav::NavMeshAgent* agent_ = nullptr;
    sc::anim::Animator* anim_ = nullptr;
};

// ---- Noticing the hero -------------------------------------------------------------------------

TEST_F(Gangster, StartFindsTheAimPointAndRemembersThePost) {
    EXPECT_EQ(ai_->target.get(), &object("Hero/AimPoint")->transform());
    EXPECT_EQ(ai_->startinglocation, object("Gangster")->transform().position());
    EXPECT_NEAR(glm::length(ai_->startinglocation), 0, 0.2f) << "where it was placed, on the mesh";
    EXPECT_EQ(ai_->ClipSize, 30);
    EXPECT_EQ(ai_->EnemyHealth, 30);
    EXPECT_FALSE(ai_->targetfound);
    EXPECT_FALSE(object("Gangster/ElectricDieEffect")->activeSelf());
    EXPECT_FALSE(object("Gangster")->getComponent<sc::AudioSource>()->enabled());
}

TEST_F(Gangster, TheDestinationIsSetOncePerEntryAndThePostOnExit) {
    moveHero(Vec3(10, 0, 0));
    ASSERT_TRUE(ai_->targetfound);
    EXPECT_NEAR(agent_->destination().x, 10, 0.3f);
    EXPECT_NEAR(agent_->destination().z, 0, 0.3f);

    moveHero(Vec3(0, 0, 12));  // still inside: the enemy keeps running to the entry spot
    run(0.5);
    EXPECT_TRUE(ai_->targetfound);
    EXPECT_NEAR(agent_->destination().x, 10, 0.3f);
    EXPECT_NEAR(agent_->destination().z, 0, 0.3f);

    moveHero(Vec3(0, 0, 60));
    EXPECT_FALSE(ai_->targetfound);
    EXPECT_NEAR(agent_->destination().x, 0, 0.3f);
    EXPECT_NEAR(agent_->destination().z, 0, 0.3f);
    EXPECT_TRUE(anim_->getBool("Shoot")) << "nothing sets Shoot back";
    const int left = ai_->ClipSize;
    run(1);
    EXPECT_EQ(ai_->ClipSize, left) << "no firing on the way back";
}

TEST_F(Gangster, OtherTagsAreIgnored) {
    object("Stranger")->transform().setPosition(Vec3(5, 0, 0));
    run(0.5);
    EXPECT_FALSE(ai_->targetfound);
    EXPECT_FALSE(agent_->hasPath());
    EXPECT_EQ(ai_->ClipSize, 30);
}

// The noticing volume is on "Ignore Raycast": the hero's aim ray (default layers, triggers
// included) goes through it to the gangster's body, and the hero still sets it off.
TEST_F(Gangster, TheAimRayPassesThroughTheNoticingVolumeThatStillSeesTheHero) {
    EXPECT_EQ(object("Gangster/TargetFinder")->layer(), 2);
    const Vec3 at = object("Gangster")->transform().position();
    sc::physics::RaycastHit hit;
    ASSERT_TRUE(game_->world().physics()->raycast(at + Vec3(-40, 1, 0), Vec3(1, 0, 0), hit, 100.0f));
    EXPECT_EQ(&hit.collider->gameObject(), object("Gangster")) << "hit " << hit.collider->gameObject().path();
    EXPECT_NEAR(hit.point.x, at.x - 0.35f, 0.05f) << "on the body's surface, not the volume's 25 m out";

    moveHero(Vec3(10, 0, 0));
    EXPECT_TRUE(ai_->targetfound) << "the hero's capsule meets the volume on its layer";
}

// ---- Firing ------------------------------------------------------------------------------------

TEST_F(Gangster, FiresAtFortyMetresOfPathLeftButNotBeyond) {
    moveHero(Vec3(10, 0, 0));
    for (auto [metres, fires] : {std::pair{40.01f, false}, std::pair{40.0f, true}}) {
        pathLeft(metres);
        anim_->setBool("Shoot", false);
        const int before = ai_->ClipSize;
        run(0.5);
        ASSERT_EQ(agent_->remainingDistance(), metres) << "the enemy stood still";
        EXPECT_EQ(ai_->ClipSize < before, fires) << metres << " m";
        EXPECT_EQ(anim_->getBool("Shoot"), fires) << metres << " m";
    }
}

TEST_F(Gangster, TurnsLevelTowardsTheHeroAndShootsAlongItsFacing) {
    ai_->speed = 30;
    moveHero(Vec3(0, 0, -10));
    pathLeft(1);
    std::set<const sc::GameObject*> earlier;  // shots fired while it still faced -z
    for (const sc::GameObject* shot : shots()) earlier.insert(shot);
    object("Hero")->transform().setPosition(Vec3(10, 0, 0));  // inside: no new entry
    run(0.25);
    const sc::Transform& body = object("Gangster")->transform();
    EXPECT_NEAR(body.forward().x, 1, 1e-3f);
    EXPECT_NEAR(body.forward().y, 0, 1e-4f);
    // The spawn point aims down at the aim point (1.4 m high) from the muzzle, the bullet flies level.
    const sc::Transform& muzzle = *ai_->BulletSpawnPoint;
    const Vec3 aim = glm::normalize(object("Hero/AimPoint")->transform().position() - muzzle.position());
    EXPECT_NEAR(glm::dot(muzzle.forward(), aim), 1, 1e-3f);
    int later = 0;
    for (sc::GameObject* shot : shots()) {
        if (earlier.count(shot)) continue;
        ++later;
        const Vec3 v = shot->getComponent<sc::physics::Rigidbody>()->velocity();
        EXPECT_NEAR(glm::distance(v, body.forward() * 30.0f), 0, 0.01f) << "the enemy's facing, not the aim";
        EXPECT_NEAR(v.y, 0, 0.01f);
    }
    EXPECT_GT(later, 0);
}

TEST_F(Gangster, TheFireRateIsComparedStrictly) {
    ai_->fireRate = 0.25f;  // four frames of 1/16 s: the fifth frame is the first strictly after
    moveHero(Vec3(10, 0, 0));
    pathLeft(1);
    // Wait for a shot taken in a frame of its own.
    int first = ai_->ClipSize;
    while (ai_->ClipSize == first) frame();
    first = ai_->ClipSize;
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_EQ(ai_->ClipSize, first) << "frame " << i + 1 << " after the shot";
    }
    frame();
    EXPECT_EQ(ai_->ClipSize, first - 1);
}

TEST_F(Gangster, TheMagazineEmptiesOnceAndNeverRefills) {
    ai_->ClipSize = 5;
    moveHero(Vec3(10, 0, 0));
    pathLeft(1);
    run(2);  // 5 shots at 0.2 s take 1 s; bullets last 3 s
    EXPECT_EQ(bullets(), 5);
    EXPECT_EQ(ai_->ClipSize, 0);
    EXPECT_TRUE(ai_->IsReloading);

    moveHero(Vec3(0, 0, 60));
    moveHero(Vec3(10, 0, 0));
    pathLeft(1);
    int most = bullets();
    for (int i = 0; i < 80; ++i) {
        frame();
        EXPECT_LE(bullets(), most);
        most = bullets();
    }
    EXPECT_EQ(bullets(), 0);
    EXPECT_EQ(ai_->ClipSize, 0);
}

TEST_F(Gangster, TheLastRoundSetsReloadingInTheSameCall) {
    ai_->ClipSize = 1;
    frame();
    ai_->Shoot();
    EXPECT_EQ(ai_->ClipSize, 0);
    EXPECT_TRUE(ai_->IsReloading);
    frame();
    EXPECT_EQ(bullets(), 1);
    ai_->ClipSize = 0;
    ai_->IsReloading = false;
    run(0.5);
    ai_->Shoot();  // an empty magazine only marks itself again
    EXPECT_TRUE(ai_->IsReloading);
    EXPECT_EQ(bullets(), 1);
}

TEST_F(Gangster, RunFollowsTheAgentsSpeedAboveAThreshold) {
    agent_->setAcceleration(1000);
    ASSERT_TRUE(agent_->setDestination(Vec3(-80, 0, 0)));
    agent_->setSpeed(EnemyAI::RUN_SPEED);
    run(1);
    ASSERT_FLOAT_EQ(glm::length(agent_->velocity()), EnemyAI::RUN_SPEED);
    EXPECT_EQ(anim_->getBool("Run"), glm::length(agent_->velocity()) > EnemyAI::RUN_SPEED);
    agent_->setSpeed(3.5f);
    run(0.5);
    EXPECT_TRUE(anim_->getBool("Run"));
    agent_->setIsStopped(true);
    run(0.25);
    EXPECT_FALSE(anim_->getBool("Run"));
}

// ---- Death -------------------------------------------------------------------------------------

TEST_F(Gangster, ZeroHealthIsDeadAndOneIsAlive) {
    ai_->EnemyHealth = 1;
    run(0.5);
    EXPECT_NE(anim_->currentStateName(), "Death");
    EXPECT_FALSE(object("Gangster")->getComponent<sc::AudioSource>()->enabled());
    ai_->EnemyHealth = 0;
    frame();
    EXPECT_EQ(anim_->currentStateName(), "Death");
    auto* sound = object("Gangster")->getComponent<sc::AudioSource>();
    EXPECT_TRUE(sound->enabled());
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(Gangster, TheObjectGoesAwayFourPointOneSecondsAfterTheFirstDeadFrame) {
    ai_->EnemyHealth = 0;
    frame();
    run(2);
    ai_->EnemyHealth -= 20;  // more damage: no new countdown
    run(2);                  // 4.0 s
    ASSERT_NE(object("Gangster"), nullptr);
    run(0.25);
    EXPECT_EQ(object("Gangster"), nullptr);
}

TEST_F(Gangster, ThePausedGameHoldsTheRemoval) {
    ai_->EnemyHealth = -5;
    frame();
    run(1);
    game_->world().setTimeScale(0);
    run(10);
    ASSERT_NE(object("Gangster"), nullptr);
    game_->world().setTimeScale(1);
    run(3);
    ASSERT_NE(object("Gangster"), nullptr);
    run(0.25);
    EXPECT_EQ(object("Gangster"), nullptr);
}

TEST_F(Gangster, TheElectricEffectShowsOnlyWithUseDeathEffect) {
    ai_->EnemyHealth = 0;
    ai_->UseDeathEffect = false;  // a bullet's kill
    run(0.5);
    EXPECT_FALSE(object("Gangster/ElectricDieEffect")->activeSelf());
    ai_->UseDeathEffect = true;  // a power's hit on the body
    frame();
    EXPECT_TRUE(object("Gangster/ElectricDieEffect")->activeSelf());
}

TEST_F(Gangster, NothingElseHappensWhileDead) {
    moveHero(Vec3(0, 0, 60));
    ai_->EnemyHealth = 0;
    frame();
    anim_->setBool("Run", true);  // the last alive values stay as they are
    moveHero(Vec3(10, 0, 0));
    EXPECT_TRUE(ai_->targetfound);
    EXPECT_NEAR(agent_->destination().x, 10, 0.3f) << "the finder still sends it";
    pathLeft(1);
    run(1);
    EXPECT_EQ(ai_->ClipSize, 30);
    EXPECT_EQ(bullets(), 0);
    EXPECT_FALSE(anim_->getBool("Shoot"));
    EXPECT_TRUE(anim_->getBool("Run"));
    EXPECT_TRUE(agent_->hasPath());
    EXPECT_FALSE(agent_->isStopped());
}

}  // namespace
