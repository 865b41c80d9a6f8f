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

const std::vector<std::string> kKinds = {"click", "down", "up", "call", "joystick", "touchpad", "key",
                                         "pointer", "teleport", "probe", "aim", "quit", "background",
                                         "foreground"};

std::runtime_error bad(const std::string& where, size_t index, const std::string& what) {
    return std::runtime_error(where + ": action " + std::to_string(index) + ": " + what);
}

void requireNumber(const Json& a, const char* key, const std::string& where, size_t i) {
    if (!a.contains(key) || !a[key].is_number()) throw bad(where, i, std::string("needs a number \"") + key + "\"");
}
void requireString(const Json& a, const char* key, const std::string& where, size_t i) {
    if (!a.contains(key) || !a[key].is_string()) throw bad(where, i, std::string("needs a text \"") + key + "\"");
}

std::string describeAction(const ScenarioAction& a) {
    std::string out = a.kind;
    for (const char* key : {"button", "power", "op", "type", "tag", "key"})
        if (a.spec.contains(key) && a.spec[key].is_string()) out += " " + a.spec[key].get<std::string>();
    return out;
}

// The value of a loose JSON argument for an operation.
Value toValue(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer() || j.is_number_unsigned()) return j.get<int>();
    if (j.is_number_float()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    return std::monostate{};
}

Json vec(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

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
    while (text.size() <= kMaxFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw std::runtime_error(file.string() + ": cannot be read");
    if (text.size() > kMaxFileBytes) {
        throw std::runtime_error(file.string() + ": is larger than " + std::to_string(kMaxFileBytes >> 20) +
                                 " MiB, more than any scenario needs");
    }
    return parse(parseJsonText(text, file.string()), file.string());
}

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
        if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end())
            throw bad(where, i, "unknown kind \"" + kind + "\"");
        const double at = a["at"].get<double>();
        if (!(at >= 0)) throw bad(where, i, "\"at\" must be 0 or more seconds");
        if (at < last) throw bad(where, i, "actions must be in order of \"at\"");
        last = at;
        if (kind == "click" || kind == "down" || kind == "up") {
            int targets = 0;
            for (const char* key : {"button", "power", "op"})
                if (a.contains(key)) {
                    requireString(a, key, where, i);
                    ++targets;
                }
            if (targets != 1) throw bad(where, i, "a " + kind + " names one of \"button\", \"power\" or \"op\"");
        } else if (kind == "call") {
            requireString(a, "type", where, i);
            requireString(a, "op", where, i);
            if (a.contains("arg") && !(a["arg"].is_number() || a["arg"].is_boolean() || a["arg"].is_string()))
                throw bad(where, i, "\"arg\" must be a number, true/false or a text");
            if (a.contains("all") && !a["all"].is_boolean()) throw bad(where, i, "\"all\" must be true or false");
        } else if (kind == "joystick") {
            requireNumber(a, "h", where, i);
            requireNumber(a, "v", where, i);
        } else if (kind == "touchpad") {
            requireNumber(a, "x", where, i);
            requireNumber(a, "y", where, i);
        } else if (kind == "key") {
            requireString(a, "key", where, i);
        } else if (kind == "pointer") {
            requireNumber(a, "x", where, i);
            requireNumber(a, "y", where, i);
            requireString(a, "state", where, i);
            const std::string st = a["state"].get<std::string>();
            if (st != "down" && st != "up" && st != "move") throw bad(where, i, "\"state\" is down, up or move");
        } else if (kind == "teleport") {
            requireString(a, "tag", where, i);
            const bool ok = a.contains("to") && (a["to"].is_string() || (a["to"].is_array() && a["to"].size() == 3 &&
                                                                           a["to"][0].is_number() && a["to"][1].is_number() &&
                                                                           a["to"][2].is_number()));
            if (!ok) throw bad(where, i, "\"to\" is a tag or [x, y, z]");
            if (a.contains("offset") && !(a["offset"].is_array() && a["offset"].size() == 3 && a["offset"][0].is_number() &&
                                          a["offset"][1].is_number() && a["offset"][2].is_number()))
                throw bad(where, i, "\"offset\" is [x, y, z]");
        } else if (kind == "probe") {
            requireString(a, "tag", where, i);
        } else if (kind == "aim") {
            requireString(a, "tag", where, i);
            requireString(a, "target", where, i);
        }
        s.actions_.push_back(ScenarioAction{at, kind, a});
    }
    return s;
}

void Scenario::apply(Game& game) {
    World& world = game.world();
    for (const std::string& key : releaseNextFrame_) game.input().keyUp(key);
    releaseNextFrame_.clear();
    while (next_ < actions_.size() && !quit_) {
        const ScenarioAction& a = actions_[next_];
        if (a.at > world.clock().unscaledTime + 1e-9) break;
        std::string why;
        if (!run(game, a, next_, why)) {
            waitingFor_ = why;
            break;
        }
        world.trace().record("action", Json{{"index", next_}, {"do", a.kind}});
        waitingFor_.clear();
        ++next_;
    }
}

std::optional<std::string> Scenario::pendingError() const {
    if (next_ >= actions_.size() || waitingFor_.empty()) return std::nullopt;
    return "action " + std::to_string(next_) + " (" + describeAction(actions_[next_]) + "): " + waitingFor_;
}

bool Scenario::run(Game& game, const ScenarioAction& action, size_t, std::string& why) {
    World& world = game.world();
    const Json& a = action.spec;
    const std::string& kind = action.kind;

    if (kind == "click" || kind == "down" || kind == "up") {
        // The enabled buttons, in registration order (the order of a search of the scene).
        ui::Button* target = nullptr;
        if (a.contains("button") || a.contains("power")) {
            const bool byButton = a.contains("button"), power = a.contains("power");
            const EnumInfo* info = game.registry().enumeration(byButton ? typeid(buttons) : typeid(Powers));
            const std::string wanted = a[byButton ? "button" : "power"].get<std::string>();
            target = world.registered<ui::Button>().firstWhere([&](ui::Button& b) {
                const Allbuttons* ab = b.getComponent<Allbuttons>();
                if (!ab || ab->usePower != power) return false;
                const std::string* name = info ? info->nameOf(byButton ? int(ab->AllButtons) : int(ab->SelectYourPower)) : nullptr;
                return name && *name == wanted;
            });
        } else {
            const std::string op = a["op"].get<std::string>();
            target = world.registered<ui::Button>().firstWhere([&](ui::Button& b) {
                const EventList& list = kind == "click" ? b.onClick : kind == "down" ? b.onDown : b.onUp;
                return list.bindsOperation(op);
            });
        }
        if (!target) {
            why = "no active button found";
            return false;
        }
        if (kind == "click") target->click();
        else if (kind == "down") target->press();
        else target->release();
        return true;
    }
    if (kind == "call") {
        const TypeInfo* type = game.registry().type(a["type"].get<std::string>());
        if (!type || !type->isInstance) {
            why = "'" + a["type"].get<std::string>() + "' is not a component type";
            return false;
        }
        // With "all", every active component of the type at this moment; the list is taken
        // before the first call so that what the operation creates or removes does not change it.
        const bool all = a.value("all", false);
        std::vector<Component*> targets;
        for (Component* c : world.allComponents()) {
            if (!c->gameObject().activeInHierarchy() || !type->isInstance(*c)) continue;
            targets.push_back(c);
            if (!all) break;
        }
        if (targets.empty()) {
            why = "no active " + type->name;
            return false;
        }
        const std::string op = a["op"].get<std::string>();
        const Value arg = a.contains("arg") ? toValue(a["arg"]) : Value{};
        // Checked on the first target before any is called, so a wrong name or argument applies
        // to none rather than to some.
        const TypeInfo* actual = game.registry().typeOf(*targets.front());
        const OperationInfo* info = actual ? actual->operation(op) : nullptr;
        if (!info) {
            why = (actual ? actual->name : type->name) + " has no operation '" + op + "'";
            return false;
        }
        if (info->accepts && !info->accepts(arg, &why)) return false;
        for (Component* c : targets) {
            std::string error;
            if (!game.registry().callOperation(*c, op, arg, &error)) {
                why = error;
                return false;
            }
        }
        return true;
    }
    if (kind == "joystick") {
        game.input().setJoystick({a["h"].get<float>(), a["v"].get<float>()});
        return true;
    }
    if (kind == "touchpad") {
        game.input().setTouchpad({a["x"].get<float>(), a["y"].get<float>()});
        return true;
    }
    if (kind == "key") {
        const std::string key = a["key"].get<std::string>();
        game.input().keyDown(key);
        releaseNextFrame_.push_back(key);
        return true;
    }
    if (kind == "pointer") {
        const std::string st = a["state"].get<std::string>();
        game.input().pointerEvent({a["x"].get<float>(), a["y"].get<float>()},
                                  st == "down" ? PointerState::Down : st == "up" ? PointerState::Up : PointerState::Move);
        return true;
    }
    if (kind == "teleport" || kind == "probe") {
        GameObject* object = world.findWithTag(a["tag"].get<std::string>());
        if (!object) {
            why = "no active object tagged \"" + a["tag"].get<std::string>() + "\"";
            return false;
        }
        physics::Rigidbody* body = object->getComponent<physics::Rigidbody>();
        if (kind == "probe") {
            Json record{{"object", object->path()},
                        {"position", vec(object->transform().position())},
                        {"euler", vec(object->transform().eulerAngles())},
                        {"active", object->activeInHierarchy()}};
            if (body) record["velocity"] = vec(body->velocity());
            world.trace().record("probe", record);
            return true;
        }
        Vec3 to;
        if (a["to"].is_string()) {
            GameObject* dest = world.findWithTag(a["to"].get<std::string>());
            if (!dest) {
                why = "no active object tagged \"" + a["to"].get<std::string>() + "\" to go to";
                return false;
            }
            to = dest->transform().position();
        } else {
            to = {a["to"][0].get<float>(), a["to"][1].get<float>(), a["to"][2].get<float>()};
        }
        if (a.contains("offset")) to += Vec3{a["offset"][0].get<float>(), a["offset"][1].get<float>(), a["offset"][2].get<float>()};
        // A body moves with its object at once and keeps its velocity.
        if (body) body->setPosition(to);
        else object->transform().setPosition(to);
        return true;
    }
    if (kind == "aim") {
        // The bot's aim: the object (the hero) and its orbit camera turn towards the nearest active
        // object with the other tag, at the middle of its collider, so that the view's centre (what
        // the powers and weapons aim at) lies on it.
        GameObject* self = world.findWithTag(a["tag"].get<std::string>());
        if (!self) {
            why = "no active object tagged \"" + a["tag"].get<std::string>() + "\"";
            return false;
        }
        const Vec3 from = self->transform().position();
        GameObject* nearest = nullptr;
        for (GameObject* o : world.findAllWithTag(a["target"].get<std::string>()))
            if (!nearest || glm::distance(o->transform().position(), from) < glm::distance(nearest->transform().position(), from))
                nearest = o;
        if (!nearest) {
            why = "no active object tagged \"" + a["target"].get<std::string>() + "\" to aim at";
            return false;
        }
        Vec3 point = nearest->transform().position();
        if (const physics::Collider* c = nearest->getComponent<physics::Collider>()) point = c->bounds().center;
        ThirdPersonOrbitCamBasic* cam = world.findObjectOfType<ThirdPersonOrbitCamBasic>();
        Vec3 eye = from + Vec3{0, 1.7f, 0};
        if (cam) eye = cam->transform().position();
        const Vec3 d = point - eye;
        const float heading = glm::degrees(std::atan2(d.x, d.z));
        const float pitch = glm::degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
        const Quat facing = math::euler({0, heading, 0});
        if (physics::Rigidbody* body = self->getComponent<physics::Rigidbody>()) body->setRotation(facing);
        else self->transform().setRotation(facing);
        if (cam) {
            cam->angleH = heading;
            cam->angleV = pitch;
        }
        return true;
    }
    if (kind == "quit") {
        quit_ = true;
        return true;
    }
    if (kind == "background" || kind == "foreground") {
        if (kind == "background") game.lifecycle().enterBackground();
        else game.lifecycle().enterForeground();
        return true;
    }
    why = "unknown kind";
    return false;
}

}  // namespace sc
