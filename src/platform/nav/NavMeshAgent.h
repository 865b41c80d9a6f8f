#pragma once
// An agent that walks its object along the navigation mesh towards a destination, steered by
// the crowd (agents avoid each other). Its object's position is written every frame.
//
// It joins the world's navigation when enabled (and the mesh when there is one within a few
// metres of its object) and leaves when disabled. An object moved from outside (a teleport, game
// code setting its position) takes its agent along, and the agent goes on to its destination
// from there. It brakes with `acceleration` to stop `stoppingDistance` short of the destination;
// with a stopping distance of 0 it ends exactly on it, and remainingDistance() is then 0.

#include "platform/core/Object.h"
#include "platform/nav/NavMeshPath.h"

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

namespace sc::nav {

struct AgentState;

class NavMeshAgent : public Component {
public:
    ~NavMeshAgent() override;

    // Scene fields; change them at run time through the setters.
    float speed = 3.5f;             // m/s, top speed
    float angularSpeed = 120.0f;    // degrees/s, turning towards the way it moves
    float acceleration = 8.0f;      // m/s²
    float stoppingDistance = 0.0f;  // metres: it stops this close to the destination
    float radius = 0.5f;            // metres
    float height = 2.0f;            // metres
    float baseOffset = 0.0f;        // metres: the object sits this far above the mesh
    bool updatePosition = true;
    bool updateRotation = true;

    void setSpeed(float s);
    void setAcceleration(float a);
    void setStoppingDistance(float d);

    // Plans a path from where the agent stands, at once; false when there is none (the agent
    // drops its path and stays where it is): the target is off the mesh or on another island.
    // A route longer than one search can hold gives a partial path towards it.
    bool setDestination(const Vec3& target);
    // Where the current path ends (the target snapped to the mesh); the object's position without one.
    Vec3 destination() const;
    bool hasPath() const;
    // Metres left along the path to the destination; 0 with no path.
    float remainingDistance() const;
    // m/s, world space.
    Vec3 velocity() const;
    // Speed 0 and isStopped hold the agent still at once (velocity 0), keeping its path.
    bool isStopped() const;
    void setIsStopped(bool stopped);
    void resetPath();
    // Places the agent (and its object) on the mesh at `p`, dropping its path.
    bool warp(const Vec3& p);
    // The corners still ahead: where the agent stands, then the turns, then the destination.
    const NavMeshPath& path() const;
    bool isOnNavMesh() const;

    void OnEnable() override;
    void OnDisable() override;

    static void bind(TypeBinder<NavMeshAgent>& b);

    AgentState* state() const { return state_; }
    void setState(AgentState* s) { state_ = s; }

private:
    AgentState* state_ = nullptr;
};

}  // namespace sc::nav
