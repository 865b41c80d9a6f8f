#include "city/Register.h"

#include "city/AICarMove.h"
#include "city/CameraRig.h"
#include "city/PlayMove.h"
#include "city/TrafficWayPoint.h"
#include "city/test.h"
#include "platform/data/Registry.h"

namespace sc {

void registerCityComponents(Registry& registry) {
    registry.component<TrafficWayPoint>("TrafficWayPoint");
    registry.component<PlayMove>("PlayMove");
    registry.component<test>("test");
    registry.component<CameraRig>("CameraRig");
    registry.component<AICarMove>("AICarMove");
}

}  // namespace sc
