#pragma once
// Where UI elements are on the screen and which one the pointer is on: pure maths over the
// retained components, shared by the pointer pass (UiInput) and the drawing (UiRenderer), and
// testable without a window.
//
// Scaling: each canvas covers the whole window; one reference pixel is
//   scale = min(windowWidth / referenceWidth, windowHeight / referenceHeight)
// window pixels, so the reference area (1280 × 720) always fits, and a window of another shape
// gives the canvas extra room on its longer axis (a 2400 × 1080 phone: 1600 × 720 reference
// pixels). Corner-anchored elements stay in their corners; centred ones stay centred.
//
// Safe area: elements whose UiRect asks for it are anchored inside safeRect(), the window less
// the platform's insets (notch, rounded corners, gesture bar) and never nearer an edge than
// kMinSafeMargin window pixels per kSafeMarginHeight of window height.
//
// Order: canvases draw by sortOrder (equal orders in scene order); inside a canvas, depth first,
// each object before its children and children in sibling order. Later is on top, for drawing
// and for touches: the topmost element that receives touches wins.

#include "platform/core/Math.h"
#include "platform/input/Input.h"

#include <vector>

namespace sc {

class World;
class GameObject;
class Component;

namespace ui {

class Canvas;
class UiRect;

// A rectangle in window pixels, y down: `min` is the top-left corner.
struct ScreenRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 size() const { return max - min; }
    Vec2 centre() const { return (min + max) * 0.5f; }
    // Half-open, so two rects that share an edge never both hold a point.
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
};

// Window pixels per reference pixel (see above). A degenerate reference size counts as 1280 × 720.
float canvasScale(Vec2 window, Vec2 reference);

// The HUD's least margin from every window edge: 24 pixels on a screen 1080 pixels high, in
// proportion on others (16 at 720), where a phone's gesture bar or rounded corners may lie even
// when the platform reports no insets.
constexpr float kMinSafeMargin = 24;
constexpr float kSafeMarginHeight = 1080;
// The part of a window of `window` pixels that the HUD keeps to: inside `insets` (window pixels,
// as the platform reports them) and the least margin on each side.
ScreenRect safeRect(Vec2 window, const EdgeInsets& insets);

// The element's rect inside its parent's (window pixels). The UiRect's anchors and pivot are
// fractions of the parent measured from its bottom-left corner; offset and size are reference
// pixels (+y up), turned into window pixels with `scale`. A negative size comes out empty.
ScreenRect layoutRect(const ScreenRect& parent, const UiRect& rect, float scale);

struct UiElement {
    GameObject* object = nullptr;  // valid until an object is created or destroyed
    const Canvas* canvas = nullptr;
    ScreenRect rect;
    float scale = 1;             // window pixels per reference pixel of its canvas
    bool raycastTarget = false;  // receives touches (see receivesTouches)
};

// Every object active in the hierarchy under the active, enabled canvases, in drawing order. A
// canvas inside another canvas's tree is its own root (laid out over the whole window). The safe
// area comes from the world's Input (its safeInsets, in the same pixels as `window`).
std::vector<UiElement> collectElements(const World& world, Vec2 window);

// The index of the topmost element that receives touches at `point` (window pixels), or -1.
int hitTest(const std::vector<UiElement>& elements, Vec2 point);

// Whether an element's own Image paints every pixel of the window opaquely: a full alpha,
// square-cornered, drawn untinted by transparency (no disabled button on it), over a rect that
// reaches every window edge. Nothing drawn before such an element shows, so a frame with one
// need not draw the 3D scene behind the UI.
bool coversWindow(const std::vector<UiElement>& elements, Vec2 window);

// Whether an object catches touches: its enabled Image's raycastTarget; else its enabled Text's;
// else true when it carries a Button, a FloatingJoystick or a TouchPad (their own rect).
bool receivesTouches(const GameObject& object);

// What handles a press on `object`: the nearest of it and its ancestors carrying an active,
// enabled Button, FloatingJoystick or TouchPad; null if none (the touch is still swallowed).
Component* pointerHandler(GameObject& object);

}  // namespace ui
}  // namespace sc
