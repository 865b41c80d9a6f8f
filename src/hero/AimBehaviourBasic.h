#pragma once
// Aiming: it never replaces the current behaviour; it overrides it while the hero aims. The
// camera then sits over the right shoulder, the hero turns with the camera's heading, its head
// and spine turn towards the view (the aim IK component) and the overridden behaviour's physics
// step does not run (the hero neither walks nor jumps).

#include "hero/GenericBehaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <string>

namespace sc::anim {
class AimIK;
}

class AimBehaviourBasic : public GenericBehaviour {
public:
    std::string aimButton = "Aim";                // the named input; not read (buttons call AimOn / AimOff)
    std::string shoulderButton = "Aim Shoulder";  // the named input; not read
    std::string crosshair;                        // texture name; not drawn
    float aimTurnSmoothing = 0.15f;               // turning rate factor while aiming
    sc::Vec3 aimPivotOffset{0.5f, 1.2f, 0};       // camera pivot offset while aiming, metres
    sc::Vec3 aimCamOffset{0, 0.4f, -0.7f};        // camera offset while aiming, metres
    int aimBool = 0;                              // hash of "Aim"; not used afterwards
    bool aim = false;                             // the hero is aiming
    // The animator bool that follows `aim` (when the graph has it). "Aim" itself is set only once
    // the aim takes control, 0.1 s after aiming starts, and may be left set when aiming does not
    // start; the graph shows the aim pose on either, so that no shot leaves from another pose.
    static constexpr const char* kAimingBool = "Aiming";

    // How far ahead of the camera the head and spine look while aiming, metres.
    static constexpr float kLookDistance = 30;

    void Start() override;
    void LateUpdate() override;  // points the aim IK along the view while aiming
    void LocalFixedUpdate() override;
    void LocalLateUpdate() override;

    // The routines of the aim entry points: aiming starts after 0.05 s and takes control
    // 0.1 s later; it stops at once and gives control back 0.35 s later.
    sc::Routine ToggleAimOn();
    sc::Routine ToggleAimOff();
    // The same at once, without waits; bound to the aim button's press and release.
    void AimOn();
    void AimOff();
    // The rifle button's press and release: aiming starts and stops through the routines above,
    // unless the hammer is selected (the hammer is thrown without aiming).
    void ShootDown();
    void ShootUp();

    static void bind(sc::TypeBinder<AimBehaviourBasic>& b);

private:
    sc::anim::AimIK* aimIK() const;
    void startAiming();              // IK on, aim set, the right shoulder
    void stopAiming();               // aim cleared, IK off
    void showAiming(bool on) const;  // the animator's kAimingBool
    static bool hammerSelected();
    void Rotating();
};
