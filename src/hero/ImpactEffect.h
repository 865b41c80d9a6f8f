#pragma once
// Shows a hit: when the trigger volume of its object (a bullet, a missile, a bolt) meets the solid
// collider of an object whose tag is listed, a copy of `effect` (sparks, a flash, a blast, with its
// sound) is spawned on that collider's surface nearest the projectile, facing back the way the
// projectile came. It changes nothing else: the projectile flies on and its damage dealer does
// the damage; a bullet or missile that has struck can hide its body (`hideOnHit`) and show no
// second hit (`once`), a bolt crackling through a car shows one burst (`interval`).

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

#include <string>
#include <vector>

class ImpactEffect : public sc::Component {
public:
    sc::PrefabRef effect;                            // the template spawned at each hit; none: nothing shown
    std::vector<std::string> tags;                   // tags of the objects that show a hit ("Untagged" for walls and ground)
    bool once = false;                               // only the first hit shows
    float interval = 0;                              // seconds of game time a shown hit keeps the next from showing
    std::vector<sc::Ref<sc::GameObject>> hideOnHit;  // switched off at the first hit

    int hits() const { return hits_; }  // hits shown since it was enabled

    void OnEnable() override;
    void OnTriggerEnter(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<ImpactEffect>& b);

private:
    sc::Vec3 lastPosition_{0};  // where the projectile was at the last frame, for the direction of the hit
    bool moved_ = false;
    int hits_ = 0;
    double lastHit_ = 0;  // game time of the last shown hit
    void Update() override;
};
