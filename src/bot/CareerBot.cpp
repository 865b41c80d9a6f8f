#include "bot/CareerBot.h"

#include "flow/MenuTypes.h"
#include "hero/Allbuttons.h"
#include "hero/Powers.h"
#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/Components.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sc::bot {

namespace {

// The bot's fingers beyond the pointer (which taps the buttons): one thumb on the joystick, one
// finger on the camera pad. Ids far from a touch screen's own.
constexpr int64_t kThumb = 9001;
constexpr int64_t kPadFinger = 9002;

constexpr double kTapGap = 0.3;          // unscaled s between two taps, as a quick thumb
constexpr double kCareerOverWait = 5.0;  // s with no countdown after a completion: career over
constexpr float kAimTolerance = 1.5f;    // degrees between the view's centre and the target

// Build indices of the game's scenes.
constexpr int kMenu = 0, kCutScene = 1, kTraining = 2, kGameplay = 3;

float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

float headingOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
float pitchOf(const Vec3& d) {
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return glm::degrees(std::atan2(d.y, flat));
}
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

bool shown(const GameObject* o) { return o && o->activeInHierarchy(); }

const std::string* textOf(const GameObject* o) {
    if (!shown(o)) return nullptr;
    const ui::Text* t = o->getComponent<ui::Text>();
    return t ? &t->text : nullptr;
}

// A gangster lying dead: its model plays the death.
bool fallen(const GameObject& enemy) {
    const anim::Animator* a = enemy.getComponentInChildren<anim::Animator>();
    return a && a->currentStateName() == "Death";
}

Vec3 middleOf(const GameObject& o) {
    if (const physics::Collider* c = o.getComponent<physics::Collider>()) return c->bounds().center;
    return o.transform().position() + Vec3(0, 1, 0);
}

}  // namespace

// What is on the screen this frame.
struct CareerBot::Seen {
    double now = 0;  // unscaled s
    float dt = 0;    // this frame's game time, s
    int scene = -1;
    std::vector<ui::UiElement> elements;
    GameObject* hero = nullptr;
    Vec3 heroAt{0};
    GameObject* camera = nullptr;
    Vec3 eye{0}, view{0, 0, 1};                // the camera's position and view direction
    ui::FloatingJoystick* joystick = nullptr;  // shown: the controls are up
    ui::TouchPad* pad = nullptr;
    GameObject* marker = nullptr;      // the mission's location marker on show
    std::vector<GameObject*> enemies;  // the gangsters on show, standing or fallen
    bool tapped = false;               // a tap this frame already

    ui::Button* button(World& w, auto&& pred) const {
        return w.registered<ui::Button>().firstWhere([&](ui::Button& b) { return pred(b); });
    }
    ui::Button* clickOp(World& w, std::string_view op) const {
        return button(w, [&](ui::Button& b) { return b.onClick.bindsOperation(op); });
    }
    ui::Button* downOp(World& w, std::string_view op) const {
        return button(w, [&](ui::Button& b) { return b.onDown.bindsOperation(op); });
    }
    ui::Button* menuButton(World& w, buttons which) const {
        return button(w, [&](ui::Button& b) {
            const Allbuttons* a = b.getComponent<Allbuttons>();
            return a && !a->usePower && a->AllButtons == which;
        });
    }
    ui::Button* powerButton(World& w, Powers which) const {
        return button(w, [&](ui::Button& b) {
            const Allbuttons* a = b.getComponent<Allbuttons>();
            return a && a->usePower && a->SelectYourPower == which;
        });
    }
    const ui::UiElement* element(const GameObject& o) const {
        for (const ui::UiElement& e : elements)
            if (e.object == &o) return &e;
        return nullptr;
    }
    // Whether a finger at `p` lands on `handler` (it is on top there).
    bool reaches(Vec2 p, const Component* handler) const {
        const int hit = ui::hitTest(elements, p);
        return hit >= 0 && ui::pointerHandler(*elements[size_t(hit)].object) == handler;
    }
    // A power button's dark sweep is down: the shared cooldown is over.
    static bool powerReady(const ui::Button* b) {
        if (!b) return false;
        const Transform* overlay = b->transform().find("Overlay");
        return !overlay || !overlay->gameObject().activeInHierarchy();
    }
};

CareerBot::CareerBot(World& world, BotOptions options)
    : world_(world), options_(options), rng_(options.seed * 0x9E3779B97F4A7C15ull + 1) {}

CareerBot::~CareerBot() = default;

std::string CareerBot::summaryLine() const {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: missions %d, time %.1f s, shots %d, deaths %d (gangsters %d, hero %d), taps %d, walked %.0f m, "
                  "pauses %d (resumed %d, restarts %d, home %d)",
                  won_ ? "career won" : "career not won", summary_.missions, summary_.seconds, summary_.shots,
                  summary_.kills + summary_.heroDeaths, summary_.kills, summary_.heroDeaths, summary_.taps,
                  summary_.metres, summary_.pauses, summary_.resumes, summary_.restarts, summary_.homes);
    return line;
}

void CareerBot::waitFor(const std::string& what, const std::string& detail) {
    waitingDetail_ = detail;
    if (what == waitingFor_) return;
    waitingFor_ = what;
    waitingSince_ = goalSince_ = world_.clock().unscaledTime;
}

void CareerBot::progress() { waitingSince_ = world_.clock().unscaledTime; }

// ---- Looking -----------------------------------------------------------------------------------

void CareerBot::look(Seen& s) {
    const Clock& clock = world_.clock();
    s.now = clock.unscaledTime;
    s.dt = float(clock.deltaTime);
    s.scene = world_.activeSceneIndex();
    s.elements = ui::collectElements(world_, world_.input().screenSize());
    // A glance round the scene a few times a second, as a player's: a search by tag walks the
    // whole scene, far dearer than anything else the bot does in a frame.
    if (s.now >= nextGlance_ || s.scene != scene_ || !camera_) {
        nextGlance_ = s.now + 0.25;
        hero_ = world_.findWithTag("Player");
        camera_ = world_.findWithTag("MainCamera");
        marker_ = world_.findWithTag("MissionReachLocation");
        enemies_.clear();
        for (GameObject* e : world_.findAllWithTag("Enemy")) enemies_.emplace_back(e);
    }
    s.hero = hero_ && hero_->activeInHierarchy() ? hero_.get() : nullptr;
    if (s.hero) s.heroAt = s.hero->transform().position();
    s.camera = camera_ && camera_->activeInHierarchy() ? camera_.get() : nullptr;
    s.marker = marker_ && marker_->activeInHierarchy() ? marker_.get() : nullptr;
    for (const Ref<GameObject>& e : enemies_)
        if (e && e->activeInHierarchy()) s.enemies.push_back(e.get());
    if (s.camera) {
        s.eye = s.camera->transform().position();
        s.view = s.camera->transform().rotation() * Vec3(0, 0, 1);
    }
    s.joystick = world_.findObjectOfType<ui::FloatingJoystick>();
    if (s.joystick && !s.joystick->isActiveAndEnabled()) s.joystick = nullptr;
    s.pad = world_.findObjectOfType<ui::TouchPad>();
    if (s.pad && !s.pad->isActiveAndEnabled()) s.pad = nullptr;
}

// ---- Touching ----------------------------------------------------------------------------------

bool CareerBot::tap(Seen& s, ui::Button* b) {
    if (!b || s.tapped || s.now < nextTap_ || !b->interactable) return false;
    const ui::UiElement* e = s.element(b->gameObject());
    if (!e) return false;
    const Vec2 at = e->rect.centre();
    if (!s.reaches(at, b)) return false;  // covered by a panel: a finger would not get there
    Input& in = world_.input();
    in.pointerEvent(at, PointerState::Down);
    in.pointerEvent(at, PointerState::Up);
    s.tapped = true;
    nextTap_ = s.now + kTapGap;
    ++summary_.taps;
    return true;
}

void CareerBot::thumb(Vec2 stick) {
    Input& in = world_.input();
    ui::FloatingJoystick* j = world_.findObjectOfType<ui::FloatingJoystick>();
    const bool usable = j && j->isActiveAndEnabled();
    if (glm::length(stick) < 1e-3f || !usable) {
        if (thumbDown_) in.fingerUp(kThumb, thumbHome_);
        thumbDown_ = false;
        return;
    }
    // The controls went away and came back: the joystick let go of the thumb; put it down again.
    if (thumbDown_ && !j->touched()) {
        in.fingerUp(kThumb, thumbHome_);
        thumbDown_ = false;
    }
    if (!thumbDown_) {
        in.fingerDown(kThumb, thumbHome_);
        thumbDown_ = true;
        if (!j->touched()) {  // something lies over the joystick's area: try again later
            in.fingerUp(kThumb, thumbHome_);
            thumbDown_ = false;
            return;
        }
    }
    const float r = j->radiusPixels();
    in.fingerMove(kThumb, thumbHome_ + Vec2(stick.x, -stick.y) * r);
}

void CareerBot::liftCameraFinger() {
    if (padDown_) world_.input().fingerUp(kPadFinger, padFinger_);
    padDown_ = false;
}

void CareerBot::liftAll() {
    thumb({0, 0});
    liftCameraFinger();
}

void CareerBot::lookAlong(Seen& s, float heading, float pitch) {
    if (!s.pad || !s.camera || !(s.dt > 0)) return;
    Input& in = world_.input();
    const float dh = wrapDegrees(heading - headingOf(s.view));
    const float dv = pitch - pitchOf(s.view);
    // One pixel of drag turns the orbit camera by 45 pad units × 6 degrees per screen width (at
    // sensitivity 1); the gain under 1 keeps the turn from overshooting at other sensitivities.
    const float width = in.screenSize().x;
    const float degreesPerPixel = 45.0f * 6.0f / width;
    const float maxPixels = 0.9f * width * 60.0f * s.dt / 45.0f;  // the pad's full speed
    Vec2 drag{dh / degreesPerPixel * 0.7f, dv / degreesPerPixel * 0.7f};
    drag = glm::clamp(drag, Vec2(-maxPixels), Vec2(maxPixels));
    if (std::abs(drag.x) < 0.02f && std::abs(drag.y) < 0.02f) return;

    const ui::UiElement* e = s.element(s.pad->gameObject());
    if (!e) return;
    if (padDown_ && !s.pad->dragging()) liftCameraFinger();
    const Vec2 next = padFinger_ + Vec2(drag.x, -drag.y);
    const bool leaves = next.x < e->rect.min.x + 4 || next.x > e->rect.max.x - 4 || next.y < e->rect.min.y + 4 ||
                        next.y > e->rect.max.y - 4;
    if (padDown_ && leaves) {
        liftCameraFinger();  // at the edge of the pad: lift and put the finger down again
        return;
    }
    if (!padDown_) {
        // A spot of the pad that no button covers, towards its middle.
        const Vec2 size = e->rect.size();
        for (Vec2 f : {Vec2(0.45f, 0.15f), Vec2(0.3f, 0.3f), Vec2(0.6f, 0.1f), Vec2(0.2f, 0.5f)}) {
            const Vec2 p = e->rect.min + size * f;
            if (s.reaches(p, s.pad)) {
                padHome_ = p;
                break;
            }
        }
        padFinger_ = padHome_;
        in.fingerDown(kPadFinger, padFinger_);
        padDown_ = s.pad->dragging();
        if (!padDown_) in.fingerUp(kPadFinger, padFinger_);
        return;
    }
    padFinger_ = next;
    in.fingerMove(kPadFinger, padFinger_);
}

void CareerBot::lookTowards(Seen& s, const Vec3& point, float pitchBias) {
    const Vec3 d = point - s.eye;
    lookAlong(s, headingOf(d), pitchOf(d) + pitchBias);
}

// ---- Moving ------------------------------------------------------------------------------------

void CareerBot::standStill() { thumb({0, 0}); }

void CareerBot::walkTo(Seen& s, const Vec3& point, float arrive) {
    if (!s.hero) return;
    const float distance = flatDistance(point, s.heroAt);
    if (distance < arrive) {
        standStill();
        return;
    }
    Vec3 d = point - s.heroAt;
    float heading = headingOf(d);
    if (s.now < detourUntil_) heading += detourTurn_;
    lookAlong(s, heading, -10);
    const float off = std::abs(wrapDegrees(heading - headingOf(s.view)));
    // Turn on the spot first, then run; slow down for a small target.
    const float push = off > 50 ? 0.0f : std::clamp(distance / 2.5f, 0.35f, 1.0f);
    thumb({0, push});

    // Stuck against something: jump, then go round it.
    if (s.now - lastCheckAt_ >= 1.0) {
        const float moved = flatDistance(s.heroAt, lastCheck_);
        if (push > 0.3f && moved < 0.5f && s.now - lastCheckAt_ < 2.0) {
            ++stuckCount_;
            if (stuckCount_ % 3 == 1) nextJump_ = 0;  // jump over it
            else {
                detourTurn_ = (stuckCount_ % 2 ? 70.0f : -70.0f);
                detourUntil_ = s.now + 1.2;
            }
        } else if (moved > 1.5f) {
            stuckCount_ = 0;
        }
        lastCheck_ = s.heroAt;
        lastCheckAt_ = s.now;
    }
    if (stuckCount_ > 0 && nextJump_ == 0 && !flying_) {
        if (tap(s, s.downOp(world_, "JumpButton"))) nextJump_ = s.now + 1.5;
    }
}

void CareerBot::flyTo(Seen& s, const Vec3& point) {
    if (!flying_) {
        if (s.now >= nextFlyPress_ && tap(s, s.downOp(world_, "FlyNow"))) {
            flying_ = true;
            nextFlyPress_ = s.now + 1.0;
        }
        return;
    }
    const Vec3 d = point - s.heroAt;
    if (s.heroAt.y < point.y - 1.0f) {
        // Below the goal: climb as steeply as the view goes (a wall in the way is climbed along).
        lookAlong(s, headingOf(d), 60);
        const float off = std::abs(wrapDegrees(headingOf(d) - headingOf(s.view)));
        thumb({0, off < 25 ? 1.0f : 0.0f});
        return;
    }
    lookAlong(s, headingOf(d), pitchOf(d));
    const float off = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(d), s.view), -1.0f, 1.0f)));
    thumb({0, off < 25 ? 1.0f : 0.0f});
}

// ---- The scenes --------------------------------------------------------------------------------

void CareerBot::menu(Seen& s) {
    standStill();
    // Main panel → characters → modes (career) → Play; the first that a finger can reach.
    if (ui::Button* play = s.menuButton(world_, buttons::Play); play && s.element(play->gameObject())) {
        if (!chosenCareer_) {
            if (tap(s, s.menuButton(world_, buttons::CareerMode))) chosenCareer_ = true;
            waitFor("the menu's CAREER button");
            return;
        }
        tap(s, play);
        waitFor("the menu's PLAY button, then the cut-scene");
        return;
    }
    if (tap(s, s.menuButton(world_, buttons::Next))) return;
    if (tap(s, s.menuButton(world_, buttons::Start))) return;
    waitFor("the main menu (its START button)");
}

void CareerBot::training(Seen& s) {
    const GameObject* heading = world_.findPath("TrainingUI/Taskinfo/Heading");
    const std::string* name = textOf(heading);
    const std::string task = name ? *name : "";
    if (task != task_) {
        task_ = task;
        taskSince_ = s.now;
        stuckCount_ = 0;
        detourUntil_ = 0;
        if (!task.empty()) progress();
    }
    if (task.empty()) {
        standStill();
        waitFor("a training task on the screen");
        return;
    }
    waitFor("the training task '" + task + "' to be done");
    // Flight ends where the flying task does, or when the exit-car task seats him in its car.
    if (flying_ && task == "Exit Car" &&
        s.button(world_, [&](ui::Button& b) { return b.onClick.bindsOperation("ExitCar") && s.element(b.gameObject()); }))
        flying_ = false;
    if (flying_ && task != "Fly") {
        standStill();
        if (s.now >= nextFlyPress_ && tap(s, s.downOp(world_, "FlyNow"))) {
            flying_ = false;
            nextFlyPress_ = s.now + 1.0;
        }
        return;
    }
    // The task's objects on show: the first shown group under TaskObjects.
    const GameObject* group = nullptr;
    if (const GameObject* root = world_.findPath("TaskObjects")) {
        const Transform& t = root->transform();
        for (size_t i = 0; i < t.childCount(); ++i)
            if (t.child(i).gameObject().activeInHierarchy()) {
                group = &t.child(i).gameObject();
                break;
            }
    }
    const Transform* ring = group ? group->transform().find("Ring") : nullptr;
    // Just after the task changes the screen fades: give it a moment.
    if (s.now - taskSince_ < 0.5) {
        standStill();
        return;
    }

    if (ui::Button* exit = s.clickOp(world_, "TaskCompleted"); exit && s.element(exit->gameObject())) {
        standStill();
        tap(s, exit);
        return;
    }
    if (task == "Exit Car") {
        // The task seats the hero in its car when he stands by it; getting out is the task. A
        // hero elsewhere walks to the car under the task's arrow and gets in first.
        const auto shown = [&](const char* op) {
            return s.button(world_, [&](ui::Button& b) {
                return b.onClick.bindsOperation(op) && s.element(b.gameObject()) != nullptr;
            });
        };
        if (ui::Button* exitCar = shown("ExitCar")) {
            flying_ = false;  // seated: the flight is over
            standStill();
            if (s.now >= nextExit_ && tap(s, exitCar)) nextExit_ = s.now + 1.0;
            return;
        }
        const Transform* arrow = group ? group->transform().find("Arrow") : nullptr;
        if (!arrow || !s.hero || flying_) return;
        if (flatDistance(arrow->position(), s.heroAt) > 2.5f) {
            walkTo(s, arrow->position(), 0.3f);
            return;
        }
        standStill();
        if (s.now >= nextExit_ && tap(s, shown("EnterCar"))) nextExit_ = s.now + 1.0;
        return;
    }
    if (task == "Fly" && ring) {
        flyTo(s, ring->position() + Vec3(0, 2.0f, 0));
        return;
    }
    if (task == "Jump" && ring && s.hero) {
        const Vec3 goal = ring->position();
        const float distance = flatDistance(goal, s.heroAt);
        const bool up = s.heroAt.y > goal.y - 0.4f;
        if (!up && distance < 3.0f) {
            // Too close to jump up: back off along the run-up and try again.
            walkTo(s, goal + glm::normalize(Vec3(s.heroAt.x - goal.x, 0, s.heroAt.z - goal.z) + Vec3(0, 0, -1e-3f)) * 7.0f, 0.5f);
            return;
        }
        walkTo(s, goal, 0.2f);
        if (!up && distance < 4.6f && s.now >= nextJump_ && tap(s, s.downOp(world_, "JumpButton"))) nextJump_ = s.now + 1.5;
        return;
    }
    if (task == "Super Kick" && ring && s.hero) {
        // The car standing in the ring.
        const Vec3 inRing = ring->position();
        const GameObject* car = nullptr;
        for (GameObject* o : world_.findAllWithTag("IaCar"))
            if (!car || flatDistance(o->transform().position(), inRing) < flatDistance(car->transform().position(), inRing))
                car = o;
        if (!car) return;
        const Vec3 at = car->transform().position();
        Vec3 away = s.heroAt - at;
        away.y = 0;
        if (glm::length(away) < 1e-3f) away = {0, 0, -1};
        // Right up against its side, facing it.
        const Vec3 spot = at + glm::normalize(away) * 1.2f;
        if (flatDistance(at, s.heroAt) > 1.9f) {
            walkTo(s, spot, 0.3f);
            return;
        }
        standStill();
        lookTowards(s, at + Vec3(0, 0.5f, 0));
        ui::Button* kick = s.powerButton(world_, Powers::Kick);
        if (s.now >= nextKick_ && Seen::powerReady(kick) && tap(s, kick)) nextKick_ = s.now + 3.5;
        return;
    }
    if (task == "Throw Lightning") {
        const GameObject* target = world_.findWithTag("TrainingTarget");
        if (!target) return;
        standStill();
        const Vec3 point = middleOf(*target);
        lookTowards(s, point);
        const float off = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(point - s.eye), s.view), -1.0f, 1.0f)));
        ui::Button* bolt = s.powerButton(world_, Powers::ThrowLightning);
        if (off < kAimTolerance && s.now >= nextAttack_ && Seen::powerReady(bolt) && tap(s, bolt)) {
            ++summary_.shots;
            nextAttack_ = s.now + 3.5;
        }
        return;
    }
    if (ring) {  // "Move", and any task that asks for a place
        walkTo(s, ring->position(), 0.3f);
        return;
    }
    standStill();
}

void CareerBot::fight(Seen& s, GameObject& enemy) {
    const Vec3 point = middleOf(enemy);
    const float distance = flatDistance(point, s.heroAt);
    waitFor("the gangsters to fall", "the nearest " + std::to_string(int(distance)) + " m away");
    if (distance > 26) {
        walkTo(s, point, 0);
        return;
    }
    standStill();
    lookTowards(s, point);
    const float off = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(point - s.eye), s.view), -1.0f, 1.0f)));

    // The hammer: throw it at him, call it back, and again.
    ui::Button* hammer = s.clickOp(world_, "HammerThrowandReturn");
    const Transform* statusAt = hammer ? hammer->transform().find("Status") : nullptr;
    const std::string* status = statusAt ? textOf(&statusAt->gameObject()) : nullptr;
    if (hammer && status) {
        if (*status == "THROW") {
            if (off < kAimTolerance && tap(s, hammer)) {
                ++summary_.shots;
                hammerThrownAt_ = s.now;
            }
        } else if (*status == "RECALL") {
            if (s.now - hammerThrownAt_ > 1.0) tap(s, hammer);
        } else if (*status != "RETURNING") {
            tap(s, hammer);  // in the other hand, or a toggle to flip
        }
    }
    // And lightning whenever the powers are ready.
    ui::Button* bolt = s.powerButton(world_, Powers::ThrowLightning);
    if (off < kAimTolerance && Seen::powerReady(bolt) && tap(s, bolt)) ++summary_.shots;
}

void CareerBot::gameplay(Seen& s) {
    GameObject* complete = world_.findPath("GameplayUI/MissionCompletePanel");
    GameObject* briefing = world_.findPath("GameplayUI/Startpanel");
    GameObject* timer = world_.findPath("GameplayUI/MissionTimer");
    // A completion (or a briefing) that no countdown follows: the career is over.
    const bool panelUp = shown(complete) || shown(briefing);
    if (shown(complete) != completePanelUp_) {
        completePanelUp_ = shown(complete);
        if (completePanelUp_) ++summary_.missions;
    }
    if (panelUp && !completeShown_) progress();
    if (!panelUp && completeShown_) {
        completeHidAt_ = s.now;
        timerSeenAfterComplete_ = false;
    }
    completeShown_ = panelUp;
    if (shown(timer)) timerSeenAfterComplete_ = true;
    if (completeHidAt_ >= 0 && !timerSeenAfterComplete_ && s.now - completeHidAt_ > kCareerOverWait &&
        world_.timeScale() > 0) {
        won_ = true;
        liftAll();
        return;
    }

    // Fallen gangsters, each counted once (those gone from the scene are forgotten).
    const std::vector<GameObject*>& enemies = s.enemies;
    std::erase_if(fallen_, [&](const GameObject* f) { return std::find(enemies.begin(), enemies.end(), f) == enemies.end(); });
    for (GameObject* e : enemies) {
        if (!fallen(*e)) continue;
        const bool counted = std::any_of(fallen_.begin(), fallen_.end(), [e](const GameObject* f) { return f == e; });
        if (!counted) {
            fallen_.push_back(e);
            ++summary_.kills;
            progress();
        }
    }

    if (options_.disrupt) {
        disrupt(s);
        if (s.tapped || paused_) return;
    }

    if (tap(s, s.clickOp(world_, "AnswerPhoneCall"))) return;
    if (ui::Button* go = s.clickOp(world_, "DialogContinuebtn"); go && s.element(go->gameObject())) {
        standStill();
        tap(s, go);
        waitFor("the dialog's CONTINUE button");
        return;
    }
    if (!s.joystick || !s.hero) {
        liftAll();
        if (shown(timer)) waitFor("the countdown to the next mission");
        else if (!waitingFor_.starts_with("the countdown")) waitFor("the hero's controls to come back");
        return;
    }
    // In the air after a flight: come down to the streets.
    if (flying_) {
        if (s.now >= nextFlyPress_ && tap(s, s.downOp(world_, "FlyNow"))) {
            flying_ = false;
            nextFlyPress_ = s.now + 1.0;
        }
    }

    // The nearest gangster still standing.
    GameObject* target = nullptr;
    for (GameObject* e : enemies) {
        if (fallen(*e)) continue;
        if (!target || flatDistance(e->transform().position(), s.heroAt) < flatDistance(target->transform().position(), s.heroAt))
            target = e;
    }
    if (target) {
        fight(s, *target);
        return;
    }
    // The mission's marker and the route line drawn to it.
    if (GameObject* marker = s.marker) {
        const render::LineRenderer* line = marker->getComponentInChildren<render::LineRenderer>();
        Vec3 next = marker->transform().position();
        if (line && line->positionCount() >= 2) {
            // The line runs from the marker to the hero: walk to the corner before the hero's end.
            const int n = line->positionCount();
            next = line->getPosition(n - 2);
            if (n >= 3 && flatDistance(next, s.heroAt) < 1.0f) next = line->getPosition(n - 3);
        }
        walkTo(s, next, 0);
        waitFor("the hero to reach the mission's marker",
                std::to_string(int(flatDistance(marker->transform().position(), s.heroAt))) + " m away");
        return;
    }
    standStill();
    if (fallen_.empty() || !waitingFor_.starts_with("the gangsters")) waitFor("the next mission's phone call");
}

void CareerBot::disrupt(Seen& s) {
    GameObject* panel = world_.findPath("GameplayUI/PausePanel");
    if (shown(panel)) {
        if (!paused_) {  // paused by a key or the pad: play on from it as from its own pause
            paused_ = true;
            pausedAt_ = s.now;
        }
        liftAll();
        if (s.now - pausedAt_ < 0.6) return;
        // Resume most of the time; now and then restart the mission or go back to the menu.
        rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
        const unsigned pick = unsigned(rng_ >> 33) % 10;
        const char* op = pick < 6 ? "Resume" : pick < 8 ? "Restart"
                                                        : "Home";
        if (tap(s, s.clickOp(world_, op))) {
            paused_ = false;
            if (pick < 6) ++summary_.resumes;
            else if (pick < 8) ++summary_.restarts;
            else ++summary_.homes;
        }
        waitFor("the pause panel's buttons");
        return;
    }
    paused_ = false;
    if (nextDisrupt_ == 0) {
        rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
        nextDisrupt_ = s.now + 5 + double(rng_ >> 11) * 0x1.0p-53 * 2 * options_.meanDisruptGap;
    }
    // Never in the last seconds of a career: the bot must see that no countdown follows.
    if (s.now < nextDisrupt_ || (completeHidAt_ >= 0 && !timerSeenAfterComplete_)) return;
    if (tap(s, s.clickOp(world_, "Pausebtn"))) {
        ++summary_.pauses;
        paused_ = true;
        pausedAt_ = s.now;
        nextDisrupt_ = 0;
    }
}

// ---- The frame ---------------------------------------------------------------------------------

void CareerBot::frame() {
    if (finished()) return;
    Seen s;
    look(s);
    if (started_ < 0) {
        started_ = s.now;
        waitingSince_ = s.now;
    }
    // A scene loaded again (a restart keeps its build index) is told by its camera: the old one
    // is gone. Either way, what the bot remembered of the scene goes with it.
    const bool reloaded = sceneMarked_ && !sceneMark_;
    if (s.scene != scene_ || reloaded) {
        sceneMarked_ = false;
        liftAll();
        scene_ = s.scene;
        flying_ = false;
        task_.clear();
        fallen_.clear();
        completeShown_ = completePanelUp_ = false;
        completeHidAt_ = -1;
        timerSeenAfterComplete_ = false;
        chosenCareer_ = false;
        paused_ = false;
        stuckCount_ = 0;
        lastHeroValid_ = false;
        progress();
    }
    if (!sceneMarked_ && s.camera) {
        sceneMark_ = s.camera;
        sceneMarked_ = true;
    }
    if (s.hero) {
        if (lastHeroValid_) {
            const float step = glm::distance(s.heroAt, lastHero_);
            if (step < 5) summary_.metres += step;  // a scene's own move of the hero is not walking
            if (std::floor(summary_.metres / 3) != std::floor((summary_.metres - step) / 3)) progress();
        }
        lastHero_ = s.heroAt;
        lastHeroValid_ = true;
    }

    switch (s.scene) {
        case kMenu: menu(s); break;
        case kCutScene:
            standStill();
            tap(s, s.clickOp(world_, "Skip"));
            waitFor("the cut-scene's SKIP button");
            break;
        case kTraining: training(s); break;
        case kGameplay: gameplay(s); break;
        default: waitFor("a scene of the career (this is scene " + std::to_string(s.scene) + ")"); break;
    }
    summary_.seconds = s.now - started_;
    // Walking keeps a wait alive (the hero is getting somewhere), but not for ever.
    const double idle = s.now - waitingSince_, total = s.now - goalSince_;
    if (!won_ && (idle > options_.giveUpAfter || total > 4 * options_.giveUpAfter)) {
        char why[96];
        std::snprintf(why, sizeof why, "gave up after %.0f s (%.0f s without progress) waiting for ", total, idle);
        failure_ = why + waitingFor_ + (waitingDetail_.empty() ? "" : " (" + waitingDetail_ + ")");
        liftAll();
    }
}

}  // namespace sc::bot
