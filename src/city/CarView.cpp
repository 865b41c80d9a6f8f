#include "city/CarView.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/system/System.h"

#include <algorithm>

namespace {

// The camera's position when a drag has brought it closest, local to the pivot, m.
const sc::Vec3 kNearPosition{-0.35f, 2.16f, -4.77f};

// A window position (pixels, y down) as screen pixels with y up.
sc::Vec2 screenPoint(const sc::Input& in, sc::Vec2 window) { return {window.x, in.screenSize().y - window.y}; }

}  // namespace

void CarView::OnEnable() {
    camTrans = transform().childCount() > 0 ? &transform().child(0) : nullptr;
    isPhone = world().system().deviceType() == sc::DeviceType::Handheld;
    isFirst = true;
}

void CarView::Update() {
    const sc::Input& in = world().input();
    if (isPhone) {
        // The first touch: the pointer while its finger is down, else the earliest other finger.
        const bool touching = in.pointerHeld() || !in.touches().empty();
        if (!touching) {
            release(0.08f);
        } else {
            const sc::Vec2 p = screenPoint(in, in.pointerHeld() ? in.pointerPosition() : in.touches().front().position);
            if (isFirst) {
                isFirst = false;
                startPos = {p.x, p.y, 0};
                return;  // the first frame of a drag only takes the pointer
            }
            drag(p, 0.09f, 0.25f);
        }
    } else if (in.pointerHeld()) {
        const sc::Vec2 p = screenPoint(in, in.pointerPosition());
        if (isFirst) {
            isFirst = false;
            startPos = {p.x, p.y, 0};
            return;
        }
        drag(p, 0.1f, 0.3f);
    } else {
        release(0.2f);
    }
    transform().setRotation(sc::math::euler({zRot + 5, yRot - 65, -3}));
}

void CarView::drag(sc::Vec2 p, float pitchPerPixel, float yawPerPixel) {
    zRot = std::clamp(zRot + (p.y - startPos.y) * pitchPerPixel, kMinPitch, kMaxPitch);
    yRot = yRot + (p.x - startPos.x) * yawPerPixel;
    startPos = {p.x, p.y, 0};
    ScaleUp();
}

void CarView::release(float k) {
    isFirst = true;
    zRot = zRot + (0 - zRot) * k;
    yRot = yRot + (0 - yRot) * k;
    ScaleDown();
}

void CarView::ScaleUp() {
    if (camTrans) camTrans->setLocalPosition(sc::math::lerp(camTrans->localPosition(), kNearPosition, kEase));
}

void CarView::ScaleDown() {
    if (camTrans) camTrans->setLocalPosition(sc::math::lerp(camTrans->localPosition(), basePosition, kEase));
}

void CarView::bind(sc::TypeBinder<CarView>& b) {
    b.field("basePosition", &CarView::basePosition)
        .field("isPhone", &CarView::isPhone)
        .field("isFirst", &CarView::isFirst)
        .field("zRot", &CarView::zRot)
        .field("yRot", &CarView::yRot)
        .field("startPos", &CarView::startPos)
        .field("camTrans", &CarView::camTrans);
}
