/*
 * Enters the city's component types in the registry, each under its class name as text, together
 * with the named values of Traffic_Car's vehicle enum.
 */
#include "city/Register.h"
#include "city/DrivableVehicle.h"

#include "city/AICarMove.h"
#include "city/CameraRig.h"
#include "city/CarView.h"
#include "city/CarsMenu.h"
#include "city/EnemyAI.h"
#include "city/EnemyTargetFinder.h"
#include "city/PlayMove.h"
#include "city/TrafficAgent.h"
#include "city/TrafficJunction.h"
#include "city/TrafficSensor.h"
#include "city/TrafficWayPoint.h"
#include "city/Traffic_Car.h"
#include "city/test.h"
#include "platform/data/Registry.h"

namespace sc {

// The strings are separate from the C++ names: renaming a class leaves its registered name as it
// was, while changing a string changes the name the type is looked up by. A new city component
// needs its own line here.
void registerCityComponents(Registry& registry) {
    registry.component<TrafficWayPoint>("TrafficWayPoint");
    registry.component<TrafficAgent>("TrafficAgent");
    registry.component<TrafficJunction>("TrafficJunction");
    registry.component<CarsMenu>("CarsMenu");
    registry.component<CarView>("CarView");
    registry.component<TrafficSensor>("TrafficSensor");
    registry.component<PlayMove>("PlayMove");
    registry.component<test>("test");
    registry.component<CameraRig>("CameraRig");
    registry.component<AICarMove>("AICarMove");
    registry.component<EnemyAI>("EnemyAI");
    registry.component<EnemyTargetFinder>("EnemyTargetFinder");
    registry.component<Traffic_Car>("Traffic_Car");
    registry.component<DrivableVehicle>("DrivableVehicle");
    // Each value is paired with its name explicitly, so reordering the enum does not change which
    // name means which vehicle.
    registry.enumeration<Traffic_Car::Vehicles>("Traffic_Car.Vehicles", {{"Car", Traffic_Car::Vehicles::Car},
                                                                         {"Bus", Traffic_Car::Vehicles::Bus},
                                                                         {"Helicopter", Traffic_Car::Vehicles::Helicopter},
                                                                         {"Van", Traffic_Car::Vehicles::Van}});
}

}  // namespace sc
