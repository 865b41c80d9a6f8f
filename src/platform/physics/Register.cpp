/*
 * Makes the physics types known to the registry under text names: an enumeration for the force
 * modes, records for plain settings and components for what sits on objects.
 */
#include "platform/physics/Register.h"

#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelVehicle.h"

namespace sc::physics {

void registerComponents(Registry& registry) {
    // Each name is paired with its enumerator by hand, so a new force mode needs its own row here
    // to be known by name.
    registry.enumeration<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                                  {"Acceleration", ForceMode::Acceleration},
                                                  {"Impulse", ForceMode::Impulse},
                                                  {"VelocityChange", ForceMode::VelocityChange}});
    // Records pass a lambda that forwards to the type's static bind; the component calls give only
    // the type and its name.
    registry.record<PhysicMaterial>("PhysicMaterial", [](TypeBinder<PhysicMaterial>& b) { PhysicMaterial::bind(b); });
    registry.component<BoxCollider>("BoxCollider");
    registry.component<SphereCollider>("SphereCollider");
    registry.component<CapsuleCollider>("CapsuleCollider");
    registry.component<MeshCollider>("MeshCollider");
    registry.component<Rigidbody>("Rigidbody");
    registry.record<WheelSettings>("WheelSettings", [](TypeBinder<WheelSettings>& b) { WheelSettings::bind(b); });
    registry.component<WheelVehicle>("WheelVehicle");
}

}  // namespace sc::physics
