/*
 * Forwards a component's navigation calls to the AgentState kept for it. The state pointer is the
 * link between the two: enabling asks the world's navigation to add the agent, and agentDetach
 * ends the link on disable or destruction. While the pointer is null, queries give neutral answers
 * and commands do nothing or return false. Speed, acceleration and stopping distance are fields of
 * the component itself, so setting them works without a state.
 */
#include "platform/nav/NavMeshAgent.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/nav/AgentState.h"
#include "platform/nav/Navigation.h"

namespace sc::nav {

namespace {
// path() returns a reference, so it needs an object that outlives the call; this one has no
// corners and the status PathInvalid.
const NavMeshPath kNoPath;
}  // namespace

NavMeshAgent::~NavMeshAgent() {
    // Destroyed without being disabled first (a world torn down in a test): leave all the same.
    if (state_) agentDetach(*state_);
}

void NavMeshAgent::setSpeed(float s) {
    speed = s;
    if (state_) agentSpeedChanged(*state_);
}

void NavMeshAgent::setAcceleration(float a) { acceleration = a; }

void NavMeshAgent::setStoppingDistance(float d) {
    stoppingDistance = d;
    // Re-judged at the next step: a larger distance may have been reached already.
    if (state_) state_->arrived = false;
}

bool NavMeshAgent::setDestination(const Vec3& target) { return state_ && agentSetDestination(*state_, target); }

Vec3 NavMeshAgent::destination() const {
    return state_ && state_->hasPath ? state_->destination : gameObject().transform().position();
}

bool NavMeshAgent::hasPath() const { return state_ && state_->hasPath; }

float NavMeshAgent::remainingDistance() const { return state_ ? agentRemainingDistance(*state_) : 0.0f; }

Vec3 NavMeshAgent::velocity() const { return state_ ? agentVelocity(*state_) : Vec3(0, 0, 0); }

bool NavMeshAgent::isStopped() const { return state_ && state_->stopped; }

// A stop asked for without a state is not remembered. Stopping also goes through
// agentSpeedChanged, since its limit on the velocity holds from now on; releasing just clears the
// flag.
void NavMeshAgent::setIsStopped(bool stopped) {
    if (!state_) return;
    state_->stopped = stopped;
    if (stopped) agentSpeedChanged(*state_);
}

void NavMeshAgent::resetPath() {
    if (state_) agentResetPath(*state_);
}

bool NavMeshAgent::warp(const Vec3& p) { return state_ && agentWarp(*state_, p); }

const NavMeshPath& NavMeshAgent::path() const { return state_ ? agentPath(*state_) : kNoPath; }

bool NavMeshAgent::isOnNavMesh() const { return state_ && state_->crowdIndex >= 0; }

void NavMeshAgent::OnEnable() {
    if (Navigation* nav = world().navigation()) nav->add(*this);
}

// The state is freed by the detach and the destructor tests state_ again, so the detach has to
// leave state_ null.
void NavMeshAgent::OnDisable() {
    if (state_) agentDetach(*state_);
}

void NavMeshAgent::bind(TypeBinder<NavMeshAgent>& b) {
    b.field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .op("setSpeed", &NavMeshAgent::setSpeed)
        .op("setIsStopped", &NavMeshAgent::setIsStopped)
        .op("resetPath", &NavMeshAgent::resetPath);
}

}  // namespace sc::nav
