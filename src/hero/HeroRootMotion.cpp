#include "hero/HeroRootMotion.h"

#include "hero/BasicBehaviour.h"
#include "hero/MoveBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ClipPose.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace {

// m/s: a body resting on the ground is left by the solver a few micrometres per second either
// way; rising slower than this is standing, not leaving the ground.
constexpr float kRestingRise = 0.05f;

}  // namespace

void HeroRootMotion::Awake() {
    anim_ = getComponent<sc::anim::Animator>();
    body_ = getComponent<sc::physics::Rigidbody>();
    manager_ = getComponent<BasicBehaviour>();
    move_ = getComponent<MoveBehaviour>();
    clips_ = getComponent<sc::anim::ClipPose>();
    speedFloat_ = sc::anim::Animator::stringToHash("Speed");
    flyBool_ = sc::anim::Animator::stringToHash("Fly");
    jumpBool_ = sc::anim::Animator::stringToHash("Jump");
}

float HeroRootMotion::standingJumpSpeed() const {
    const sc::physics::PhysicsWorld* physics = world().physics();
    const float g = physics ? std::abs(physics->gravity().y) : 9.81f;
    // Without the walking behaviour there is no jump to lift. With clips, the jump clip's rise
    // is how high he goes; the stand-in rises to the walking behaviour's jump height.
    if (!move_) return 0.0f;
    const sc::anim::ClipPose* clips = clips_.get();
    const float rise = clips && clips->enabled() ? clips->rise(jumpClip) : 0.0f;
    return std::sqrt(2.0f * (rise > 0 ? rise : std::max(move_->jumpHeight, 0.0f)) * g);
}

float HeroRootMotion::groundSpeed(float animatorSpeed) const {
    const float s = std::max(animatorSpeed, 0.0f);
    if (s <= 1) return s * runMetresPerSecond;
    return runMetresPerSecond + (std::min(s, 2.0f) - 1) * (sprintMetresPerSecond - runMetresPerSecond);
}

void HeroRootMotion::FixedUpdate() {
    sc::anim::Animator* anim = anim_.get();
    sc::physics::Rigidbody* body = body_.get();
    if (!anim || !body || body->isKinematic) return;
    const bool jumping = anim->getBool(jumpBool_);
    const bool jumpStarted = jumping && !wasJumping_;
    wasJumping_ = jumping;
    if (anim->getBool(flyBool_)) {
        body->setVelocity(sc::Vec3(0));
        return;
    }
    sc::Vec3 forward = transform().forward();
    forward.y = 0;
    if (glm::length2(forward) > 0) forward = glm::normalize(forward);
    const bool grounded = manager_ && manager_->IsGrounded();
    // With clips, their root motion carries him while his feet are on the ground; in a jump or a
    // fall the jump and fall clips travel nowhere, and he goes on at the pace he left the ground
    // with (a step's push of the jump comes on top, as on foot). The stand-in's speeds otherwise.
    const sc::anim::ClipPose* clips = clips_.get();
    sc::Vec3 ground;
    if (clips && clips->enabled() && clips->playsRootMotion()) {
        if (!jumping && (grounded || !manager_)) takeOff_ = clips->rootVelocity();
        ground = takeOff_;
    } else {
        ground = forward * groundSpeed(anim->getFloat(speedFloat_));
    }
    float vertical = body->velocity().y;
    const bool resting = vertical <= kRestingRise && body->useGravity && grounded;
    if (resting && jumpStarted) {
        vertical = standingJumpSpeed();  // the clip's rise: MoveBehaviour pushed only a running jump
    } else if (resting) {
        const sc::physics::PhysicsWorld* physics = world().physics();
        const float pull = physics ? physics->gravity().y * float(sc::Clock::kFixedStep) : 0.0f;  // m/s, negative
        vertical = std::min(vertical, pull);                                                      // also takes back the solver's tiny rise
    }
    body->setVelocity({ground.x, vertical, ground.z});
}

void HeroRootMotion::bind(sc::TypeBinder<HeroRootMotion>& b) {
    b.field("runMetresPerSecond", &HeroRootMotion::runMetresPerSecond)
        .field("sprintMetresPerSecond", &HeroRootMotion::sprintMetresPerSecond)
        .field("jumpClip", &HeroRootMotion::jumpClip);
}
