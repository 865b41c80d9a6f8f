#pragma once
// Registration of the physics components, the physic material record and the force modes.

namespace sc {
class Registry;
}

namespace sc::physics {

// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody, the record
// PhysicMaterial and the enumeration ForceMode; scene fields are named as in the headers.
void registerComponents(Registry& registry);

}  // namespace sc::physics
