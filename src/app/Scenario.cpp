/*
 * Replays a timed list of actions from a JSON file against a running game. The file is checked up
 * front: parse looks up each action's kind in kActions and calls its check, so that the run
 * functions can read required fields without testing them again. During the game, apply is meant
 * to be called once a frame and carries out the actions that are due, in order. An action whose
 * run function returns false blocks those after it and is tried again at the next call;
 * pendingError gives the reason if the run ends meanwhile.
 */
#include "app/Scenario.h"

#include "app/Game.h"
#include "hero/Allbuttons.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Ui.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace sc {

namespace {

std::runtime_error bad(const std::string& where, size_t index, const std::string& what) {
    return std::runtime_error(where + ": action " + std::to_string(index) + ": " + what);
}

// The contains test has to come first: operator[] on a const Json needs the key to be there.
void requireNumber(const Json& a, const char* key, const std::string& where, size_t i) {
    if (!a.contains(key) || !a[key].is_number()) throw bad(where, i, std::string("needs a number \"") + key + "\"");
}
void requireString(const Json& a, const char* key, const std::string& where, size_t i) {
    if (!a.contains(key) || !a[key].is_string()) throw bad(where, i, std::string("needs a text \"") + key + "\"");
}

// Gives the kind and then the text fields in the order of this list, not the file's: a call with
// type "Door" and op "open" reads "call open Door". Numbers and coordinates are left out.
std::string describeAction(const ScenarioAction& a) {
    std::string out = a.kind;
    for (const char* key : {"button", "power", "op", "type", "tag", "key"})
        if (a.spec.contains(key) && a.spec[key].is_string()) out += " " + a.spec[key].get<std::string>();
    return out;
}

// The value of a loose JSON argument for an operation.
Value toValue(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    // Whole numbers are tested before floats because the two become different Value types: 3
    // arrives as an int, 3.0 as a float. Null, arrays and objects give the empty value.
    if (j.is_number_integer() || j.is_number_unsigned()) return j.get<int>();
    if (j.is_number_float()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    return std::monostate{};
}

Json vec(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// ---- The actions ------------------------------------------------------------------------------
// One entry per kind, in the order of the README's action table: what the file must give (checked
// when it is read) and what applying it does. A handler returns false, saying why, while its
// target is not there (yet).

struct ActionContext {
    // The members are references, valid for the one call that Scenario::run makes; `why`,
    // `releaseNextFrame` and `quit` are how a handler reports back.
    Game& game;
    World& world;
    const Json& a;            // the action as written
    const std::string& kind;  // its "do"
    std::string& why;
    std::vector<std::string>& releaseNextFrame;  // keys to let go of at the next frame
    bool& quit;
};

using CheckAction = void (*)(const Json& a, const std::string& kind, const std::string& where, size_t i);
using RunAction = bool (*)(ActionContext& c);

struct ActionKind {
    const char* kind;
    CheckAction check;  // null: nothing beyond "at" and "do"
    RunAction run;
};

// Counts the targets named, so that none and several are both refused; runButton relies on exactly
// one being there.
void checkButton(const Json& a, const std::string& kind, const std::string& where, size_t i) {
    int targets = 0;
    for (const char* key : {"button", "power", "op"})
        if (a.contains(key)) {
            requireString(a, key, where, i);
            ++targets;
        }
    if (targets != 1) throw bad(where, i, "a " + kind + " names one of \"button\", \"power\" or \"op\"");
}

// Finds the button either by the enumerator name set on its Allbuttons component or by an
// operation bound to its event, then clicks, presses or releases it. The search is made anew at
// each attempt, so a button that appears later is still found.
bool runButton(ActionContext& c) {
    const Json& a = c.a;
    // The enabled buttons, in registration order (the order of a search of the scene).
    ui::Button* target = nullptr;
    if (a.contains("button") || a.contains("power")) {
        const bool byButton = a.contains("button"), power = a.contains("power");
        const EnumInfo* info = c.game.registry().enumeration(byButton ? typeid(buttons) : typeid(Powers));
        const std::string wanted = a[byButton ? "button" : "power"].get<std::string>();
        target = c.world.registered<ui::Button>().firstWhere([&](ui::Button& b) {
            const Allbuttons* ab = b.getComponent<Allbuttons>();
            // Allbuttons holds both a button and a power, and usePower tells which one counts; a
            // component set up for the other kind is passed over.
            if (!ab || ab->usePower != power) return false;
            const std::string* name = info ? info->nameOf(byButton ? int(ab->AllButtons) : int(ab->SelectYourPower)) : nullptr;
            return name && *name == wanted;
        });
    } else {
        const std::string op = a["op"].get<std::string>();
        target = c.world.registered<ui::Button>().firstWhere([&](ui::Button& b) {
            // The event searched is the one belonging to this kind of action, so "down" does not
            // match an operation bound to onClick alone.
            const EventList& list = c.kind == "click" ? b.onClick : c.kind == "down" ? b.onDown
                                                                                     : b.onUp;
            return list.bindsOperation(op);
        });
    }
    if (!target) {
        c.why = "no active button found";
        return false;
    }
    if (c.kind == "click") target->click();
    else if (c.kind == "down") target->press();
    else target->release();
    return true;
}

void checkCall(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireString(a, "type", where, i);
    requireString(a, "op", where, i);
    if (a.contains("arg") && !(a["arg"].is_number() || a["arg"].is_boolean() || a["arg"].is_string()))
        throw bad(where, i, "\"arg\" must be a number, true/false or a text");
    if (a.contains("all") && !a["all"].is_boolean()) throw bad(where, i, "\"all\" must be true or false");
}

bool runCall(ActionContext& c) {
    const Json& a = c.a;
    Registry& registry = c.game.registry();
    const TypeInfo* type = registry.type(a["type"].get<std::string>());
    // A registered type without isInstance cannot be matched against components, so it is refused
    // like an unknown name.
    if (!type || !type->isInstance) {
        c.why = "'" + a["type"].get<std::string>() + "' is not a component type";
        return false;
    }
    // With "all", every active component of the type at this moment; the list is taken
    // before the first call so that what the operation creates or removes does not change it.
    const bool all = a.value("all", false);
    std::vector<Component*> targets;
    for (Component* component : c.world.allComponents()) {
        if (!component->gameObject().activeInHierarchy() || !type->isInstance(*component)) continue;
        targets.push_back(component);
        if (!all) break;
    }
    if (targets.empty()) {
        c.why = "no active " + type->name;
        return false;
    }
    const std::string op = a["op"].get<std::string>();
    const Value arg = a.contains("arg") ? toValue(a["arg"]) : Value{};
    // Checked on the first target before any is called, so a wrong name or argument applies
    // to none rather than to some.
    const TypeInfo* actual = registry.typeOf(*targets.front());
    const OperationInfo* info = actual ? actual->operation(op) : nullptr;
    if (!info) {
        c.why = (actual ? actual->name : type->name) + " has no operation '" + op + "'";
        return false;
    }
    // The accepts test is optional; where there is one, it is given `why` to fill in the reason.
    if (info->accepts && !info->accepts(arg, &c.why)) return false;
    for (Component* component : targets) {
        std::string error;
        if (!registry.callOperation(*component, op, arg, &error)) {
            c.why = error;
            return false;
        }
    }
    return true;
}

void checkJoystick(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireNumber(a, "h", where, i);
    requireNumber(a, "v", where, i);
}

bool runJoystick(ActionContext& c) {
    c.game.input().setJoystick({c.a["h"].get<float>(), c.a["v"].get<float>()});
    return true;
}

void checkTouchpad(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireNumber(a, "x", where, i);
    requireNumber(a, "y", where, i);
}

bool runTouchpad(ActionContext& c) {
    c.game.input().setTouchpad({c.a["x"].get<float>(), c.a["y"].get<float>()});
    return true;
}

void checkKey(const Json& a, const std::string&, const std::string& where, size_t i) { requireString(a, "key", where, i); }

// The key is down for one frame: apply lets it go at the start of its next call, before that
// frame's actions.
bool runKey(ActionContext& c) {
    const std::string key = c.a["key"].get<std::string>();
    c.game.input().keyDown(key);
    c.releaseNextFrame.push_back(key);
    return true;
}

void checkPointer(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireNumber(a, "x", where, i);
    requireNumber(a, "y", where, i);
    requireString(a, "state", where, i);
    const std::string st = a["state"].get<std::string>();
    if (st != "down" && st != "up" && st != "move") throw bad(where, i, "\"state\" is down, up or move");
}

bool runPointer(ActionContext& c) {
    const std::string st = c.a["state"].get<std::string>();
    c.game.input().pointerEvent({c.a["x"].get<float>(), c.a["y"].get<float>()},
                                st == "down" ? PointerState::Down : st == "up" ? PointerState::Up
                                                                               : PointerState::Move);
    return true;
}

void checkTeleport(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireString(a, "tag", where, i);
    // The array's length and its three numbers are checked here because runTeleport indexes it
    // without looking.
    const bool ok = a.contains("to") && (a["to"].is_string() || (a["to"].is_array() && a["to"].size() == 3 &&
                                                                 a["to"][0].is_number() && a["to"][1].is_number() &&
                                                                 a["to"][2].is_number()));
    if (!ok) throw bad(where, i, "\"to\" is a tag or [x, y, z]");
    if (a.contains("offset") && !(a["offset"].is_array() && a["offset"].size() == 3 && a["offset"][0].is_number() &&
                                  a["offset"][1].is_number() && a["offset"][2].is_number()))
        throw bad(where, i, "\"offset\" is [x, y, z]");
}

// The first active object with the action's "tag", or null with `why` said.
GameObject* taggedObject(ActionContext& c) {
    GameObject* object = c.world.findWithTag(c.a["tag"].get<std::string>());
    if (!object) c.why = "no active object tagged \"" + c.a["tag"].get<std::string>() + "\"";
    return object;
}

// The destination is worked out when the action runs, so a tag leads to where its object is at
// that moment. Nothing moves unless both the object and the destination are found.
bool runTeleport(ActionContext& c) {
    const Json& a = c.a;
    GameObject* object = taggedObject(c);
    if (!object) return false;
    Vec3 to;
    if (a["to"].is_string()) {
        GameObject* dest = c.world.findWithTag(a["to"].get<std::string>());
        if (!dest) {
            c.why = "no active object tagged \"" + a["to"].get<std::string>() + "\" to go to";
            return false;
        }
        to = dest->transform().position();
    } else {
        to = {a["to"][0].get<float>(), a["to"][1].get<float>(), a["to"][2].get<float>()};
    }
    // The offset is added to a tag's position and to fixed coordinates alike: "to" [10, 0, 5] with
    // "offset" [0, 2, 0] ends at (10, 2, 5).
    if (a.contains("offset")) to += Vec3{a["offset"][0].get<float>(), a["offset"][1].get<float>(), a["offset"][2].get<float>()};
    // A body moves with its object at once and keeps its velocity.
    if (physics::Rigidbody* body = object->getComponent<physics::Rigidbody>()) body->setPosition(to);
    else object->transform().setPosition(to);
    return true;
}

void checkAim(const Json& a, const std::string&, const std::string& where, size_t i) {
    requireString(a, "tag", where, i);
    requireString(a, "target", where, i);
}

bool runAim(ActionContext& c) {
    // The bot's aim: the object (the hero) and its orbit camera turn towards the nearest active
    // object with the other tag, at the middle of its collider, so that the view's centre (what
    // the powers and weapons aim at) lies on it.
    GameObject* self = taggedObject(c);
    if (!self) return false;
    const Vec3 from = self->transform().position();
    GameObject* nearest = nullptr;
    // Distances are measured between the objects' positions, not their colliders; of two equally
    // near, the first found stays.
    for (GameObject* o : c.world.findAllWithTag(c.a["target"].get<std::string>()))
        if (!nearest || glm::distance(o->transform().position(), from) < glm::distance(nearest->transform().position(), from))
            nearest = o;
    if (!nearest) {
        c.why = "no active object tagged \"" + c.a["target"].get<std::string>() + "\" to aim at";
        return false;
    }
    Vec3 point = nearest->transform().position();
    if (const physics::Collider* collider = nearest->getComponent<physics::Collider>()) point = collider->bounds().center;
    ThirdPersonOrbitCamBasic* cam = c.world.findObjectOfType<ThirdPersonOrbitCamBasic>();
    // Without an orbit camera the eye is taken to be 1.7 above the object's position.
    Vec3 eye = from + Vec3{0, 1.7f, 0};
    if (cam) eye = cam->transform().position();
    const Vec3 d = point - eye;
    // With x as the first argument, 0 degrees looks along +z and 90 along +x; d = (3, 0, 3) gives
    // 45.
    const float heading = glm::degrees(std::atan2(d.x, d.z));
    // Height against horizontal distance, positive upwards: d = (3, 5, 4) has a horizontal length
    // of 5 and so gives 45 degrees.
    const float pitch = glm::degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    // The object itself turns about the vertical axis alone; the pitch goes to the camera.
    const Quat facing = math::euler({0, heading, 0});
    if (physics::Rigidbody* body = self->getComponent<physics::Rigidbody>()) body->setRotation(facing);
    else self->transform().setRotation(facing);
    if (cam) {
        cam->angleH = heading;
        cam->angleV = pitch;
    }
    return true;
}

void checkTagged(const Json& a, const std::string&, const std::string& where, size_t i) { requireString(a, "tag", where, i); }

// Writes the object's state to the trace without changing it. "velocity" is there just for an
// object with a Rigidbody, so a reader of the trace must allow for its absence.
bool runProbe(ActionContext& c) {
    GameObject* object = taggedObject(c);
    if (!object) return false;
    Json record{{"object", object->path()},
                {"position", vec(object->transform().position())},
                {"euler", vec(object->transform().eulerAngles())},
                {"active", object->activeInHierarchy()}};
    if (physics::Rigidbody* body = object->getComponent<physics::Rigidbody>()) record["velocity"] = vec(body->velocity());
    c.world.trace().record("probe", record);
    return true;
}

// Sets the Scenario's quit_ through the context: apply still records this action, then stops, and
// later actions are not run.
bool runQuit(ActionContext& c) {
    c.quit = true;
    return true;
}

bool runBackground(ActionContext& c) {
    c.game.lifecycle().enterBackground();
    return true;
}

bool runForeground(ActionContext& c) {
    c.game.lifecycle().enterForeground();
    return true;
}

// The kinds click, down and up share their two functions, which tell them apart by the kind passed
// in. parse skips the check where it is null.
const ActionKind kActions[] = {
    {"click", checkButton, runButton},
    {"down", checkButton, runButton},
    {"up", checkButton, runButton},
    {"call", checkCall, runCall},
    {"joystick", checkJoystick, runJoystick},
    {"touchpad", checkTouchpad, runTouchpad},
    {"key", checkKey, runKey},
    {"pointer", checkPointer, runPointer},
    {"teleport", checkTeleport, runTeleport},
    {"aim", checkAim, runAim},
    {"probe", checkTagged, runProbe},
    {"quit", nullptr, runQuit},
    {"background", nullptr, runBackground},
    {"foreground", nullptr, runForeground},
};

// The match is exact, upper and lower case included; the result points into the static table and
// stays valid.
const ActionKind* findKind(const std::string& kind) {
    for (const ActionKind& k : kActions)
        if (kind == k.kind) return &k;
    return nullptr;
}

}  // namespace

Scenario Scenario::load(const std::filesystem::path& file) {
    // Only a regular file: a FIFO would block the start and a device (/dev/zero) never ends.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status)) throw std::runtime_error(file.string() + ": cannot be opened");
    if (!std::filesystem::is_regular_file(status)) throw std::runtime_error(file.string() + ": is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
    // Read until the end or one byte past the cap, so that a file that grows while it is read stops too.
    std::string text;
    char chunk[1 << 16];
    // The last read usually falls short and puts the stream in a failed state, so gcount decides
    // whether bytes came: a file of 70000 bytes yields 65536, then 4464, then 0.
    while (text.size() <= kMaxFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Reaching the end sets the fail bit as well, so bad() is asked, which stands for a real read
    // error.
    if (in.bad()) throw std::runtime_error(file.string() + ": cannot be read");
    if (text.size() > kMaxFileBytes) {
        throw std::runtime_error(file.string() + ": is larger than " + std::to_string(kMaxFileBytes >> 20) +
                                 " MiB, more than any scenario needs");
    }
    return parse(parseJsonText(text, file.string()), file.string());
}

// Builds the list in file order and throws at the first action that breaks a rule, so a Scenario
// is returned whole or not at all.
Scenario Scenario::parse(const Json& doc, const std::string& where) {
    if (!doc.is_array()) throw std::runtime_error(where + ": a scenario is a JSON array of actions");
    Scenario s;
    double last = 0;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& a = doc[i];
        if (!a.is_object()) throw bad(where, i, "an action is a JSON object");
        requireNumber(a, "at", where, i);
        requireString(a, "do", where, i);
        const std::string kind = a["do"].get<std::string>();
        const ActionKind* handler = findKind(kind);
        if (!handler) throw bad(where, i, "unknown kind \"" + kind + "\"");
        const double at = a["at"].get<double>();
        // Written as a negation so that a NaN would be refused too.
        if (!(at >= 0)) throw bad(where, i, "\"at\" must be 0 or more seconds");
        // Equal times are allowed and keep the file's order. apply depends on the sorting, as it
        // looks at the next action alone and stops at the first that is not due.
        if (at < last) throw bad(where, i, "actions must be in order of \"at\"");
        last = at;
        if (handler->check) handler->check(a, kind, where, i);
        s.actions_.push_back(ScenarioAction{at, kind, a});
    }
    return s;
}

void Scenario::apply(Game& game) {
    World& world = game.world();
    // Keys pressed by the last call are let go before new actions run, so that the same key can be
    // pressed again in this frame.
    for (const std::string& key : releaseNextFrame_) game.input().keyUp(key);
    releaseNextFrame_.clear();
    while (next_ < actions_.size() && !quit_) {
        const ScenarioAction& a = actions_[next_];
        // The tolerance lets an action at 0.1 s run in the frame whose summed time falls a
        // rounding error short of 0.1.
        if (a.at > world.clock().unscaledTime + 1e-9) break;
        std::string why;
        if (!run(game, a, next_, why)) {
            // Kept for pendingError; the waiting itself has no time limit here.
            waitingFor_ = why;
            break;
        }
        world.trace().record("action", Json{{"index", next_}, {"do", a.kind}});
        // Cleared on success, so that a target that came late leaves no error behind.
        waitingFor_.clear();
        ++next_;
    }
}

// Reports an action that was due and could not run. Actions whose time has not come, or that
// follow a quit, are no error, because waitingFor_ is empty then.
std::optional<std::string> Scenario::pendingError() const {
    if (next_ >= actions_.size() || waitingFor_.empty()) return std::nullopt;
    return "action " + std::to_string(next_) + " (" + describeAction(actions_[next_]) + "): " + waitingFor_;
}

bool Scenario::run(Game& game, const ScenarioAction& action, size_t, std::string& why) {
    const ActionKind* handler = findKind(action.kind);
    // parse refuses unknown kinds, so an action that it has built does not end here.
    if (!handler) {
        why = "unknown kind";
        return false;
    }
    ActionContext context{game, game.world(), action.spec, action.kind, why, releaseNextFrame_, quit_};
    return handler->run(context);
}

}  // namespace sc
