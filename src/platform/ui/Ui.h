#pragma once
// Retained user-interface components: a canvas (the UI root), rectangles anchored to the
// screen, texts, images and buttons. They live on scene objects like any component; the
// renderer draws them and the input layer clicks them, and so does the scenario runner.
//
// Layout is in reference pixels of the canvas (1280 × 720 by default), scaled with the window
// (UiLayout.h has the rules and the maths). ui::UiInput clicks them with the pointer each frame;
// ui::UiRenderer draws them with Dear ImGui over the 3D frame.

#include "platform/core/EventList.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"

#include <string>

namespace sc {

template <class T>
class TypeBinder;
class Registry;

namespace ui {

// The root of a UI tree. Objects under it report showing and hiding to the trace. The canvas
// covers the whole window whatever its own UiRect says.
class Canvas : public Component {
public:
    float referenceWidth = 1280;  // reference pixels
    float referenceHeight = 720;
    int sortOrder = 0;  // higher canvases draw on top
    // Whether a gamepad or the arrow keys move a focus between its buttons (UiFocus.h). Off for
    // canvases of controls held while playing (the hero's buttons, whose keys are their own).
    bool gamepadNavigation = true;

    void onAttached() override { gameObject().setUiRoot(true); }
    // Enabled canvases are listed for the layout (World::registered).
    void OnEnable() override;
    void OnDisable() override;
    static void bind(TypeBinder<Canvas>& b);
};

// Where a UI element sits: anchors and pivot in 0..1 of the parent rectangle, an offset of the
// pivot from the anchor point and a size, both in reference pixels. anchorMin != anchorMax
// stretches the element between the anchors (size then adds to the stretched size).
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0, 0};    // reference pixels, +y up
    Vec2 size{100, 100};  // reference pixels
    // > 0: the width is the laid-out height times this, whatever the anchors and size say (1 keeps
    // a square that scales with the screen's height at every aspect).
    float aspect = 0;
    // Anchored inside the window's safe area (UiLayout's safeRect: clear of notches, rounded
    // corners and the gesture bar) where its parent reaches into the unsafe margin; a full-screen
    // backdrop leaves it false and covers the whole window.
    bool safeArea = false;

    static void bind(TypeBinder<UiRect>& b);
};

enum class TextAlign : int { Left = 0,
                             Center = 1,
                             Right = 2 };

// A label drawn in DejaVu Sans inside its rect: wrapped at the rect's width, aligned
// horizontally by `align` and centred vertically.
class Text : public Component {
public:
    std::string text;
    float fontSize = 28;  // reference pixels
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    bool raycastTarget = false;  // labels let touches through unless asked to catch them

    // Sets the text; a change is written to the trace as a "text" record.
    void setText(std::string value);
    static void bind(TypeBinder<Text>& b);
};

// A rectangle, or a picture: `sprite` (a texture asset, assets/textures/<name>.png) drawn over
// the whole rect, multiplied by `color`. A picture keeps its pixels' own alpha and ignores
// cornerRadius.
class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    render::TextureRef sprite;  // none: a plain rectangle
    bool raycastTarget = true;  // receives touches (and blocks them from what lies below)
    float cornerRadius = 0;     // reference pixels
    // Share of a turn (0..1) drawn as a wedge of the circle round the rect's centre, clipped to
    // the rect: a cooldown's sweep. The wedge ends at 12 o'clock and its leading edge runs
    // clockwise as the share falls. 1 draws the whole image as usual; 0 draws nothing.
    float radialFill = 1;

    static void bind(TypeBinder<Image>& b);
};

// A button: a click (press and release on it) runs onClick; onDown and onUp run at the press
// and at the release, for held buttons. The pointer reaches it through a graphic that receives
// touches on its object or on a child (an Image, or a Text that asks for touches); a button with
// neither uses its own rect. Its Image is tinted while hovered, pressed or not interactable.
//
// A gamepad reaches it through the UI's focus (UiFocus.h): the focused button is drawn with a
// highlight, and the pad's A (or Return) presses and clicks it. A `cancel` button is the one the
// pad's B (or Escape) clicks: the back or close button of its panel. A button that is not
// `focusable` is never focused (one the pad works by a key of its own, such as a pause button
// beside the dialogs); as a `cancel` button B still clicks it.
class Button : public Component {
public:
    bool interactable = true;
    bool cancel = false;
    bool focusable = true;
    EventList onClick;
    EventList onDown;
    EventList onUp;

    bool pressed() const { return pressed_; }
    // Whether the gamepad focus is on it and shown (set by UiFocus).
    bool focused() const { return focused_; }
    void setFocused(bool focused) { focused_ = focused; }
    // The three return false (doing nothing) on a button that is not interactable or active.
    bool click();
    bool press();
    bool release();
    // Enabled buttons are listed for those who look for one (World::registered).
    void OnEnable() override;
    void OnDisable() override;
    static void bind(TypeBinder<Button>& b);

private:
    bool usable() const { return interactable && isActiveAndEnabled(); }
    bool pressed_ = false;
    bool focused_ = false;
};

void registerComponents(Registry& registry);

}  // namespace ui
}  // namespace sc
