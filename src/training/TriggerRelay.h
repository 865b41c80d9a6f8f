#pragma once
// A trigger volume that tells the scene when something tagged `otherTag` (the hero, "Player", by
// default) goes into it or out of it: its event lists call registered operations, so which
// operation is called (a training task's TaskCompleted, the training's Tutorialcomplete) is scene
// data. Put it on the object of a trigger collider.
//
// With `once` each list runs only for the first entry (or exit): the hero's body and the colliders
// on his children may all touch the volume, and a task must be reported done only once.

#include "platform/core/EventList.h"
#include "platform/core/Object.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class TriggerRelay : public sc::Component {
public:
    std::string otherTag = "Player";  // the tag of the collider's object that counts (exact)
    bool once = true;
    sc::EventList onEnter;
    sc::EventList onExit;

    void OnTriggerEnter(sc::physics::Collider& other) override;
    void OnTriggerExit(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<TriggerRelay>& b);

private:
    bool entered_ = false;
    bool exited_ = false;
};
