#pragma once
// What the navigation keeps for one registered agent, and the operations NavMeshAgent forwards
// to it. Internal to src/platform/nav: game code uses NavMeshAgent.

#include "platform/core/Math.h"
#include "platform/nav/NavMeshPath.h"
#include "platform/nav/Navigation.h"

#include <cstdint>

namespace sc::nav {

class NavMeshAgent;

struct AgentState {
    NavMeshAgent* agent = nullptr;
    Navigation::Impl* owner = nullptr;
    int crowdIndex = -1;  // slot in the crowd; -1 while not on a mesh (no mesh yet, or too far from it)

    // The current path: `destination` is where it ends (the asked point snapped to the mesh, or
    // the nearest reachable point of a partial path).
    bool hasPath = false;
    bool arrived = false;  // within stoppingDistance of the destination: held until a new one
    Vec3 destination{0, 0, 0};
    Vec3 requested{0, 0, 0};  // the point asked for, planned to again after a teleport or a new mesh
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    bool stopped = false;  // isStopped

    // Where the agent last put its object; a different position means the object was moved from
    // outside (a teleport), and the agent follows it.
    bool wrotePosition = false;
    Vec3 lastWritten{0, 0, 0};

    // The remaining corners, recomputed at most once per change (see Impl::stamp).
    mutable NavMeshPath remaining;
    mutable float remainingLength = 0;
    mutable uint64_t remainingStamp = 0;

    // Set once the agent's radius was found beyond what the crowd takes, so it is said once.
    mutable bool radiusWarned = false;
};

// Implemented in Navigation.cpp.
bool agentSetDestination(AgentState& s, const Vec3& target);
void agentResetPath(AgentState& s);
bool agentWarp(AgentState& s, const Vec3& p);
float agentRemainingDistance(const AgentState& s);
const NavMeshPath& agentPath(const AgentState& s);
Vec3 agentVelocity(const AgentState& s);
// The agent's top speed was lowered: its velocity never exceeds it, from now on.
void agentSpeedChanged(AgentState& s);
// Leaves the navigation (the agent is disabled or destroyed); `s` is freed.
void agentDetach(AgentState& s);

}  // namespace sc::nav
