#include "hero/ImpactEffect.h"

#include "platform/core/World.h"
#include "platform/physics/Collider.h"

#include <algorithm>

void ImpactEffect::OnEnable() {
    lastPosition_ = transform().position();
    moved_ = false;
    hits_ = 0;
}

void ImpactEffect::Update() {
    const sc::Vec3 now = transform().position();
    moved_ = moved_ || now != lastPosition_;
    lastPosition_ = now;
}

void ImpactEffect::OnTriggerEnter(sc::physics::Collider& other) {
    // Other trigger volumes (sight ranges, mission markers) are not surfaces that can be hit.
    if (!effect || other.isTrigger || (once && hits_ > 0)) return;
    if (hits_ > 0 && world().clock().time < lastHit_ + double(interval)) return;
    if (std::find(tags.begin(), tags.end(), other.gameObject().tag()) == tags.end()) return;
    const sc::Vec3 here = transform().position();
    // By the time the contact is heard the projectile is often inside: the surface nearest where
    // it was a frame ago is where it went in.
    const sc::Vec3 point = other.closestPoint(moved_ ? lastPosition_ : here);
    // Facing back along the projectile's way in (its motion since the last frame, else from the
    // surface to it), so that sparks fly back towards the shooter.
    sc::Vec3 back = moved_ ? lastPosition_ - here : here - point;
    if (glm::length2(back) < 1e-8f) back = -transform().forward();
    world().instantiate(*effect, point, sc::math::lookRotation(back));
    lastHit_ = world().clock().time;
    if (hits_++ == 0)
        for (const sc::Ref<sc::GameObject>& o : hideOnHit)
            if (sc::GameObject* g = o.get()) g->setActive(false);
}

void ImpactEffect::bind(sc::TypeBinder<ImpactEffect>& b) {
    b.field("effect", &ImpactEffect::effect)
        .field("tags", &ImpactEffect::tags)
        .field("once", &ImpactEffect::once)
        .field("interval", &ImpactEffect::interval)
        .field("hideOnHit", &ImpactEffect::hideOnHit);
}
