#include "platform/anim/AimIK.h"
#include "platform/anim/ClipPose.h"

#include "platform/anim/HumanoidPose.h"
#include "platform/data/Registry.h"
#include "platform/model/ModelInstance.h"

#include <algorithm>
#include <cmath>

namespace sc::anim {

namespace {

// Takes the joint back to its unturned rotation when nothing else has written it since the
// last turn (a pose rewrites its joints every frame; a model without one does not).
void takeBase(Transform& t, bool& written, Quat& base, const Quat& left) {
    if (written && t.localRotation() == left) t.setLocalRotation(base);
    base = t.localRotation();
    written = false;
}

}  // namespace

Vec3 AimIK::aimPoint() const { return targetTransform ? targetTransform->position() : target; }

bool AimIK::drivenByPose() const {
    const auto* pose = getComponent<HumanoidPose>();
    const auto* clips = getComponent<ClipPose>();
    return (pose && pose->enabled()) || (clips && clips->enabled());
}

void AimIK::OnDisable() {
    // Without a pose to run the ease-out, the joints go back now.
    if (!drivenByPose()) {
        restore();
        weight = 0;
    }
}

void AimIK::LateUpdate() {
    if (!drivenByPose()) solve(deltaTime());
}

void AimIK::restore() {
    if (Transform* s = spine.get(); s && spineJoint_.written && s->localRotation() == spineJoint_.turned)
        s->setLocalRotation(spineJoint_.base);
    if (Transform* h = head.get(); h && headJoint_.written && h->localRotation() == headJoint_.turned)
        h->setLocalRotation(headJoint_.base);
    spineJoint_.written = headJoint_.written = false;
}

void AimIK::findBones() {
    if (bonesSought_) return;
    bonesSought_ = true;
    if ((head || headBone.empty()) && (spine || spineBone.empty())) return;
    const auto* instance = getComponentInChildren<model::ModelInstance>();
    if (!instance || !instance->built()) {
        bonesSought_ = false;  // the model wakes later: ask again next time
        return;
    }
    if (!head && !headBone.empty()) head = instance->findNode(headBone);
    if (!spine && !spineBone.empty()) spine = instance->findNode(spineBone);
}

void AimIK::solve(float dt) {
    findBones();
    const float goal = isActiveAndEnabled() ? 1.0f : 0.0f;
    if (dt > 0) weight = math::moveTowards(std::clamp(weight, 0.0f, 1.0f), goal, dt / std::max(1e-4f, easeTime));
    Transform* h = head.get();
    Transform* s = spine.get();
    if (s) takeBase(*s, spineJoint_.written, spineJoint_.base, spineJoint_.turned);
    if (h) takeBase(*h, headJoint_.written, headJoint_.base, headJoint_.turned);
    if (!h || weight <= 0) return;

    const Vec3 forward = h->forward();
    const Vec3 to = aimPoint() - h->position();
    if (glm::length2(to) < 1e-6f) return;
    const Vec3 dir = glm::normalize(to);
    const float cosAngle = std::clamp(glm::dot(forward, dir), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);  // radians
    Vec3 axis = glm::cross(forward, dir);
    if (glm::length2(axis) < 1e-10f) {
        if (cosAngle > 0) return;  // already looking at it
        axis = h->up();            // straight behind: turn about the head's up
    }
    axis = glm::normalize(axis);
    const float turn = std::min(angle, glm::radians(std::max(0.0f, clampWeight))) * weight;
    const float share = s ? std::clamp(spineShare, 0.0f, 1.0f) : 0.0f;
    if (s && share > 0) {
        s->setRotation(glm::angleAxis(turn * share, axis) * s->rotation());
        spineJoint_.turned = s->localRotation();
        spineJoint_.written = true;
    }
    // The spine's turn carried the head with it; the head turns the rest about the same axis.
    h->setRotation(glm::angleAxis(turn * (1 - share), axis) * h->rotation());
    headJoint_.turned = h->localRotation();
    headJoint_.written = true;
}

void AimIK::bind(TypeBinder<AimIK>& b) {
    b.field("head", &AimIK::head)
        .field("spine", &AimIK::spine)
        .field("headBone", &AimIK::headBone)
        .field("spineBone", &AimIK::spineBone)
        .field("target", &AimIK::target)
        .field("targetTransform", &AimIK::targetTransform)
        .field("weight", &AimIK::weight)
        .field("easeTime", &AimIK::easeTime)
        .field("clampWeight", &AimIK::clampWeight)
        .field("spineShare", &AimIK::spineShare);
}

}  // namespace sc::anim
