#pragma once
// The click-to-walk dummy: a click on the ground sends the navigation agent on this object there,
// and the separate animated dummy runs while this object is away from the clicked point.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

namespace sc::nav {
class NavMeshAgent;
}
namespace sc::anim {
class Animator;
}

class PlayMove : public sc::Component {
public:
    sc::Ref<sc::GameObject> Dummy;  // the animated model; its animator has the bool "Run"

    void Start() override;
    void Update() override;

    // The per-frame animation check: the dummy runs while this object is 0.5 units or more from
    // the last clicked point.
    void StopMove();

    static void bind(sc::TypeBinder<PlayMove>& b);

private:
    sc::Ref<sc::nav::NavMeshAgent> navAgent;
    sc::Ref<sc::anim::Animator> DummyAny;
    sc::Vec3 targetPosition{0, 0, 0};
};
