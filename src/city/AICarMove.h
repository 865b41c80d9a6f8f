#pragma once
// A car that drives a loop of target points on the navigation mesh: after a start delay it is
// put on its start marker, then drives to slot 1, 2, … n, 1, 2, … at the agent's speed.
// Slot 0 of the targets is only the start marker. Each destination is a target's LOCAL
// position, used as a world position: route markers sit under an object at the origin.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <vector>

namespace sc::nav {
class NavMeshAgent;
}

class AICarMove : public sc::Component {
public:
    static constexpr float CAR_SPEED_MAX = 1.0f;  // the agent's driving speed, m/s

    sc::Ref<sc::GameObject> targetAICar;                        // the car's model, with the clips "00_Stop" and "01_Run"
    std::vector<sc::Ref<sc::GameObject>> targetNavMeshObjects;  // slot 0 the start marker, then the route
    int targetNavMeshObjectCounts = 0;                          // the last slot index
    int targetNavMeshObjectNow = 0;                             // the slot of the current target
    sc::Vec3 startPos{0, 0, 0};                                 // the start marker's local position
    sc::Vec3 startRot{0, 0, 0};                                 // the start marker's local Euler angles, degrees
    sc::Ref<sc::nav::NavMeshAgent> navMeshAgentCompornent;

    void Start() override;
    void Update() override;

    // Restarts the route from the start marker (after the start delay).
    void InitAICar();

    static void bind(sc::TypeBinder<AICarMove>& b);

private:
    sc::Routine startCar(float startDelayTime);
    void playClip(const char* clip);
    sc::Vec3 targetPosition(int slot) const;
};
