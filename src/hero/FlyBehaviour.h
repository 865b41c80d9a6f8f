#pragma once
// Flight, switched on and off by the fly button. While flying the hero has no gravity and is
// pushed along the camera's full view direction (so it climbs and dives with the camera's pitch),
// lying along its flight when moving and upright when hovering.

#include "hero/GenericBehaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

#include <string>

namespace sc::physics {
class CapsuleCollider;
}

class FlyBehaviour : public GenericBehaviour {
public:
    std::string flyButton = "Fly";              // the named input; not read (a button calls FlyNow)
    float flySpeed = 4.0f;                      // flight acceleration factor
    float sprintFactor = 2.0f;                  // acceleration multiplier while sprinting
    float flyMaxVerticalAngle = 60;             // the camera's upper pitch limit while flying, degrees
    // How far the camera rises above its line of sight while flying, metres (in the camera's own
    // frame): the view passes over the hero's back, so a steep climb shows his back and cape
    // below the aim point instead of his boot soles against the sky.
    float flyCameraLift = 0.9f;
    int flyBool = 0;                            // hash of the animator bool "Fly"
    bool fly = false;                           // the hero is flying
    sc::Ref<sc::physics::CapsuleCollider> col;  // the hero's capsule

    // The capsule's long axis: upright (Y) on foot and hovering, along the body (Z) in flight.
    static constexpr int kUpright = 1;
    static constexpr int kLying = 2;

    void Start() override;
    void Update() override;
    void LocalFixedUpdate() override;
    void OnOverride() override;

    // Bound to the fly button: toggles flight.
    void FlyNow();

    void FlyManagement(float horizontal, float vertical);
    sc::Vec3 Rotating(float horizontal, float vertical);

    static void bind(sc::TypeBinder<FlyBehaviour>& b);

private:
    void setCapsuleDirection(int direction);
};
