#include "platform/ui/UiFocus.h"

#include "platform/core/Trace.h"
#include "platform/core/World.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sc::ui {

namespace {

// Candidates further than this many pixels back along the direction are not "that way".
constexpr float kMinAdvance = 1.0f;
// How much a gap across the direction counts against a candidate, per pixel of it, against one
// pixel along the direction; the centres' offset across breaks ties between overlapping ones.
constexpr float kGapWeight = 2.0f;
constexpr float kCentreOffsetWeight = 0.1f;
// Recently focused buttons remembered for when the focus loses its button.
constexpr size_t kRecentCount = 16;

struct DirectionKeys {
    FocusDirection direction;
    const char* keys[2];
};
constexpr DirectionKeys kDirectionKeys[] = {
    {FocusDirection::Up, {"pad_up", "up"}},
    {FocusDirection::Down, {"pad_down", "down"}},
    {FocusDirection::Left, {"pad_left", "left"}},
    {FocusDirection::Right, {"pad_right", "right"}},
};
constexpr const char* kAcceptKeys[] = {"pad_a", "return"};
constexpr const char* kCancelKeys[] = {"pad_b", "escape"};

template <size_t N>
const char* firstPressed(const Input& in, const char* const (&keys)[N]) {
    for (const char* k : keys)
        if (in.keyPressed(k)) return k;
    return nullptr;
}

// Whether a key that also drives the joystick is held (W A S D, arrows, d-pad): then the joystick
// carries that key, not the stick.
bool joystickKeyHeld(const Input& in) {
    for (const input::ControlBinding& b : input::controlBindings())
        if (b.key && *b.key && b.joystick != Vec2(0, 0) && in.key(b.key)) return true;
    return false;
}

std::vector<FocusCandidate> focusableOnly(const std::vector<FocusCandidate>& reachable) {
    std::vector<FocusCandidate> out;
    for (const FocusCandidate& c : reachable)
        if (c.button->focusable) out.push_back(c);
    return out;
}

}  // namespace

std::vector<FocusCandidate> focusCandidates(const std::vector<UiElement>& elements) {
    std::vector<FocusCandidate> out;
    std::vector<const Canvas*> canvases;
    for (const UiElement& e : elements) {
        if (!e.canvas || !e.canvas->gamepadNavigation) continue;
        Button* b = e.object->getComponent<Button>();
        if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
        if (!(e.rect.size().x > 0) || !(e.rect.size().y > 0)) continue;
        // Reachable: what a finger on its centre would press is this button.
        const int hit = hitTest(elements, e.rect.centre());
        if (hit < 0 || pointerHandler(*elements[size_t(hit)].object) != b) continue;
        out.push_back({b, e.rect});
        canvases.push_back(e.canvas);
    }
    // Elements come canvas by canvas in drawing order: the last candidate's canvas is on top.
    if (!out.empty()) {
        const Canvas* top = canvases.back();
        std::vector<FocusCandidate> onTop;
        for (size_t i = 0; i < out.size(); ++i)
            if (canvases[i] == top) onTop.push_back(out[i]);
        out = std::move(onTop);
    }
    return out;
}

int nearestInDirection(const std::vector<FocusCandidate>& candidates, const ScreenRect& from,
                       FocusDirection direction) {
    const Vec2 c = from.centre();
    const bool vertical = direction == FocusDirection::Up || direction == FocusDirection::Down;
    int best = -1;
    int bestRank = 3;
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ScreenRect& r = candidates[i].rect;
        const Vec2 d = r.centre() - c;   // window pixels, y down
        float along = 0, clearance = 0;  // clearance: from `from`'s leading edge to r's near edge
        switch (direction) {
            case FocusDirection::Up: along = -d.y, clearance = from.min.y - r.max.y; break;
            case FocusDirection::Down: along = d.y, clearance = r.min.y - from.max.y; break;
            case FocusDirection::Left: along = -d.x, clearance = from.min.x - r.max.x; break;
            case FocusDirection::Right: along = d.x, clearance = r.min.x - from.max.x; break;
        }
        if (along < kMinAdvance) continue;
        const float gap = vertical ? std::max({0.0f, r.min.x - from.max.x, from.min.x - r.max.x})
                                   : std::max({0.0f, r.min.y - from.max.y, from.min.y - r.max.y});
        // Best first: wholly beyond the edge and in line; wholly beyond; only its centre beyond
        // (a neighbour at about the same height is not "above").
        const int rank = clearance >= -kMinAdvance ? (gap == 0 ? 0 : 1) : 2;
        const float across = std::abs(vertical ? d.x : d.y);
        const float score = along + kGapWeight * gap + kCentreOffsetWeight * across;
        if (rank > bestRank || (rank == bestRank && score >= bestScore)) continue;
        best = int(i);
        bestRank = rank;
        bestScore = score;
    }
    return best;
}

UiFocus::UiFocus(World& world) : world_(world) {}

UiFocus::~UiFocus() {
    if (Button* b = highlighted_.get()) b->setFocused(false);
}

void UiFocus::update() {
    const Input& in = world_.input();
    const double now = world_.clock().unscaledTime;

    // The mouse or the touch screen in use hides the focus (it stays where it was for the next
    // pad use).
    const Vec2 pointer = in.pointerPosition();
    if (in.pointerPressed() || (lastPointer_ && *lastPointer_ != pointer)) shown_ = false;
    lastPointer_ = pointer;

    if (Button* b = held_.get(); b && !b->isActiveAndEnabled()) {
        b->release();  // hidden while held: no click
        held_ = nullptr;
    }

    const std::optional<FocusDirection> step = directionStep(in, now);
    const char* accept = firstPressed(in, kAcceptKeys);
    const char* cancel = firstPressed(in, kCancelKeys);
    const bool padUsed = step || accept || cancel;

    if (shown_ || padUsed) {
        const std::vector<FocusCandidate> reachable = focusCandidates(collectElements(world_, in.screenSize()));
        const std::vector<FocusCandidate> candidates = focusableOnly(reachable);
        const bool firstUse = !shown_;
        shown_ = true;
        keepValid(candidates);
        // The first press of the pad only shows where the focus is.
        if (step && !firstUse && focused_) {
            auto self = std::find_if(candidates.begin(), candidates.end(),
                                     [this](const FocusCandidate& c) { return c.button == focused_.get(); });
            if (self != candidates.end()) {
                const int next = nearestInDirection(candidates, self->rect, *step);
                if (next >= 0) focus(candidates[size_t(next)].button);
            }
        }
        if (accept && !firstUse && focused_ && !held_) beginPress(*focused_, accept, false);
        if (cancel && !held_) {
            for (auto it = reachable.rbegin(); it != reachable.rend(); ++it)
                if (it->button->cancel) {
                    beginPress(*it->button, cancel, true);
                    break;
                }
        }
    }
    if (held_ && in.keyReleased(heldKey_)) endPress();
    if (clicked_ && shown_) {
        // The click may have changed the panel: the focus follows before the frame is drawn.
        keepValid(focusableOnly(focusCandidates(collectElements(world_, in.screenSize()))));
    }
    clicked_ = false;
    showHighlight();
}

std::optional<FocusDirection> UiFocus::directionStep(const Input& in, double now) {
    for (const DirectionKeys& d : kDirectionKeys)
        for (const char* k : d.keys)
            if (in.keyPressed(k)) {
                repeating_ = d.direction;
                nextRepeat_ = now + kRepeatDelay;
                return d.direction;
            }
    std::optional<FocusDirection> held;
    for (const DirectionKeys& d : kDirectionKeys)
        for (const char* k : d.keys)
            if (!held && in.key(k)) held = d.direction;
    const std::optional<FocusDirection> stick = stickDirection(in);
    if (!held) held = stick;
    if (!held) {
        repeating_.reset();
        return std::nullopt;
    }
    if (held != repeating_) {  // a fresh push of the stick (keys were handled as presses)
        repeating_ = held;
        nextRepeat_ = now + kRepeatDelay;
        return held;
    }
    if (now + 1e-9 < nextRepeat_) return std::nullopt;
    nextRepeat_ += kRepeatInterval;
    if (nextRepeat_ <= now) nextRepeat_ = now + kRepeatInterval;  // after a long frame: one step, not a burst
    return held;
}

std::optional<FocusDirection> UiFocus::stickDirection(const Input& in) {
    Vec2 v{0, 0};
    // The joystick carries the left stick unless a key drives it or a finger holds the on-screen one.
    if (!in.onScreenJoystickHeld() && !joystickKeyHeld(in)) v = in.deviceJoystick();
    const bool horizontal = std::abs(v.x) >= std::abs(v.y);
    const float amount = horizontal ? std::abs(v.x) : std::abs(v.y);
    if (amount >= kStickPush) {
        stick_ = horizontal ? (v.x > 0 ? FocusDirection::Right : FocusDirection::Left)
                            : (v.y > 0 ? FocusDirection::Up : FocusDirection::Down);  // +y is up
    } else if (amount < kStickRelease) {
        stick_.reset();
    }
    return stick_;
}

void UiFocus::keepValid(const std::vector<FocusCandidate>& candidates) {
    auto reachable = [&candidates](const Button* b) {
        return b && std::any_of(candidates.begin(), candidates.end(),
                                [b](const FocusCandidate& c) { return c.button == b; });
    };
    if (reachable(focused_.get())) return;
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
        if (reachable(it->get())) {
            focus(it->get());
            return;
        }
    focus(candidates.empty() ? nullptr : candidates.front().button);
}

void UiFocus::focus(Button* button) {
    if (button == focused_.get()) return;
    focused_ = button;
    if (!button) return;
    recent_.erase(std::remove_if(recent_.begin(), recent_.end(),
                                 [button](const Ref<Button>& r) { return !r || r.get() == button; }),
                  recent_.end());
    recent_.emplace_back(button);
    if (recent_.size() > kRecentCount) recent_.erase(recent_.begin());
}

void UiFocus::beginPress(Button& button, const std::string& key, bool clickWhenUnfocused) {
    if (!button.press()) return;
    held_ = &button;
    heldKey_ = key;
    heldClicksUnfocused_ = clickWhenUnfocused;
    // Down and up within one frame (a scripted key): released and clicked at once.
    if (world_.input().keyReleased(key)) endPress();
}

void UiFocus::endPress() {
    Ref<Button> button = held_;
    held_ = nullptr;
    if (!button) return;
    // Like a pointer that slid off: the focus moved away while the key was held, so no click.
    const bool click = heldClicksUnfocused_ || button.get() == focused_.get();
    button->release();
    if (click && button && button->click()) clicked_ = true;
}

void UiFocus::showHighlight() {
    Button* want = shown_ ? focused_.get() : nullptr;
    if (want == highlighted_.get()) return;
    if (Button* old = highlighted_.get()) old->setFocused(false);
    if (want) want->setFocused(true);
    highlighted_ = want;
    world_.trace().record("focus", Json{{"object", want ? Json(want->gameObject().path()) : Json()}});
}

}  // namespace sc::ui
