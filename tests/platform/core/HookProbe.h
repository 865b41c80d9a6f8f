#pragma once
// Test components for the runtime's tests. They write what happens to them into the trace as
// "hook" records ({"who": ..., "what": ...}, stamped with frame and time), so a test reads the
// order of lifecycle hooks, routine steps and delayed calls from the game's memory trace and
// needs no shared state of its own.

#include "support/GameFixture.h"

#include "platform/core/Routine.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sc::test {

inline void mark(World& world, std::string_view who, std::string_view what) {
    world.trace().record("hook", Json{{"who", std::string(who)}, {"what", std::string(what)}});
}

// "who.what" of every hook record, in order.
inline std::vector<std::string> hooks(Game& game) {
    std::vector<std::string> out;
    for (const Json& r : game.memoryTrace()->records())
        if (r["kind"] == "hook") out.push_back(r["who"].get<std::string>() + "." + r["what"].get<std::string>());
    return out;
}

// The frame number of the first hook record "who.what", or -1.
inline int64_t hookFrame(Game& game, std::string_view whoDotWhat) {
    for (const Json& r : game.memoryTrace()->records())
        if (r["kind"] == "hook" && r["who"].get<std::string>() + "." + r["what"].get<std::string>() == whoDotWhat)
            return r["frame"].get<int64_t>();
    return -1;
}

inline void clearTrace(Game& game) { game.memoryTrace()->clear(); }

enum class Direction : int { North = 0,
                             East = 1,
                             South = 2,
                             West = 3 };

struct Tuning {
    int count = 0;
    float speed = 0;
    std::vector<Direction> turns;
};

struct Settings {
    std::string title;
    Tuning tuning;
    std::vector<Tuning> stages;
};

// Records every lifecycle hook as "<label or object name>.<Hook>". Per-frame hooks are only
// counted unless `frames` is set. `act` runs in every hook, after its record (tests set it on a
// detached object before adopting it, to act inside Awake and the like).
class Probe : public Component {
public:
    std::string label;
    bool lifecycle = true;  // record Awake ... OnDestroy (routine steps and calls are always recorded)
    bool frames = false;
    int fixedSteps = 0, updates = 0, lateUpdates = 0;
    std::function<void(Probe&, std::string_view hook)> act;

    // Fields for the scene-file tests.
    Ref<GameObject> target;
    Ref<Transform> anchor;
    PrefabRef spawn;
    Direction heading = Direction::North;
    Settings settings;
    std::vector<Vec3> points;
    Quat turn = math::identity();
    Color tint;
    EventList onPing;

    std::string who() const { return label.empty() ? gameObject().name() : label; }
    void say(std::string_view what) { mark(world(), who(), what); }

    void Awake() override { hook("Awake"); }
    void OnEnable() override { hook("OnEnable"); }
    void Start() override { hook("Start"); }
    void FixedUpdate() override {
        ++fixedSteps;
        if (frames) say("FixedUpdate");
        if (act) act(*this, "FixedUpdate");
    }
    void Update() override {
        ++updates;
        if (frames) say("Update");
        if (act) act(*this, "Update");
    }
    void LateUpdate() override {
        ++lateUpdates;
        if (frames) say("LateUpdate");
        if (act) act(*this, "LateUpdate");
    }
    void OnDisable() override { hook("OnDisable"); }
    void OnDestroy() override { hook("OnDestroy"); }

    // Operations for delayed calls and event lists.
    void Ping() {
        say("Ping");
        onPing.invoke(world());
    }
    void Count(int n) { say("Count:" + std::to_string(n)); }
    void Scale(float f) { say("Scale:" + describe(Value(f))); }
    void Flag(bool b) { say(std::string("Flag:") + (b ? "true" : "false")); }
    void Name(std::string s) { say("Name:" + s); }
    void Head(Direction d) { say("Head:" + std::to_string(int(d))); }
    Routine Tick() {
        say("Tick0");
        co_await WaitForSeconds(1);
        say("Tick1");
    }
    // Marks "step<i>" then waits `seconds`, `steps` times: a routine other components can start.
    Routine Steps(int steps, double seconds) {
        for (int i = 0; i < steps; ++i) {
            say("step" + std::to_string(i));
            co_await WaitForSeconds(seconds);
        }
        say("done");
    }

    static void bind(TypeBinder<Probe>& b) {
        b.field("label", &Probe::label)
            .field("frames", &Probe::frames)
            .field("target", &Probe::target)
            .field("anchor", &Probe::anchor)
            .field("spawn", &Probe::spawn)
            .field("heading", &Probe::heading)
            .field("settings", &Probe::settings)
            .field("points", &Probe::points)
            .field("turn", &Probe::turn)
            .field("tint", &Probe::tint)
            .field("onPing", &Probe::onPing)
            .op("Ping", &Probe::Ping)
            .op("Count", &Probe::Count)
            .op("Scale", &Probe::Scale)
            .op("Flag", &Probe::Flag)
            .op("Name", &Probe::Name)
            .op("Head", &Probe::Head)
            .op("Tick", &Probe::Tick);
    }

private:
    void hook(std::string_view what) {
        if (lifecycle) say(what);
        if (act) act(*this, what);
    }
};

// Looks for another component in Awake: the scene's objects must all be there by then.
class Seeker : public Component {
public:
    void Awake() override {
        Probe* p = world().findObjectOfType<Probe>();
        mark(world(), gameObject().name(), p ? "found " + p->who() : std::string("found nothing"));
    }
    static void bind(TypeBinder<Seeker>&) {}
};

// The game's survive-the-load singleton: the first copy marks its object to survive scene
// loads, a later copy (from loading that scene again) destroys its own object at once.
class Keeper : public Component {
public:
    void Awake() override {
        world().dontDestroyOnLoad(gameObject());
        for (Keeper* k : world().findObjectsOfType<Keeper>())
            if (k != this && k->awake_) {
                mark(world(), gameObject().name(), "duplicate");
                world().destroy(gameObject(), true);
                return;
            }
        awake_ = true;
        mark(world(), gameObject().name(), "kept");
    }
    void OnDestroy() override { mark(world(), gameObject().name(), "OnDestroy"); }
    static void bind(TypeBinder<Keeper>&) {}

private:
    bool awake_ = false;
};

inline void registerProbes(Registry& registry) {
    registry.enumeration<Direction>("Direction", {{"North", Direction::North}, {"East", Direction::East}, {"South", Direction::South}, {"West", Direction::West}});
    registry.record<Tuning>("Tuning", [](TypeBinder<Tuning>& b) {
        b.field("count", &Tuning::count).field("speed", &Tuning::speed).field("turns", &Tuning::turns);
    });
    registry.record<Settings>("Settings", [](TypeBinder<Settings>& b) {
        b.field("title", &Settings::title).field("tuning", &Settings::tuning).field("stages", &Settings::stages);
    });
    registry.component<Probe>("Probe");
    registry.component<Seeker>("Seeker");
    registry.component<Keeper>("Keeper");
}

// A headless game over a throw-away assets folder, with the probes registered. Scenes are
// added to `assets` before the game reads the scene list, so build them first:
//   TempAssets assets; assets.scene("a", "[...]");  ProbeGame g(assets);
struct ProbeGame {
    explicit ProbeGame(const TempAssets& assets) : game(testOptions(assets.root())) { registerProbes(game.registry()); }
    World& world() { return game.world(); }
    Game game;
};

// A Probe on a new object that is not yet in the scene; `adopt` puts it there (Awake runs then).
struct Detached {
    std::unique_ptr<GameObject> object;
    Probe* probe;
    Detached(World& world, std::string name) : object(world.createDetached(std::move(name))) {
        probe = &object->addComponent<Probe>();
    }
    GameObject& adopt(World& world, Transform* parent = nullptr) { return world.adopt(std::move(object), parent); }
};

}  // namespace sc::test
