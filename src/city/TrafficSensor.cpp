#include "city/TrafficSensor.h"

#include "city/TrafficAgent.h"
#include "platform/data/Registry.h"

TrafficAgent* TrafficSensor::agent() {
    // Looked up when first needed: the agent may be added to the vehicle after the volume.
    if (!agent_) agent_ = getComponentInParent<TrafficAgent>();
    TrafficAgent* a = agent_.get();
    return a && a->isActiveAndEnabled() ? a : nullptr;
}

void TrafficSensor::OnTriggerEnter(sc::physics::Collider& other) {
    if (TrafficAgent* a = agent()) a->OnObstacleEnter(other);
}

void TrafficSensor::OnTriggerExit(sc::physics::Collider& other) {
    if (TrafficAgent* a = agent()) a->OnObstacleExit(other);
}

void TrafficSensor::bind(sc::TypeBinder<TrafficSensor>&) {}
