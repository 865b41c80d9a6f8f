#pragma once
// The gangster's eyes: sits on a child of the enemy with a trigger volume (its size is how far
// the enemy notices the hero). The hero's collider ("Player") entering sends the enemy to where
// the hero stands at that moment, once per entry; leaving sends it back to its post.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

class EnemyAI;

class EnemyTargetFinder : public sc::Component {
public:
    void Start() override;
    void OnTriggerEnter(sc::physics::Collider& other) override;
    void OnTriggerExit(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<EnemyTargetFinder>& b);

private:
    sc::Ref<EnemyAI> AI;  // on this object or the nearest ancestor
};
