#pragma once
// The gamepad's way through menus and panels (and the keyboard's, the same way): a focus that
// sits on one button of the top-most canvas and is drawn as a highlight on it.
//
//   D-pad, left stick, arrow keys  → the focus moves to the nearest button in that direction
//   pad A, Return                  → presses the focused button; letting go releases and clicks it
//                                    (onDown, onUp, onClick: the path of a mouse click)
//   pad B, Escape                  → the same on the top-most `cancel` button (the panel's back or
//                                    close button); nothing when there is none
//
// The buttons it goes to are those a finger could press now: active, enabled and interactable,
// on a canvas with gamepadNavigation, and on top at their own centre (not covered by a panel
// drawn above them); of those, only the top-most canvas's, and only the `focusable` ones. The focus shows at the first use of
// the pad or keys (that first press only shows it) and hides when the mouse moves or the pointer
// goes down. When its button goes away (a panel change) it moves to the button focused most
// recently that can be reached again, else to the first one in drawing order.
//
// A held direction repeats after kRepeatDelay, every kRepeatInterval (unscaled time, so a paused
// game's menus move too). Shown focus changes are written to the trace as "focus" records
// {"object": path, or null when hidden}.

#include "platform/core/Ref.h"
#include "platform/ui/UiLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace sc {

class World;
class Input;

namespace ui {

class Button;

enum class FocusDirection { Up,
                            Down,
                            Left,
                            Right };

struct FocusCandidate {
    Button* button = nullptr;
    ScreenRect rect;  // window pixels
};

// The buttons a finger could press now on the top-most canvas, in drawing order (see above;
// `focusable` is not looked at: B still clicks a cancel button that is not).
std::vector<FocusCandidate> focusCandidates(const std::vector<UiElement>& elements);

// The index of the candidate nearest to `from` in `direction`, or -1. Only candidates whose
// centre lies beyond `from`'s centre that way count, best first: those wholly beyond `from`'s
// edge and in line with it (overlapping it across the direction: the next button of a row or a
// column); those wholly beyond the edge; those only partly beyond. Within each, the score is the
// distance along plus twice the gap across, so a button slightly off to the side wins over a
// nearer one far off to the side.
int nearestInDirection(const std::vector<FocusCandidate>& candidates, const ScreenRect& from,
                       FocusDirection direction);

class UiFocus {
public:
    static constexpr double kRepeatDelay = 0.4;      // seconds a direction is held before it repeats
    static constexpr double kRepeatInterval = 0.15;  // seconds between repeats
    static constexpr float kStickPush = 0.5f;        // stick deflection that counts as a push
    static constexpr float kStickRelease = 0.3f;     // and below which it counts as let go

    explicit UiFocus(World& world);
    ~UiFocus();
    UiFocus(const UiFocus&) = delete;
    UiFocus& operator=(const UiFocus&) = delete;

    // Once per frame in the input phase, after the pointer pass (UiInput::update calls it).
    void update();

    // The button the focus is on, shown or not; null when none.
    Button* focused() const { return focused_.get(); }
    bool shown() const { return shown_; }

private:
    std::optional<FocusDirection> directionStep(const Input& in, double now);
    std::optional<FocusDirection> stickDirection(const Input& in);
    void keepValid(const std::vector<FocusCandidate>& candidates);
    void focus(Button* button);
    void beginPress(Button& button, const std::string& key, bool clickWhenUnfocused);
    void endPress();
    void showHighlight();

    World& world_;
    Ref<Button> focused_;
    bool shown_ = false;
    std::vector<Ref<Button>> recent_;  // buttons focused before, most recent last
    Ref<Button> highlighted_;          // the button drawn with the highlight
    // The button a pad button or key holds down, and which key.
    Ref<Button> held_;
    std::string heldKey_;
    bool heldClicksUnfocused_ = false;  // a cancel press clicks wherever the focus is
    bool clicked_ = false;              // a press of ours clicked in this update
    // Direction repeat.
    std::optional<FocusDirection> repeating_;
    double nextRepeat_ = 0;
    std::optional<FocusDirection> stick_;  // the stick's pushed direction
    // The pointer as last seen, to notice the mouse moving.
    std::optional<Vec2> lastPointer_;
};

}  // namespace ui
}  // namespace sc
