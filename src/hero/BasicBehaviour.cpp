/*
 * Decides which behaviours drive the hero and feeds them their physics and late steps. Behaviours
 * subscribe, then claim control by code; inControl picks from the subscribed or the overriding
 * list, and both FixedUpdate and LateUpdate call what it returns. Three pieces of shared state
 * settle the choice: the current code, the overriding list and the temporary lock, which puts the
 * subscribed behaviour back in charge while others override. Update handles input, animator and
 * camera separately from that choice.
 */
#include "hero/BasicBehaviour.h"

#include "hero/ThirdPersonOrbitCamBasic.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"
#include "platform/ui/OnScreenControls.h"

#include <algorithm>

namespace {

// Vectors this close count as equal (squared distance, m²), as the engine's vector comparison.
constexpr float kSameVector = 1e-10f;

// The limit applies to the squared length, so vectors shorter than about 1e-5 count as zero
// without taking a square root.
bool isZero(const sc::Vec3& v) { return glm::length2(v) < kSameVector; }

}  // namespace

void BasicBehaviour::Awake() {
    // Anything subscribed or overriding before this point is dropped, so behaviours must subscribe
    // after this Awake has run.
    behaviours.clear();
    overridingBehaviours.clear();
    anim = getComponent<sc::anim::Animator>();
    hFloat = sc::anim::Animator::stringToHash("H");
    vFloat = sc::anim::Animator::stringToHash("V");
    groundedBool = sc::anim::Animator::stringToHash("Grounded");
    if (!playerCamera)
        if (sc::render::Camera* main = sc::render::Camera::main(world())) playerCamera = &main->transform();
    // Looked up only after the main camera fallback above, so a hero without a scene camera of its
    // own still finds the orbit script.
    camScript = playerCamera ? playerCamera->gameObject().getComponent<ThirdPersonOrbitCamBasic>() : nullptr;
    if (!joystick) joystick = world().findObjectOfType<sc::ui::FloatingJoystick>();
    rBody = getComponent<sc::physics::Rigidbody>();
    if (sc::physics::Collider* collider = getComponent<sc::physics::Collider>()) colExtents = collider->bounds().extents;

    // The hero cannot move without these; say which is missing once instead of failing later.
    std::string missing;
    if (!anim) missing += " an Animator,";
    if (!rBody) missing += " a Rigidbody,";
    if (!getComponent<sc::physics::Collider>()) missing += " a collider,";
    if (!camScript) missing += " an orbit camera (ThirdPersonOrbitCamBasic on playerCamera or the main camera),";
    if (!joystick) missing += " a joystick,";
    if (!missing.empty()) {
        // Each entry ends in a comma, so removing the last character closes the list: " a
        // Rigidbody, a joystick," loses its final comma.
        missing.pop_back();
        world().log().error("hero " + gameObject().path() + ": the behaviour manager has no" + missing);
    }
}

void BasicBehaviour::Update() {
    h = joystick ? joystick->horizontal() : 0.0f;
    v = joystick ? joystick->vertical() : 0.0f;
    if (anim) {
        anim->setFloat(hFloat, h, 0.1f, deltaTime());
        anim->setFloat(vFloat, v, 0.1f, deltaTime());
    }
    if (camScript) {
        if (IsSprinting()) {
            // The flag remembers that the sprint view was set, so ResetFOV is called once when
            // sprinting ends and not in every frame without a sprint.
            changedFOV = true;
            camScript->SetFOV(sprintFOV);
        } else if (changedFOV) {
            camScript->ResetFOV();
            changedFOV = false;
        }
    }
    if (anim) anim->setBool(groundedBool, IsGrounded());
}

// A positive lock code selects the subscribed list even while others override. For example, with
// current code 5 and one overriding behaviour, that one is returned; once code 5 takes the lock,
// the subscribed behaviour with code 5 is returned instead.
std::vector<GenericBehaviour*> BasicBehaviour::inControl(bool& ran) const {
    std::vector<GenericBehaviour*> out;
    ran = false;
    if (behaviourLocked > 0 || overridingBehaviours.empty()) {
        for (const sc::Ref<GenericBehaviour>& ref : behaviours) {
            GenericBehaviour* b = ref.get();
            if (b && b->isActiveAndEnabled() && currentBehaviour == b->GetBehaviourCode()) {
                out.push_back(b);
                ran = true;
            }
        }
    } else {
        // Overriding behaviours are taken as listed, with no test of their code or enabled state;
        // only references that have gone null are left out. `ran` stays false here.
        for (const sc::Ref<GenericBehaviour>& ref : overridingBehaviours)
            if (GenericBehaviour* b = ref.get()) out.push_back(b);
    }
    return out;
}

void BasicBehaviour::FixedUpdate() {
    bool ran = false;
    // Held as references: a step may remove a behaviour (or its object) from under the next.
    std::vector<sc::Ref<GenericBehaviour>> picked;
    for (GenericBehaviour* b : inControl(ran)) picked.emplace_back(b);
    for (const sc::Ref<GenericBehaviour>& b : picked)
        if (b) b->LocalFixedUpdate();
    // `ran` is also false when overriding behaviours had the step, so the list must be tested too;
    // otherwise gravity and turning would interfere with them. With nobody in control, the hero
    // falls normally and keeps turning to his last direction.
    if (!ran && overridingBehaviours.empty()) {
        if (rBody) rBody->setUseGravity(true);
        Repositioning();
    }
}

void BasicBehaviour::LateUpdate() {
    bool ran = false;
    std::vector<sc::Ref<GenericBehaviour>> picked;
    // Asks again who is in control, so a change made since the last physics step already counts.
    // There is no fallback here, so `ran` goes unread.
    for (GenericBehaviour* b : inControl(ran)) picked.emplace_back(b);
    for (const sc::Ref<GenericBehaviour>& b : picked)
        if (b) b->LocalLateUpdate();
}

// Duplicates are not filtered: a behaviour subscribed twice would get each of its steps twice, so
// subscribe once.
void BasicBehaviour::SubscribeBehaviour(GenericBehaviour* behaviour) { behaviours.emplace_back(behaviour); }

// Takes control at once, whichever behaviour was current.
void BasicBehaviour::RegisterDefaultBehaviour(int behaviourCode) {
    defaultBehaviour = behaviourCode;
    currentBehaviour = behaviourCode;
}

// Only the default gives way. With default 10 in control, registering 20 makes 20 current;
// registering 30 is then ignored until 20 unregisters and control falls back to 10.
void BasicBehaviour::RegisterBehaviour(int behaviourCode) {
    if (currentBehaviour == defaultBehaviour) currentBehaviour = behaviourCode;
}

// A behaviour that is not current changes nothing here, so it cannot end another's turn.
void BasicBehaviour::UnregisterBehaviour(int behaviourCode) {
    if (currentBehaviour == behaviourCode) currentBehaviour = defaultBehaviour;
}

bool BasicBehaviour::IsOverriding(const GenericBehaviour* behaviour) const {
    return std::any_of(overridingBehaviours.begin(), overridingBehaviours.end(),
                       [behaviour](const sc::Ref<GenericBehaviour>& b) { return b.get() == behaviour; });
}

bool BasicBehaviour::OverrideWithBehaviour(GenericBehaviour* behaviour) {
    if (IsOverriding(behaviour)) return false;
    // Only the first override notifies the behaviour losing control; later ones join a list that
    // has already displaced it. The call comes before the newcomer is added, so IsOverriding() is
    // still false when OnOverride begins.
    if (overridingBehaviours.empty()) {
        for (const sc::Ref<GenericBehaviour>& ref : behaviours) {
            GenericBehaviour* b = ref.get();
            if (b && b->isActiveAndEnabled() && currentBehaviour == b->GetBehaviourCode()) {
                b->OnOverride();
                break;
            }
        }
    }
    overridingBehaviours.emplace_back(behaviour);
    return true;
}

// Returns false when the behaviour was not overriding. Once the last one leaves, the subscribed
// behaviour regains control at the next inControl call, without a callback.
bool BasicBehaviour::RevokeOverridingBehaviour(GenericBehaviour* behaviour) {
    auto it = std::find_if(overridingBehaviours.begin(), overridingBehaviours.end(),
                           [behaviour](const sc::Ref<GenericBehaviour>& b) { return b.get() == behaviour; });
    if (it == overridingBehaviours.end()) return false;
    overridingBehaviours.erase(it);
    return true;
}

// The first taker keeps the lock; a request made while it is held is dropped, not queued. Zero
// means unlocked, so a code of 0 cannot hold it.
void BasicBehaviour::LockTempBehaviour(int behaviourCode) {
    if (behaviourLocked == 0) behaviourLocked = behaviourCode;
}

// Only the holder's code releases the lock: if 7 holds it, unlocking with 9 has no effect.
void BasicBehaviour::UnlockTempBehaviour(int behaviourCode) {
    if (behaviourLocked == behaviourCode) behaviourLocked = 0;
}

bool BasicBehaviour::IsSprinting() const { return sprint && CanSprint(); }

// A single refusal from either list forbids sprinting, even from a behaviour that is not in
// control. With both lists empty, sprinting is allowed.
bool BasicBehaviour::CanSprint() const {
    for (const auto* list : {&behaviours, &overridingBehaviours})
        for (const sc::Ref<GenericBehaviour>& b : *list)
            if (b && !b->AllowSprint()) return false;
    return true;
}

void BasicBehaviour::Repositioning() {
    if (isZero(lastDirection) || !rBody) return;
    lastDirection.y = 0;  // the stored direction loses its vertical part for good
    const sc::Quat target = sc::math::lookRotation(lastDirection);
    // Each call covers a fixed share of the angle still left, so the turn eases out. At 0.06 and
    // 90 degrees off, the first step is 5.4 degrees and the next about 5.1.
    rBody->moveRotation(sc::math::slerp(rBody->rotation(), target, turnSmoothing));
}

bool BasicBehaviour::IsGrounded() const {
    const sc::physics::PhysicsWorld* physics = world().physics();
    if (!physics) return false;
    const float r = colExtents.x;
    // Starting two radii up keeps the sphere's underside one radius above the hero's origin, and
    // the cast then reaches 0.2 m below it. With r = 0.3 the centre starts at 0.6, travels 0.5,
    // and the underside goes from 0.3 to -0.2.
    const sc::Vec3 origin = transform().position() + sc::math::kUp * (2.0f * r);
    sc::physics::RaycastHit hit;
    return physics->sphereCast(origin, r, -sc::math::kUp, hit, r + 0.2f);
}

void BasicBehaviour::bind(sc::TypeBinder<BasicBehaviour>& b) {
    b.field("playerCamera", &BasicBehaviour::playerCamera)
        .field("turnSmoothing", &BasicBehaviour::turnSmoothing)
        .field("sprintFOV", &BasicBehaviour::sprintFOV)
        .field("sprintButton", &BasicBehaviour::sprintButton)
        .field("joystick", &BasicBehaviour::joystick)
        .field("h", &BasicBehaviour::h)
        .field("v", &BasicBehaviour::v)
        .field("currentBehaviour", &BasicBehaviour::currentBehaviour)
        .field("defaultBehaviour", &BasicBehaviour::defaultBehaviour)
        .field("behaviourLocked", &BasicBehaviour::behaviourLocked)
        .field("lastDirection", &BasicBehaviour::lastDirection)
        .field("anim", &BasicBehaviour::anim)
        .field("camScript", &BasicBehaviour::camScript)
        .field("sprint", &BasicBehaviour::sprint)
        .field("changedFOV", &BasicBehaviour::changedFOV)
        .field("hFloat", &BasicBehaviour::hFloat)
        .field("vFloat", &BasicBehaviour::vFloat)
        .field("behaviours", &BasicBehaviour::behaviours)
        .field("overridingBehaviours", &BasicBehaviour::overridingBehaviours)
        .field("rBody", &BasicBehaviour::rBody)
        .field("groundedBool", &BasicBehaviour::groundedBool)
        .field("colExtents", &BasicBehaviour::colExtents)
        .op("StartSprint", &BasicBehaviour::StartSprint)
        .op("StopSprint", &BasicBehaviour::StopSprint)
        .op("Repositioning", &BasicBehaviour::Repositioning)
        .op("RegisterDefaultBehaviour", &BasicBehaviour::RegisterDefaultBehaviour)
        .op("RegisterBehaviour", &BasicBehaviour::RegisterBehaviour)
        .op("UnregisterBehaviour", &BasicBehaviour::UnregisterBehaviour)
        .op("LockTempBehaviour", &BasicBehaviour::LockTempBehaviour)
        .op("UnlockTempBehaviour", &BasicBehaviour::UnlockTempBehaviour);
}
