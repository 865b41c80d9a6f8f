#include "hero/GenericBehaviour.h"

#include "hero/BasicBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"

#include <cstdint>
#include <string_view>
#include <typeinfo>

void GenericBehaviour::Awake() {
    behaviourManager = getComponent<BasicBehaviour>();
    speedFloat = sc::anim::Animator::stringToHash("Speed");
    canSprint = true;
    behaviourCode = classCode(typeid(*this));
}

int GenericBehaviour::classCode(const std::type_info& type) {
    // FNV-1a over the type's name: the same for every instance of a class, and the same from
    // run to run of one build.
    uint32_t hash = 2166136261u;
    for (const char c : std::string_view(type.name())) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    const int code = static_cast<int>(hash & 0x7FFFFFFFu);
    return code == 0 ? 1 : code;
}

void GenericBehaviour::turnTowards(const sc::Vec3& targetDirection) {
    constexpr float kZeroLength2 = 1e-10f;  // m²: shorter directions count as none
    BasicBehaviour* manager = behaviourManager.get();
    sc::physics::Rigidbody* body = manager ? manager->GetRigidBody() : nullptr;
    if (body && manager->IsMoving() && glm::length2(targetDirection) >= kZeroLength2) {
        const sc::Quat targetRotation = sc::math::lookRotation(targetDirection);
        body->moveRotation(sc::math::slerp(body->rotation(), targetRotation, manager->turnSmoothing));
        manager->SetLastDirection(targetDirection);
    }
}

void GenericBehaviour::bind(sc::TypeBinder<GenericBehaviour>& b) { bindGeneric(b); }
