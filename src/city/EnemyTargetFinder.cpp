/*
 * Turns the trigger's enter and exit events into the enemy's orders: targetfound, which EnemyAI
 * checks before firing, and a destination for its navigation agent.
 */
#include "city/EnemyTargetFinder.h"

#include "city/EnemyAI.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"

// Stays null when no EnemyAI is found, and both handlers then do nothing.
void EnemyTargetFinder::Start() { AI = getComponentInParent<EnemyAI>(); }

void EnemyTargetFinder::OnTriggerEnter(sc::physics::Collider& other) {
    if (!other.gameObject().compareTag("Player") || !AI) return;
    AI->targetfound = true;
    // Where the hero is now: the enemy does not follow while the hero stays inside.
    if (auto* agent = getComponentInParent<sc::nav::NavMeshAgent>(); agent && AI->target)
        agent->setDestination(AI->target->position());
}

void EnemyTargetFinder::OnTriggerExit(sc::physics::Collider& other) {
    if (!other.gameObject().compareTag("Player") || !AI) return;
    AI->targetfound = false;
    // The post is the position EnemyAI stored in its own Start.
    if (auto* agent = getComponentInParent<sc::nav::NavMeshAgent>()) agent->setDestination(AI->startinglocation);
}

void EnemyTargetFinder::bind(sc::TypeBinder<EnemyTargetFinder>& b) { (void)b; }
