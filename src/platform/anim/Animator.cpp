/*
 * Runs an animation state graph: it keeps the parameter values, the current state and the blend,
 * and advances them once per frame. Setters and getters find their parameter through Lookup, which
 * warns once and gives -1 when the name, hash or type does not fit. LateUpdate moves the clocks,
 * then looks for a transition whose exit time and conditions hold. enterState does the switch for
 * transitions as well as for play() and crossFade(). The state is reached through impl(), which
 * starts afresh when the controller has been replaced.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <cmath>
#include <set>

namespace sc::anim {

namespace {
// Lets the name getters return a reference when there is no state to name.
const std::string kEmpty;

const char* typeName(ParameterType t) {
    switch (t) {
        case ParameterType::Float: return "float";
        case ParameterType::Int: return "int";
        case ParameterType::Bool: return "bool";
        case ParameterType::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

// Everything tied to one graph: `values` has the order of the graph's parameters, and `current`
// and `previous` are indices into its states, with -1 for none. These indices mean nothing in
// another graph, hence the reset when the graph changes.
struct Animator::Impl {
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of the damped float, units per second
    };

    AnimatorControllerRef graph;  // the graph these values belong to
    std::vector<Value> values;    // one per parameter of the graph
    int current = -1;
    float time = 0;  // seconds in the current state
    int previous = -1;
    bool blending = false;
    float blendElapsed = 0, blendDuration = 0;  // seconds
    // reset() does not clear the warned sets, so a name reported once stays silent even after a
    // change of graph.
    std::set<std::string, std::less<>> warnedNames;
    std::set<int> warnedHashes;

    void reset(const AnimatorControllerRef& g) {
        graph = g;
        values.clear();
        current = previous = -1;
        time = 0;
        blending = false;
        if (!graph) return;
        for (const ParameterDef& p : graph->parameters()) {
            Value v;
            v.f = p.defaultFloat;
            v.i = p.defaultInt;
            v.b = p.defaultBool;
            values.push_back(v);
        }
        // Set directly and not through enterState, so the default state starts without a blend and
        // without a trace record.
        current = graph->defaultState();
    }
};

Animator::Animator() : impl_(std::make_unique<Impl>()) {}
Animator::~Animator() = default;

// Compares the controller with the graph the values came from at each access, so a newly assigned
// controller takes effect at the next call, with default parameters and the default state. It is
// const because the getters need this check too; the reset changes only what impl_ points to.
Animator::Impl& Animator::impl() const {
    if (impl_->graph != controller) impl_->reset(controller);
    return *impl_;
}

int Animator::stringToHash(std::string_view name) {
    // FNV-1a, 32 bits: stable across runs and builds, so hashes may be kept in fields.
    uint32_t h = 2166136261u;
    for (const char c : name) {
        // The cast stops a negative char, as in UTF-8 text, from being sign-extended and changing
        // the upper bits of the hash.
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    // A hash above 2147483647 comes out negative: "a" hashes to 3826002220 and returns -468965076.
    // A negative hash is therefore an ordinary value and no sign of failure.
    return static_cast<int>(h);
}

// ---- Parameters --------------------------------------------------------------------------------

namespace {

// Finds a parameter for a read or a write, warning once per name (or hash) when it is missing or
// of another type. Returns the index or -1.
struct Lookup {
    const Animator& self;
    Animator::Impl& impl;

    void warnOnce(const std::string& key, const std::string& text) const {
        // insert().second is true only the first time a key is added, which is what limits the
        // warning to one.
        if (impl.warnedNames.insert(key).second)
            self.world().log().warning("Animator on '" + self.gameObject().path() + "': " + text);
    }
    std::string graphName() const { return impl.graph ? " (graph '" + impl.graph->name() + "')" : ""; }

    int byName(std::string_view name, std::initializer_list<ParameterType> types) const {
        if (!impl.graph) {
            warnOnce(std::string(name), "no graph; parameter '" + std::string(name) + "' ignored");
            return -1;
        }
        const int i = impl.graph->findParameter(name);
        if (i < 0) {
            warnOnce(std::string(name), "no parameter '" + std::string(name) + "'" + graphName());
            return -1;
        }
        return checkType(i, types);
    }
    int byHash(int hash, std::initializer_list<ParameterType> types) const {
        // With no graph, a hash takes the same path as an unknown one; graphName() is then empty,
        // so the warning names no graph.
        const int i = impl.graph ? impl.graph->findParameter(hash) : -1;
        if (i < 0) {
            if (impl.warnedHashes.insert(hash).second)
                self.world().log().warning("Animator on '" + self.gameObject().path() + "': no parameter with hash " +
                                           std::to_string(hash) + graphName());
            return -1;
        }
        return checkType(i, types);
    }
    // Accepts any of the listed types; the warning names only the first, so callers put the main
    // one first. The warning is keyed by the parameter's name even when it was found by hash, so
    // both ways of access share one warning.
    int checkType(int i, std::initializer_list<ParameterType> types) const {
        const ParameterDef& p = impl.graph->parameters()[size_t(i)];
        for (ParameterType t : types)
            if (p.type == t) return i;
        warnOnce(p.name, "the parameter '" + p.name + "' is a " + typeName(p.type) + ", not a " + typeName(*types.begin()) +
                             graphName());
        return -1;
    }
};

}  // namespace

void Animator::setFloat(std::string_view name, float value) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Float}); i >= 0) {
        m.values[size_t(i)].f = value;
        // The value jumps here, so the speed left by earlier damping is dropped; otherwise the
        // next damped call would start with it.
        m.values[size_t(i)].velocity = 0;
    }
}
void Animator::setFloat(int hash, float value) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Float}); i >= 0) {
        m.values[size_t(i)].f = value;
        m.values[size_t(i)].velocity = 0;
    }
}
// Each call moves the value by one step of `deltaTime`, so a caller repeats it every frame until
// the value arrives. The speed is kept with the parameter between calls.
void Animator::setFloat(int hash, float value, float dampTime, float deltaTime) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Float}); i >= 0) {
        Impl::Value& v = m.values[size_t(i)];
        v.f = math::smoothDamp(v.f, value, v.velocity, dampTime, deltaTime);
    }
}
void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Float}); i >= 0) {
        Impl::Value& v = m.values[size_t(i)];
        v.f = math::smoothDamp(v.f, value, v.velocity, dampTime, deltaTime);
    }
}
float Animator::getFloat(std::string_view name) const {
    Impl& m = impl();
    const int i = Lookup{*this, m}.byName(name, {ParameterType::Float});
    // A failed lookup reads as 0, which the caller cannot tell from a parameter that holds 0.
    return i >= 0 ? m.values[size_t(i)].f : 0.0f;
}
float Animator::getFloat(int hash) const {
    Impl& m = impl();
    const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Float});
    return i >= 0 ? m.values[size_t(i)].f : 0.0f;
}
void Animator::setBool(std::string_view name, bool value) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Bool}); i >= 0) m.values[size_t(i)].b = value;
}
void Animator::setBool(int hash, bool value) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Bool}); i >= 0) m.values[size_t(i)].b = value;
}
// A trigger reads as a bool: set until consumed.
bool Animator::getBool(std::string_view name) const {
    Impl& m = impl();
    const int i = Lookup{*this, m}.byName(name, {ParameterType::Bool, ParameterType::Trigger});
    return i >= 0 && m.values[size_t(i)].b;
}
bool Animator::getBool(int hash) const {
    Impl& m = impl();
    const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Bool, ParameterType::Trigger});
    return i >= 0 && m.values[size_t(i)].b;
}
void Animator::setInteger(std::string_view name, int value) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Int}); i >= 0) m.values[size_t(i)].i = value;
}
int Animator::getInteger(std::string_view name) const {
    Impl& m = impl();
    const int i = Lookup{*this, m}.byName(name, {ParameterType::Int});
    return i >= 0 ? m.values[size_t(i)].i : 0;
}
void Animator::setTrigger(std::string_view name) {
    Impl& m = impl();
    // A trigger shares the field `b` with the bools. It stays set over frames until a transition
    // that tests it is taken or resetTrigger() clears it, and setting it twice before then counts
    // once.
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Trigger}); i >= 0) m.values[size_t(i)].b = true;
}
void Animator::setTrigger(int hash) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byHash(hash, {ParameterType::Trigger}); i >= 0) m.values[size_t(i)].b = true;
}
void Animator::resetTrigger(std::string_view name) {
    Impl& m = impl();
    if (const int i = Lookup{*this, m}.byName(name, {ParameterType::Trigger}); i >= 0) m.values[size_t(i)].b = false;
}
// Asks the graph directly and not through Lookup, so a missing name gives no warning. The
// parameter's type is not looked at.
bool Animator::hasParameter(std::string_view name) const {
    const Impl& m = impl();
    return m.graph && m.graph->findParameter(name) >= 0;
}

// ---- States ------------------------------------------------------------------------------------

namespace {

// Expects a valid state index and a graph. If a blend is still running, the state that was
// blending in becomes the previous one and the older state is dropped.
void enterState(Animator& self, Animator::Impl& m, int state, float blendSeconds) {
    m.previous = m.current;
    m.current = state;
    m.time = 0;
    // A blend needs a positive duration and a state to come from; otherwise the switch is
    // immediate, which also ends a running blend.
    m.blending = blendSeconds > 0 && m.previous >= 0;
    m.blendElapsed = 0;
    m.blendDuration = blendSeconds;
    self.world().trace().record(
        "anim", Json{{"object", self.gameObject().path()}, {"state", m.graph->states()[size_t(state)].name}});
}

int stateForRequest(const Animator& self, Animator::Impl& m, std::string_view stateName) {
    const Lookup look{self, m};
    if (!m.graph) {
        // The prefix keeps state and parameter warnings apart in the shared set, so a state and a
        // parameter of the same name can each be reported.
        look.warnOnce("state:" + std::string(stateName), "no graph; state '" + std::string(stateName) + "' ignored");
        return -1;
    }
    const int s = m.graph->findState(stateName);
    if (s < 0) look.warnOnce("state:" + std::string(stateName), "no state '" + std::string(stateName) + "'" + look.graphName());
    return s;
}

}  // namespace

void Animator::play(std::string_view stateName) {
    Impl& m = impl();
    const int s = stateForRequest(*this, m, stateName);
    // The state that is already playing goes on (it is not restarted).
    if (s < 0 || s == m.current) return;
    enterState(*this, m, s, 0);
}

void Animator::crossFade(std::string_view stateName, float seconds) {
    Impl& m = impl();
    const int s = stateForRequest(*this, m, stateName);
    if (s < 0 || s == m.current) return;
    // A negative time counts as 0, which switches without a blend as play() does.
    enterState(*this, m, s, std::max(0.0f, seconds));
}

const std::string& Animator::currentStateName() const {
    const Impl& m = impl();
    return m.current >= 0 ? m.graph->states()[size_t(m.current)].name : kEmpty;
}
int Animator::currentStateHash() const {
    const Impl& m = impl();
    return m.current >= 0 ? m.graph->states()[size_t(m.current)].hash : 0;
}
float Animator::stateTime() const { return impl().time; }
float Animator::normalizedTime() const {
    const Impl& m = impl();
    // The result is not wrapped: 3 s into a state 2 s long gives 1.5, so the whole part counts
    // finished loops.
    return m.current >= 0 ? m.time / m.graph->states()[size_t(m.current)].length : 0.0f;
}
bool Animator::isInTransition() const { return impl().blending; }
const std::string& Animator::previousStateName() const {
    const Impl& m = impl();
    // `previous` keeps its index after the blend has ended, so `blending` has to be tested as
    // well.
    return m.blending && m.previous >= 0 ? m.graph->states()[size_t(m.previous)].name : kEmpty;
}
float Animator::transitionProgress() const {
    const Impl& m = impl();
    // Outside a blend the answer is 1, meaning that the current state has taken over in full.
    if (!m.blending || m.blendDuration <= 0) return 1.0f;
    return std::clamp(m.blendElapsed / m.blendDuration, 0.0f, 1.0f);
}

float Animator::transitionDuration() const {
    const Impl& m = impl();
    return m.blending ? std::max(m.blendDuration, 0.0f) : 0.0f;
}

// ---- The frame ---------------------------------------------------------------------------------

void Animator::Awake() { impl(); }

namespace {

bool conditionHolds(const ConditionDef& c, const Animator::Impl::Value& v, ParameterType type) {
    // Matters only to the four comparing modes; If and IfNot read the bool and ignore the
    // threshold.
    const float x = type == ParameterType::Int ? float(v.i) : v.f;
    switch (c.mode) {
        case ConditionMode::Greater: return x > c.threshold;
        case ConditionMode::Less: return x < c.threshold;
        // Ints compare exactly; floats as the graph wrote them (a value set to the threshold).
        case ConditionMode::Equals: return x == c.threshold;
        case ConditionMode::NotEqual: return x != c.threshold;
        case ConditionMode::If: return v.b;
        case ConditionMode::IfNot: return !v.b;
    }
    return false;
}

// Whether the state's clock reached the exit time during this frame's step (a looping state at
// each loop; a single-shot state from then on).
bool exitTimeReached(const StateDef& s, float before, float now, float exitTime) {
    // Both times are turned into loops of the state. With a length of 2 s and an exit time of
    // 0.75, a step from 1.4 s to 1.6 s goes from 0.7 to 0.8, the first pass. A step from 3.4 s to
    // 3.6 s goes from 1.7 to 1.8; less 0.75 that is 0.95 to 1.05, whose floors 0 and 1 differ, so
    // it passes again.
    const float n0 = before / s.length, n1 = now / s.length;
    if (n1 < exitTime) return false;
    // From here on the answer stays true, so a condition that is met later can still start the
    // transition. In a looping state with an exit time below 1, the conditions must hold in the
    // very frame that passes the exit point.
    if (!s.loop || exitTime >= 1.0f) return true;
    // The first pass through the exit point, or a later loop's.
    return n0 < exitTime || std::floor(n1 - exitTime) > std::floor(n0 - exitTime);
}

}  // namespace

void Animator::LateUpdate() {
    Impl& m = impl();
    if (!m.graph || m.current < 0) return;
    const float dt = deltaTime() * speed;
    const StateDef& state = m.graph->states()[size_t(m.current)];
    const float before = m.time;
    // The state's own speed scales its clock only; the blend below runs on `dt`, so its length
    // does not depend on which state is playing.
    m.time += dt * state.speed;
    if (m.blending) {
        // The blend advances before transitions are looked at, so one that starts in this frame
        // begins at 0 and makes its first step in the next.
        m.blendElapsed += dt;
        if (m.blendElapsed >= m.blendDuration) m.blending = false;
    }

    // At most one transition per frame: the first in file order whose conditions hold.
    const auto& params = m.graph->parameters();
    for (const TransitionDef& t : m.graph->transitions()) {
        if (!t.leaves(m.current)) continue;
        // A transition into the state already playing is taken only if it leaves from any state
        // and allows it; without that rule it would restart the state in each frame in which its
        // conditions hold.
        if (t.to == m.current && !(t.fromAny() && t.canTransitionToSelf)) continue;
        if (t.hasExitTime && !exitTimeReached(state, before, m.time, t.exitTime)) continue;
        // Stays true for a transition without conditions, which then depends on its exit time
        // alone, or fires at once if it has none.
        bool ok = true;
        for (const ConditionDef& c : t.conditions)
            if (!conditionHolds(c, m.values[size_t(c.parameter)], params[size_t(c.parameter)].type)) {
                ok = false;
                break;
            }
        if (!ok) continue;
        // Triggers are used up only after the whole transition has been accepted. One that fails
        // on another condition leaves its triggers set for a later transition or frame.
        for (const ConditionDef& c : t.conditions)
            if (params[size_t(c.parameter)].type == ParameterType::Trigger) m.values[size_t(c.parameter)].b = false;
        enterState(*this, m, t.to, t.duration);
        break;
    }
}

void Animator::bind(TypeBinder<Animator>& b) {
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .op("play", &Animator::opPlay)
        .op("setTrigger", &Animator::opSetTrigger)
        .op("resetTrigger", &Animator::opResetTrigger);
}

}  // namespace sc::anim
