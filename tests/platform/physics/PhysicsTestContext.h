#pragma once
// A small world with physics for the physics tests: the whole game, headless, on an empty scene,
// with helpers that make a floor, boxes and spheres and step the simulation a number of times.
// Frames are one fixed step (0.02 s) each, so step(n) is exactly n physics steps.

#include "support/GameFixture.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <string>
#include <vector>

namespace sc::test {

class PhysicsContext {
public:
    static constexpr double kStep = Clock::kFixedStep;  // s: frames of exactly one physics step

    PhysicsContext() : game_(emptyScene(assets_)) {
        game_.world().loadSceneNow(0);
        game_.frame();  // frame 0 runs at time 0 and steps nothing
    }

    Game& game() { return game_; }
    World& world() { return game_.world(); }
    physics::PhysicsWorld& physics() { return game_.physics(); }

    void step(int steps = 1) {
        for (int i = 0; i < steps; ++i) game_.frame(kStep);
    }

    GameObject& object(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
        GameObject& o = world().createObject(name, parent);
        o.transform().setPosition(position);
        return o;
    }

    // A static slab whose top face is at height `top`.
    GameObject& floor(float top = 0, const Vec3& size = {40, 1, 40}) {
        GameObject& o = object("Floor", {0, top - size.y / 2, 0});
        o.setTag("Ground");
        o.addComponent<physics::BoxCollider>().setSize(size);
        return o;
    }

    // A dynamic box: Rigidbody first, then its collider.
    GameObject& box(const std::string& name, const Vec3& position, const Vec3& size = {1, 1, 1}, float mass = 1) {
        GameObject& o = object(name, position);
        o.addComponent<physics::Rigidbody>().setMass(mass);
        o.addComponent<physics::BoxCollider>().setSize(size);
        return o;
    }

    GameObject& sphere(const std::string& name, const Vec3& position, float radius = 0.5f, float mass = 1) {
        GameObject& o = object(name, position);
        o.addComponent<physics::Rigidbody>().setMass(mass);
        o.addComponent<physics::SphereCollider>().setRadius(radius);
        return o;
    }

    static physics::Rigidbody& body(GameObject& o) { return *o.getComponent<physics::Rigidbody>(); }

private:
    static GameOptions emptyScene(TempAssets& assets) {
        assets.scene("empty", "[]");
        return testOptions(assets.root());
    }

    TempAssets assets_;  // before game_: the game reads it when made
    Game game_;
};

// Writes every contact callback its object gets as "Receiver Kind OtherTag".
struct ContactLog : Component {
    std::vector<std::string>* out = nullptr;
    std::vector<physics::Collision> collisions;  // the last collision reports, in order

    void OnTriggerEnter(physics::Collider& o) override { say("TriggerEnter", o.gameObject().tag()); }
    void OnTriggerStay(physics::Collider& o) override { say("TriggerStay", o.gameObject().tag()); }
    void OnTriggerExit(physics::Collider& o) override { say("TriggerExit", o.gameObject().tag()); }
    void OnCollisionEnter(const physics::Collision& c) override { record("CollisionEnter", c); }
    void OnCollisionStay(const physics::Collision& c) override { record("CollisionStay", c); }
    void OnCollisionExit(const physics::Collision& c) override { record("CollisionExit", c); }

    void record(const char* kind, const physics::Collision& c) {
        collisions.push_back(c);
        say(kind, c.gameObject->tag());
    }
    void say(const char* kind, const std::string& otherTag) {
        if (out) out->push_back(gameObject().name() + " " + kind + " " + otherTag);
    }
};

inline ContactLog& listen(GameObject& o, std::vector<std::string>& out) {
    auto& log = o.addComponent<ContactLog>();
    log.out = &out;
    return log;
}

}  // namespace sc::test
