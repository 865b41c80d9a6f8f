#pragma once
// The hero's behaviour manager (one per hero, on the root object). Every frame it reads the
// on-screen joystick, keeps the animator's movement parameters up to date, changes the camera's
// field of view while sprinting and tests whether the hero stands on the ground; in every physics
// step (and after all updates of the frame) it hands control to exactly one locomotion behaviour,
// the current one, unless others override it, and then to those instead.

#include "hero/GenericBehaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

class ThirdPersonOrbitCamBasic;
namespace sc {
template <class T>
class TypeBinder;
namespace anim {
class Animator;
}
namespace ui {
class FloatingJoystick;
}
namespace physics {
class Rigidbody;
}
}  // namespace sc

class BasicBehaviour : public sc::Component {
public:
    // ---- Scene values ----
    // The hero's camera (its ThirdPersonOrbitCamBasic). A hero template cannot name the scene's
    // camera, so when the scene leaves it unset the manager takes the main camera's.
    sc::Ref<sc::Transform> playerCamera;
    float turnSmoothing = 0.06f;          // interpolation factor per physics step when turning
    float sprintFOV = 100;                // camera field of view while sprinting, degrees
    std::string sprintButton = "Sprint";  // the named input; not read (buttons drive sprinting)
    // The movement joystick; when the scene leaves it unset, the scene's first one.
    sc::Ref<sc::ui::FloatingJoystick> joystick;

    // ---- State ----
    float h = 0, v = 0;               // this frame's joystick values, each in [-1, 1]
    int currentBehaviour = 0;         // behaviourCode of the behaviour in control
    int defaultBehaviour = 0;         // behaviourCode of the default behaviour
    int behaviourLocked = 0;          // behaviourCode holding the temporary lock; 0 when unlocked
    sc::Vec3 lastDirection{0, 0, 0};  // the last movement direction, kept to face it
    sc::Ref<sc::anim::Animator> anim;
    sc::Ref<ThirdPersonOrbitCamBasic> camScript;
    bool sprint = false;                                          // the sprint button is held
    bool changedFOV = false;                                      // the sprint field of view is in effect
    int hFloat = 0, vFloat = 0;                                   // hashes of the animator floats "H" and "V"
    std::vector<sc::Ref<GenericBehaviour>> behaviours;            // subscribed, in order
    std::vector<sc::Ref<GenericBehaviour>> overridingBehaviours;  // overriding now, in order
    sc::Ref<sc::physics::Rigidbody> rBody;
    int groundedBool = 0;          // hash of the animator bool "Grounded"
    sc::Vec3 colExtents{0, 0, 0};  // half-extents of the hero's collider bounds, metres, measured once

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // ---- Read-only views ----
    float GetH() const { return h; }
    float GetV() const { return v; }
    ThirdPersonOrbitCamBasic* GetCamScript() const { return camScript.get(); }
    sc::physics::Rigidbody* GetRigidBody() const { return rBody.get(); }
    sc::anim::Animator* GetAnim() const { return anim.get(); }
    int GetDefaultBehaviour() const { return defaultBehaviour; }

    // ---- For the behaviours and other parts of the game ----
    void SubscribeBehaviour(GenericBehaviour* behaviour);
    void RegisterDefaultBehaviour(int behaviourCode);
    void RegisterBehaviour(int behaviourCode);
    void UnregisterBehaviour(int behaviourCode);
    bool IsCurrentBehaviour(int behaviourCode) const { return currentBehaviour == behaviourCode; }
    bool OverrideWithBehaviour(GenericBehaviour* behaviour);
    bool RevokeOverridingBehaviour(GenericBehaviour* behaviour);
    bool IsOverriding() const { return !overridingBehaviours.empty(); }
    bool IsOverriding(const GenericBehaviour* behaviour) const;
    // Whether a lock is held by another behaviour than `behaviourCode` (0: whether any is held).
    bool GetTempLockStatus(int behaviourCode = 0) const {
        return behaviourLocked != 0 && behaviourLocked != behaviourCode;
    }
    void LockTempBehaviour(int behaviourCode);
    void UnlockTempBehaviour(int behaviourCode);

    // Bound to the sprint button's press and release.
    void StartSprint() { sprint = true; }
    void StopSprint() { sprint = false; }
    virtual bool IsSprinting() const;
    bool CanSprint() const;
    bool IsHorizontalMoving() const { return h != 0; }
    bool IsMoving() const { return h != 0 || v != 0; }
    sc::Vec3 GetLastDirection() const { return lastDirection; }
    void SetLastDirection(const sc::Vec3& direction) { lastDirection = direction; }
    // Turns the hero one smoothing step towards lastDirection about the vertical axis.
    void Repositioning();
    // The ground test: a sphere of the collider's half-width cast straight down from inside it.
    bool IsGrounded() const;

    static void bind(sc::TypeBinder<BasicBehaviour>& b);

private:
    // The subscribed behaviours in control (active, enabled, current), or the overriding ones.
    // `ran` tells whether a subscribed one was picked.
    std::vector<GenericBehaviour*> inControl(bool& ran) const;
};
