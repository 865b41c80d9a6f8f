#pragma once
// A camera rig that follows a target (by default the object tagged "Player") with critically
// damped smoothing, after all updates of each frame.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

namespace sc::render {
class Camera;
}

class CameraRig : public sc::Component {
public:
    sc::Ref<sc::Transform> target;           // what the rig follows; found by the "Player" tag when none
    sc::Ref<sc::render::Camera> mainCamera;  // the scene's main camera, found when created
    float smoothTime = 0.2f;                 // seconds

    void Awake() override;
    void LateUpdate() override;

    static void bind(sc::TypeBinder<CameraRig>& b);

private:
    sc::Vec3 _currentVelocity{0, 0, 0};  // m/s, the smoothing's running velocity
};
