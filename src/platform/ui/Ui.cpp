/*
 * Implements the canvas, rectangle, text, image and button components and names their fields for
 * the type binder. Canvases and buttons are in the world's registered lists only while enabled.
 * Input code drives a button by calling press, then release, then click if the gesture still
 * counts; each step runs its own event list.
 */
#include "platform/ui/Ui.h"

#include "platform/core/Trace.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/ui/MapView.h"
#include "platform/ui/OnScreenControls.h"

namespace sc::ui {

void Canvas::OnEnable() { world().registered<Canvas>().add(*this); }
void Canvas::OnDisable() { world().registered<Canvas>().remove(*this); }

void Canvas::bind(TypeBinder<Canvas>& b) {
    b.field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("sortOrder", &Canvas::sortOrder)
        .field("gamepadNavigation", &Canvas::gamepadNavigation);
}

void UiRect::bind(TypeBinder<UiRect>& b) {
    b.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size)
        .field("aspect", &UiRect::aspect)
        .field("safeArea", &UiRect::safeArea);
}

void Text::setText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    // Reads text because value has been moved from. On an object outside a scene the text changes
    // without a record.
    if (gameObject().inScene()) world().trace().record("text", Json{{"object", gameObject().path()}, {"text", text}});
}

void Text::bind(TypeBinder<Text>& b) {
    b.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("raycastTarget", &Text::raycastTarget);
}

void Image::bind(TypeBinder<Image>& b) {
    b.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget)
        .field("cornerRadius", &Image::cornerRadius)
        .field("radialFill", &Image::radialFill);
}

bool Button::click() {
    // pressed_ is not consulted, so a click needs no press before it.
    if (!usable()) return false;
    onClick.invoke(world());
    return true;
}

bool Button::press() {
    if (!usable()) return false;
    // Set before the handlers run, so onDown already sees pressed() as true.
    pressed_ = true;
    onDown.invoke(world());
    return true;
}

bool Button::release() {
    if (!pressed_) return false;
    // Cleared before the active check, so a button hidden while held does not stay pressed; it
    // only misses onUp. interactable is not checked: if it turns false between press and release,
    // onUp still runs, but a click after it returns false.
    pressed_ = false;
    if (!isActiveAndEnabled()) return false;
    onUp.invoke(world());
    return true;
}

void Button::OnEnable() { world().registered<Button>().add(*this); }
void Button::OnDisable() { world().registered<Button>().remove(*this); }

void Button::bind(TypeBinder<Button>& b) {
    // pressed_ and focused_ are not bound, being state that input sets at run time.
    b.field("interactable", &Button::interactable)
        .field("cancel", &Button::cancel)
        .field("focusable", &Button::focusable)
        .field("onClick", &Button::onClick)
        .field("onDown", &Button::onDown)
        .field("onUp", &Button::onUp);
}

void registerComponents(Registry& registry) {
    registry.enumeration<TextAlign>("TextAlign", {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    registry.component<Canvas>("Canvas");
    registry.component<UiRect>("UiRect");
    registry.component<Text>("Text");
    registry.component<Image>("Image");
    registry.component<Button>("Button");
    // The on-screen controls are UI areas too; registering them here keeps one entry point.
    registerOnScreenControls(registry);
    registerMapView(registry);
}

}  // namespace sc::ui
