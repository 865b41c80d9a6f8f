/*
 * Lays out the UI by walking each canvas's tree from the root down, turning anchors, pivots and
 * reference pixels into window rectangles, and flattens the result into one list in drawing order.
 * Each child is placed inside the rectangle just worked out for its parent, so a parent must come
 * first. The hit test reads the list from its end, where the topmost element lies, and the handler
 * search then climbs from the object it found. Nothing is kept between calls.
 */
#include "platform/ui/UiLayout.h"

#include "platform/core/World.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace sc::ui {

float canvasScale(Vec2 window, Vec2 reference) {
    // Written as a negated comparison so that NaN also falls back to the default, which a plain
    // test for zero or less would let through.
    if (!(reference.x > 0) || !(reference.y > 0)) reference = {1280, 720};
    return std::max(0.0f, std::min(window.x / reference.x, window.y / reference.y));
}

ScreenRect safeRect(Vec2 window, const EdgeInsets& insets) {
    // A window 720 high gives 720 * 24 / 1080 = 16 pixels.
    const float least = std::max(0.0f, window.y) * (kMinSafeMargin / kSafeMarginHeight);
    auto margin = [least](float inset) { return std::isfinite(inset) ? std::max(least, inset) : least; };
    ScreenRect r{{margin(insets.left), margin(insets.top)},
                 {window.x - margin(insets.right), window.y - margin(insets.bottom)}};
    // Insets that leave nothing (a bad report) give an empty rect in the middle, never a reversed one.
    r.max = glm::max(r.max, r.min);
    if (r.min.x > window.x || r.min.y > window.y) r.min = r.max = window * 0.5f;
    return r;
}

ScreenRect layoutRect(const ScreenRect& parent, const UiRect& rect, float scale) {
    const Vec2 parentSize = parent.size();
    // Anchor corners in window pixels; y is measured up from the parent's bottom edge.
    const Vec2 lo{parent.min.x + rect.anchorMin.x * parentSize.x, parent.max.y - rect.anchorMin.y * parentSize.y};
    const Vec2 hi{parent.min.x + rect.anchorMax.x * parentSize.x, parent.max.y - rect.anchorMax.y * parentSize.y};
    // With anchors 0 and 1 across a parent 800 wide, a size of -40 at scale 1.5 gives 800 - 60 =
    // 740.
    Vec2 size = glm::max(Vec2(hi.x - lo.x, lo.y - hi.y) + rect.size * scale, Vec2(0));
    if (rect.aspect > 0) size.x = size.y * rect.aspect;
    // The pivot sits at the offset from the anchors' point at the pivot's fractions.
    const Vec2 pivotPoint{lo.x + (hi.x - lo.x) * rect.pivot.x + rect.offset.x * scale,
                          lo.y + (hi.y - lo.y) * rect.pivot.y - rect.offset.y * scale};
    // Pivot y counts up from the bottom while window y grows down, so the bottom edge is found
    // first. Anchors and pivot (1, 1), offset (-10, -10) and size (100, 50) in a 1280 by 720
    // parent at scale 1 span (1170, 10) to (1270, 60).
    ScreenRect out;
    out.min.x = pivotPoint.x - rect.pivot.x * size.x;
    out.max.x = out.min.x + size.x;
    out.max.y = pivotPoint.y + rect.pivot.y * size.y;
    out.min.y = out.max.y - size.y;
    return out;
}

namespace {

template <class T>
const T* enabledComponent(const GameObject& o) {
    const T* c = o.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// Rects that do not meet give an empty one, so no negative size reaches layoutRect.
ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    ScreenRect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
    r.max = glm::max(r.max, r.min);
    return r;
}

struct Pass {
    const Canvas* canvas;
    float scale;
    ScreenRect safe;
    std::vector<UiElement>* out;
};

// An object without a UiRect hands its parent's rect on unchanged, and a root keeps the whole
// window even if it carries a UiRect.
void collectTree(GameObject& object, const Pass& pass, const ScreenRect& parent, bool isRoot) {
    if (!object.activeInHierarchy()) return;
    if (!isRoot && object.getComponent<Canvas>()) return;  // drawn as a root of its own
    ScreenRect rect = parent;
    if (!isRoot)
        if (const UiRect* r = object.getComponent<UiRect>())
            rect = layoutRect(r->safeArea ? intersection(parent, pass.safe) : parent, *r, pass.scale);
    pass.out->push_back(UiElement{&object, pass.canvas, rect, pass.scale, receivesTouches(object)});
    Transform& t = object.transform();
    for (size_t i = 0; i < t.childCount(); ++i) collectTree(t.child(i).gameObject(), pass, rect, false);
}

}  // namespace

std::vector<UiElement> collectElements(const World& world, Vec2 window) {
    // The enabled canvases in registration order, then by sort order.
    std::vector<Canvas*> canvases = world.registered<Canvas>().members();
    // The sort must be stable, or canvases of equal order could swap places.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<UiElement> out;
    const ScreenRect screen{{0, 0}, window};
    const ScreenRect safe = safeRect(window, world.input().safeInsets());
    for (Canvas* c : canvases) {
        const Pass pass{c, canvasScale(window, {c->referenceWidth, c->referenceHeight}), safe, &out};
        collectTree(c->gameObject(), pass, screen, true);
    }
    return out;
}

int hitTest(const std::vector<UiElement>& elements, Vec2 point) {
    for (int i = int(elements.size()) - 1; i >= 0; --i)
        if (elements[size_t(i)].raycastTarget && elements[size_t(i)].rect.contains(point)) return i;
    return -1;
}

bool coversWindow(const std::vector<UiElement>& elements, Vec2 window) {
    for (const UiElement& e : elements) {
        const Image* image = enabledComponent<Image>(*e.object);
        // Negated comparisons make a NaN alpha or fill count as see-through, which errs towards
        // drawing the scene.
        if (!image || !(image->color.a >= 1) || image->cornerRadius > 0 || !(image->radialFill >= 1)) continue;
        if (image->sprite) continue;  // a picture may be see-through
        // A button that cannot be pressed is drawn at half alpha (UiRenderer).
        if (const Button* b = enabledComponent<Button>(*e.object); b && !b->interactable) continue;
        const ScreenRect& r = e.rect;
        if (r.min.x <= 0 && r.min.y <= 0 && r.max.x >= window.x && r.max.y >= window.y) return true;
    }
    return false;
}

// The first enabled graphic decides alone: a Button whose Image has raycastTarget off catches
// nothing itself.
bool receivesTouches(const GameObject& object) {
    if (const Image* image = enabledComponent<Image>(object)) return image->raycastTarget;
    if (const Text* text = enabledComponent<Text>(object)) return text->raycastTarget;
    return enabledComponent<Button>(object) || enabledComponent<ui::FloatingJoystick>(object) ||
           enabledComponent<ui::TouchPad>(object);
}

// On one object a Button wins over a joystick, and a joystick over a pad. A disabled handler is
// passed over and the climb goes on.
Component* pointerHandler(GameObject& object) {
    for (GameObject* o = &object; o;) {
        if (auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
        if (auto* j = o->getComponent<ui::FloatingJoystick>(); j && j->isActiveAndEnabled()) return j;
        if (auto* p = o->getComponent<ui::TouchPad>(); p && p->isActiveAndEnabled()) return p;
        if (o->getComponent<Canvas>()) break;  // a press never leaves its canvas
        Transform* parent = o->transform().parent();
        o = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace sc::ui
