#include "platform/ui/UiInput.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

namespace sc::ui {

namespace {

// The handler under the pointer and its element's canvas scale, or null.
Component* handlerAt(const World& world, Vec2 point, float* scale = nullptr) {
    const std::vector<UiElement> elements = collectElements(world, world.input().screenSize());
    const int hit = hitTest(elements, point);
    if (hit < 0) return nullptr;
    if (scale) *scale = elements[size_t(hit)].scale;
    return pointerHandler(*elements[size_t(hit)].object);
}

}  // namespace

UiInput::UiInput(World& world) : world_(world), focus_(world) {
    world_.input().setPointerOverUiQuery([this] { return pointerOverUi(); });
}

UiInput::~UiInput() { world_.input().setPointerOverUiQuery(nullptr); }

bool UiInput::pointerOverUi() const {
    const Input& in = world_.input();
    return hitTest(collectElements(world_, in.screenSize()), in.pointerPosition()) >= 0;
}

void UiInput::update() {
    const Input& in = world_.input();
    // A control whose object went away (or was switched off) lets go of the pointer.
    if (Component* c = held_.get(); c && !c->isActiveAndEnabled()) {
        if (auto* j = dynamic_cast<ui::FloatingJoystick*>(c)) j->endTouch();
        if (auto* p = dynamic_cast<ui::TouchPad*>(c)) p->endDrag();
        if (auto* b = dynamic_cast<Button*>(c)) b->release();
        held_ = nullptr;
    }
    const bool pressed = in.pointerPressed(), released = in.pointerReleased(), held = in.pointerHeld();
    if (pressed && released && held) {  // up, then down again, within the frame
        release();
        press();
    } else {
        if (pressed) press();
        if (released) release();  // a tap within one frame: down, then up
    }
    if (held && !pressed) drag();
    // Touch pads nobody drags carry the devices' drag (or 0) for this frame.
    world_.registered<ui::TouchPad>().forEach([this](ui::TouchPad& pad) {
        if (&pad != held_.get()) pad.idle();
    });
    focus_.update();
}

void UiInput::press() {
    const Vec2 p = world_.input().pointerPosition();
    float scale = 1;
    Component* target = handlerAt(world_, p, &scale);
    if (!target) return;
    if (auto* button = dynamic_cast<Button*>(target)) {
        held_ = button;
        if (!button->press()) held_ = nullptr;  // not interactable: the press is swallowed
    } else if (auto* joystick = dynamic_cast<ui::FloatingJoystick*>(target)) {
        held_ = joystick;
        joystick->beginTouch(p, scale);
    } else if (auto* pad = dynamic_cast<ui::TouchPad*>(target)) {
        held_ = pad;
        pad->beginDrag(p);
    }
}

void UiInput::release() {
    Component* target = held_.get();
    held_ = nullptr;
    if (!target) return;
    if (auto* button = dynamic_cast<Button*>(target)) {
        // Whether it is a click is decided by where the pointer is before onUp runs.
        const bool onIt = handlerAt(world_, world_.input().pointerPosition()) == button;
        Ref<Button> alive = button;
        button->release();
        if (onIt && alive) alive->click();
    } else if (auto* joystick = dynamic_cast<ui::FloatingJoystick*>(target)) {
        joystick->endTouch();
    } else if (auto* pad = dynamic_cast<ui::TouchPad*>(target)) {
        pad->endDrag();
    }
}

void UiInput::drag() {
    const Vec2 p = world_.input().pointerPosition();
    if (auto* joystick = dynamic_cast<ui::FloatingJoystick*>(held_.get())) joystick->moveTouch(p);
    else if (auto* pad = dynamic_cast<ui::TouchPad*>(held_.get())) pad->moveDrag(p);
}

}  // namespace sc::ui
