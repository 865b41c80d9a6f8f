#pragma once
// The base of the hero's locomotion behaviours (walking, flying, aiming). Each behaviour is a
// component on the hero's root object beside the behaviour manager BasicBehaviour, which hands
// control to exactly one of them in every physics step (or to the ones overriding it) and calls
// their local steps. The base steps do nothing.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

class BasicBehaviour;

class GenericBehaviour : public sc::Component {
public:
    int speedFloat = 0;                        // hash of the animator float "Speed"
    sc::Ref<BasicBehaviour> behaviourManager;  // the manager on the same object
    int behaviourCode = 0;                     // hash of the behaviour's class: one value per class
    bool canSprint = true;                     // whether this behaviour allows sprinting

    // Finds the manager and computes the hashes; derived behaviours that add their own Awake
    // call this first.
    void Awake() override;

    // The behaviour's physics step, its step after all updates of the frame, and what it does
    // when another behaviour starts overriding it. All three do nothing here.
    virtual void LocalFixedUpdate() {}
    virtual void LocalLateUpdate() {}
    virtual void OnOverride() {}

    int GetBehaviourCode() const { return behaviourCode; }
    bool AllowSprint() const { return canSprint; }

    // The code of a behaviour class: a stable, positive hash of its type's name (never 0, which
    // means "no behaviour" to the manager's lock).
    static int classCode(const std::type_info& type);

    static void bind(sc::TypeBinder<GenericBehaviour>& b);

protected:
    // The rotating step that walking and flying share: while the hero moves and the direction is
    // not zero, turn the rigid body one smoothing step (the manager's turnSmoothing) towards
    // looking along `targetDirection`, and keep it as the manager's last direction.
    void turnTowards(const sc::Vec3& targetDirection);

    // The base's fields, for the bindings of the derived behaviours.
    template <class T>
    static void bindGeneric(sc::TypeBinder<T>& b) {
        // F given: the members are the base's, which deduction would not match to T.
        b.template field<int>("speedFloat", &T::speedFloat)
            .template field<sc::Ref<BasicBehaviour>>("behaviourManager", &T::behaviourManager)
            .template field<int>("behaviourCode", &T::behaviourCode)
            .template field<bool>("canSprint", &T::canSprint);
    }
};
