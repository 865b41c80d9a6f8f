#pragma once
// An animator graph: the parameters, states and transitions of one kind of character, read from
// assets/anim/<name>.json. Shared (read-only) by every Animator that names it.
//
//   {"parameters": [{"name": "Speed", "type": "float", "default": 0},    float, int, bool, trigger
//                   {"name": "Grounded", "type": "bool", "default": true}],
//    "defaultState": "Idle",                                            optional: the first state
//    "states": [{"name": "Idle", "motion": "Idle",                      motion: the pose preset
//                "length": 4.0,                                          seconds of one cycle (1)
//                "loop": true,                                           (true)
//                "speed": 1.0}],                                         playback rate (1)
//    "transitions": [{"from": "Idle",              a state, a list of states, or "Any"
//                     "to": "Walk",
//                     "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}],
//                     "exitTime": 0.9,             optional: normalised time of the state left
//                     "duration": 0.2,             blend in seconds (0.2)
//                     "canTransitionToSelf": false}]}   for "Any": may it re-enter the current state
//
// Condition modes: Greater, Less, Equals, NotEqual (float and int parameters, with a threshold);
// If, IfNot (bool parameters; a trigger takes If). Every transition has a condition or an exit
// time. Transitions are tried in file order; "Any" ones from whatever state is current.

#include "platform/data/Registry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {
class AssetLibrary;
}

namespace sc::anim {

enum class ParameterType { Float,
                           Int,
                           Bool,
                           Trigger };
enum class ConditionMode { Greater,
                           Less,
                           Equals,
                           NotEqual,
                           If,
                           IfNot };

struct ParameterDef {
    std::string name;
    int hash = 0;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;    // float parameters
    int defaultInt = 0;        // int parameters
    bool defaultBool = false;  // bool parameters (triggers start cleared)
};

struct ConditionDef {
    int parameter = 0;  // index into parameters()
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct StateDef {
    std::string name;
    int hash = 0;
    std::string motion;  // the pose preset a pose component plays for it (defaults to the name)
    float length = 1;    // seconds; normalised time = state time / length
    bool loop = true;
    float speed = 1;  // playback rate of this state
};

struct TransitionDef {
    static constexpr int kAnyState = -1;
    std::vector<int> from;  // state indices; {kAnyState} for "Any"
    int to = 0;
    std::vector<ConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 0;     // normalised
    float duration = 0.2f;  // seconds
    bool canTransitionToSelf = false;

    bool fromAny() const { return from.size() == 1 && from.front() == kAnyState; }
    bool leaves(int state) const;
};

class AnimatorController {
public:
    // From the JSON document above. Throws DataError naming the member ("transitions[2].to: ...").
    static std::shared_ptr<const AnimatorController> fromJson(std::string name, const Json& doc);
    // assets/anim/<name>.json of `library`. Throws DataError naming the file and the member.
    static std::shared_ptr<const AnimatorController> load(const AssetLibrary& library, std::string_view name);

    const std::string& name() const { return name_; }
    const std::vector<ParameterDef>& parameters() const { return parameters_; }
    const std::vector<StateDef>& states() const { return states_; }
    const std::vector<TransitionDef>& transitions() const { return transitions_; }
    int defaultState() const { return defaultState_; }

    // Index, or -1 when absent.
    int findParameter(std::string_view name) const;
    int findParameter(int hash) const;
    int findState(std::string_view name) const;
    int findState(int hash) const;

private:
    std::string name_;
    std::vector<ParameterDef> parameters_;
    std::vector<StateDef> states_;
    std::vector<TransitionDef> transitions_;
    int defaultState_ = 0;
};

}  // namespace sc::anim
