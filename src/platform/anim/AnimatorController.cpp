/*
 * Turns the JSON description of an animation graph into a read-only AnimatorController, refusing
 * malformed input with a DataError that names the member at fault. fromJson reads parameters
 * first, then states, then the default state and the transitions, because the later parts turn
 * names into indices of the lists built before them. Each JSON object is read through a Members
 * helper, which checks member names and value types and builds the path shown in messages. load
 * adds the asset file around this, and the find functions serve both the parser's duplicate checks
 * and lookups on the finished graph.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/Animator.h"
#include "platform/data/SceneFiles.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sc::anim {

namespace {

// Reserved word with two uses: no state may take it as a name, and as the whole "from" value it
// stands for every state. The comparison is case-sensitive.
const char* kAnyStateName = "Any";

// Members of one JSON object, read with the path of the object for messages.
class Members {
public:
    // Rejecting unknown keys up front means a misspelt optional member, such as "lenght", stops
    // the load instead of silently leaving the default in force.
    Members(const Json& j, std::string where, std::initializer_list<const char*> allowed) : j_(j), where_(std::move(where)) {
        if (!j.is_object()) throw DataError(where_ + ": expected an object, found " + jsonTypeName(j));
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; }))
                throw DataError(at(it.key()) + ": unknown member");
    }

    // The document itself has an empty path, so its members read "states" and not ".states";
    // inside an entry, "transitions[2]" and "to" give "transitions[2].to".
    std::string at(std::string_view key) const { return where_.empty() ? std::string(key) : where_ + "." + std::string(key); }
    bool has(const char* key) const { return j_.contains(key); }
    // Call this only after has(key) is true: indexing a const JSON object by an absent key is not
    // allowed, and does not yield a null value.
    const Json& raw(const char* key) const { return j_[key]; }

    // Required member. Empty text fails like a wrong type, so names and motions obtained here have
    // at least one character.
    std::string text(const char* key) const {
        if (!has(key)) throw DataError(at(key) + ": missing");
        if (!j_[key].is_string() || j_[key].get<std::string>().empty())
            throw DataError(at(key) + ": expected a non-empty text, found " + jsonTypeName(j_[key]));
        return j_[key].get<std::string>();
    }
    // The finite test comes after narrowing to float, so a number such as 1e39, fine as a double,
    // is refused for not fitting. The fallback applies to an absent member, not to a null one.
    float number(const char* key, float fallback) const {
        if (!has(key)) return fallback;
        if (!j_[key].is_number()) throw DataError(at(key) + ": expected a number, found " + jsonTypeName(j_[key]));
        const float v = j_[key].get<float>();
        if (!std::isfinite(v)) throw DataError(at(key) + ": the number must be finite");
        return v;
    }
    bool flag(const char* key, bool fallback) const {
        if (!has(key)) return fallback;
        if (!j_[key].is_boolean()) throw DataError(at(key) + ": expected true or false, found " + jsonTypeName(j_[key]));
        return j_[key].get<bool>();
    }
    // Required list: callers with an optional one test has() first. The result refers into the
    // document and is not a copy.
    const Json& list(const char* key) const {
        if (!has(key)) throw DataError(at(key) + ": missing");
        if (!j_[key].is_array()) throw DataError(at(key) + ": expected a list, found " + jsonTypeName(j_[key]));
        return j_[key];
    }

private:
    // A reference, so the JSON object must outlive this reader; fromJson meets that by keeping
    // readers local while doc is alive.
    const Json& j_;
    std::string where_;
};

std::string indexed(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Spelling is exact: "float" is accepted, "Float" throws. The condition modes below are matched
// the same way, with their capitals.
ParameterType parameterType(const std::string& s, const std::string& where) {
    if (s == "float") return ParameterType::Float;
    if (s == "int") return ParameterType::Int;
    if (s == "bool") return ParameterType::Bool;
    if (s == "trigger") return ParameterType::Trigger;
    throw DataError(where + ": '" + s + "' is not a parameter type (float, int, bool, trigger)");
}

ConditionMode conditionMode(const std::string& s, const std::string& where) {
    if (s == "Greater") return ConditionMode::Greater;
    if (s == "Less") return ConditionMode::Less;
    if (s == "Equals") return ConditionMode::Equals;
    if (s == "NotEqual") return ConditionMode::NotEqual;
    if (s == "If") return ConditionMode::If;
    if (s == "IfNot") return ConditionMode::IfNot;
    throw DataError(where + ": '" + s + "' is not a condition mode (Greater, Less, Equals, NotEqual, If, IfNot)");
}

}  // namespace

// For an "Any" transition this is true for whatever index is passed, including the target state
// itself. It does not look at canTransitionToSelf, so a caller has to test that separately.
bool TransitionDef::leaves(int state) const {
    return fromAny() || std::find(from.begin(), from.end(), state) != from.end();
}

// The graph is filled through a mutable pointer and handed out as pointer to const. An exception
// on the way releases the half-built object, so callers get a complete graph or none.
std::shared_ptr<const AnimatorController> AnimatorController::fromJson(std::string name, const Json& doc) {
    auto c = std::make_shared<AnimatorController>();
    c->name_ = std::move(name);
    const Members top(doc, "", {"parameters", "states", "defaultState", "transitions"});

    if (top.has("parameters")) {
        const Json& list = top.list("parameters");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = indexed("parameters", i);
            const Members m(list[i], where, {"name", "type", "default"});
            ParameterDef p;
            p.name = m.text("name");
            p.hash = Animator::stringToHash(p.name);
            p.type = parameterType(m.text("type"), m.at("type"));
            // Both lookups run before the entry is added, so it cannot match itself. The name goes
            // first because a repeated name also repeats its hash and would otherwise be reported
            // as a collision. Refusing equal hashes lets the hash overloads identify one parameter
            // without ambiguity.
            if (c->findParameter(p.name) >= 0) throw DataError(m.at("name") + ": the parameter '" + p.name + "' is listed twice");
            if (c->findParameter(p.hash) >= 0)
                throw DataError(m.at("name") + ": the name '" + p.name + "' has the same hash as another parameter");
            if (m.has("default")) {
                const Json& d = m.raw("default");
                switch (p.type) {
                    case ParameterType::Float: p.defaultFloat = m.number("default", 0); break;
                    case ParameterType::Int: {
                        // Stricter than number(): 1.0 is stored as a floating-point value and is
                        // refused here, while 1 passes.
                        if (!d.is_number_integer()) throw DataError(m.at("default") + ": expected a whole number, found " + jsonTypeName(d));
                        p.defaultInt = d.get<int>();
                        break;
                    }
                    case ParameterType::Bool: p.defaultBool = m.flag("default", false); break;
                    case ParameterType::Trigger: throw DataError(m.at("default") + ": a trigger has no default (it starts cleared)");
                }
            }
            c->parameters_.push_back(std::move(p));
        }
    }

    const Json& states = top.list("states");
    // With at least one state guaranteed, the initial defaultState_ of 0 is a valid index even
    // when the document names no default.
    if (states.empty()) throw DataError("states: the graph needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string where = indexed("states", i);
        const Members m(states[i], where, {"name", "motion", "length", "loop", "speed"});
        StateDef s;
        s.name = m.text("name");
        if (s.name == kAnyStateName) throw DataError(m.at("name") + ": 'Any' names every state in transitions; a state cannot use it");
        s.hash = Animator::stringToHash(s.name);
        // Duplicates are checked among states only, so a state and a parameter may share a name.
        if (c->findState(s.name) >= 0) throw DataError(m.at("name") + ": the state '" + s.name + "' is listed twice");
        if (c->findState(s.hash) >= 0) throw DataError(m.at("name") + ": the name '" + s.name + "' has the same hash as another state");
        // Either branch gives non-empty text, so a loaded state has a usable motion name.
        s.motion = m.has("motion") ? m.text("motion") : s.name;
        s.length = m.number("length", 1);
        // Normalised time divides by the length, so zero has to be refused as well as negative
        // values. For speed, below, zero is allowed.
        if (s.length <= 0) throw DataError(m.at("length") + ": must be above 0 seconds");
        s.loop = m.flag("loop", true);
        s.speed = m.number("speed", 1);
        if (s.speed < 0) throw DataError(m.at("speed") + ": cannot be negative");
        c->states_.push_back(std::move(s));
    }
    if (top.has("defaultState")) {
        const std::string d = top.text("defaultState");
        c->defaultState_ = c->findState(d);
        if (c->defaultState_ < 0) throw DataError("defaultState: no state '" + d + "'");
    }

    // Resolves a state name to its index. It runs after the whole state list is read, so a
    // transition may name states in any order; the caller supplies the path because entries of a
    // "from" list carry their own index.
    auto stateIndex = [&](const Json& j, const std::string& where) {
        if (!j.is_string()) throw DataError(where + ": expected a state name, found " + jsonTypeName(j));
        const int s = c->findState(j.get<std::string>());
        if (s < 0) throw DataError(where + ": no state '" + j.get<std::string>() + "'");
        return s;
    };
    if (top.has("transitions")) {
        const Json& list = top.list("transitions");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = indexed("transitions", i);
            const Members m(list[i], where, {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"});
            TransitionDef t;
            if (!m.has("from")) throw DataError(m.at("from") + ": missing");
            const Json& from = m.raw("from");
            // "Any" counts only as the whole value. Inside a list it reaches stateIndex and fails,
            // since no state can bear that name; kAnyState therefore stands alone in from, which
            // is what fromAny() tests.
            if (from.is_string() && from.get<std::string>() == kAnyStateName) {
                t.from = {TransitionDef::kAnyState};
            } else if (from.is_array()) {
                if (from.empty()) throw DataError(m.at("from") + ": the list of states is empty");
                // A state listed twice is stored twice, without effect on leaves(), which only
                // asks whether the index is present.
                for (size_t k = 0; k < from.size(); ++k) t.from.push_back(stateIndex(from[k], m.at("from") + "[" + std::to_string(k) + "]"));
            } else {
                t.from = {stateIndex(from, m.at("from"))};
            }
            if (!m.has("to")) throw DataError(m.at("to") + ": missing");
            t.to = stateIndex(m.raw("to"), m.at("to"));
            // Presence alone sets the flag, so "exitTime": 0 differs from leaving it out. There is
            // no upper limit: 2.5 is accepted, matching a normalised time that is not wrapped.
            if (m.has("exitTime")) {
                t.hasExitTime = true;
                t.exitTime = m.number("exitTime", 0);
                if (t.exitTime < 0) throw DataError(m.at("exitTime") + ": cannot be negative");
            }
            // The fallback is the struct's own initial value, so the default blend is set in one
            // place, TransitionDef. Zero is accepted.
            t.duration = m.number("duration", t.duration);
            if (t.duration < 0) throw DataError(m.at("duration") + ": cannot be negative");
            t.canTransitionToSelf = m.flag("canTransitionToSelf", false);
            // The member's presence is the error here: even an explicit false is refused when
            // "from" names states.
            if (m.has("canTransitionToSelf") && !t.fromAny())
                throw DataError(m.at("canTransitionToSelf") + ": only transitions from \"Any\" can re-enter their state");
            if (m.has("conditions")) {
                const Json& conds = m.list("conditions");
                for (size_t k = 0; k < conds.size(); ++k) {
                    const std::string cw = m.at("conditions") + "[" + std::to_string(k) + "]";
                    const Members cm(conds[k], cw, {"parameter", "mode", "threshold"});
                    ConditionDef cd;
                    const std::string pname = cm.text("parameter");
                    cd.parameter = c->findParameter(pname);
                    if (cd.parameter < 0) throw DataError(cm.at("parameter") + ": no parameter '" + pname + "'");
                    cd.mode = conditionMode(cm.text("mode"), cm.at("mode"));
                    const ParameterType type = c->parameters_[size_t(cd.parameter)].type;
                    const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
                    const bool boolMode = cd.mode == ConditionMode::If || cd.mode == ConditionMode::IfNot;
                    // Equality marks the mismatch. A float with If gives true == true and throws,
                    // a bool with Less gives false == false and throws, and a float with Greater
                    // gives true == false and passes.
                    if (numeric == boolMode)
                        throw DataError(cm.at("mode") + ": " + cm.text("mode") + " does not apply to the " +
                                        (numeric ? "number" : "bool") + " parameter '" + pname + "'");
                    // Greater, Less, Equals and NotEqual on a trigger were refused by the test
                    // above, so IfNot is the one mode left to exclude.
                    if (type == ParameterType::Trigger && cd.mode == ConditionMode::IfNot)
                        throw DataError(cm.at("mode") + ": a trigger can only be tested with If");
                    if (numeric) {
                        // A missing threshold is an error and not an implied 0, so the fallback
                        // passed on the next line is never used.
                        if (!cm.has("threshold")) throw DataError(cm.at("threshold") + ": missing");
                        cd.threshold = cm.number("threshold", 0);
                    } else if (cm.has("threshold")) {
                        throw DataError(cm.at("threshold") + ": a bool condition has no threshold");
                    }
                    t.conditions.push_back(cd);
                }
            }
            // An empty "conditions" list counts as no condition, the same as leaving the member
            // out.
            if (t.conditions.empty() && !t.hasExitTime)
                throw DataError(where + ": a transition needs a condition or an exit time (it would fire every frame)");
            c->transitions_.push_back(std::move(t));
        }
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::load(const AssetLibrary& library, std::string_view name) {
    const std::filesystem::path file = library.file("anim", name, ".json");  // throws on a bad name
    if (!files::exists(file)) throw DataError("no animator graph '" + std::string(name) + "' (" + file.string() + ")");
    const Json doc = readJsonFile(file);
    // Only the parsing is wrapped, because its messages know member paths but no file:
    // "defaultState: no state 'Run'" gains the file path in front. Errors thrown by library.file
    // or readJsonFile pass through unchanged.
    try {
        return fromJson(std::string(name), doc);
    } catch (const DataError& e) {
        throw DataError(file.string() + ": " + e.what());
    }
}

// During fromJson the list holds just the entries accepted so far, which is what makes this search
// serve as a duplicate check. Indices stay valid afterwards because the finished graph is const.
int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return int(i);
    return -1;
}
int AnimatorController::findParameter(int hash) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].hash == hash) return int(i);
    return -1;
}
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}
// The first match is the only one, since fromJson refuses states with equal hashes. ClipPose uses
// this to turn the Animator's current hash into an index, and treats -1 as nothing to pose.
int AnimatorController::findState(int hash) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].hash == hash) return int(i);
    return -1;
}

}  // namespace sc::anim
