/*
 * Hands a vehicle over to physics when its first driver takes it, and draws its model between
 * physics steps. takeDriver frees the body, drive stores the controls, and the next FixedUpdate
 * turns them into wheel commands or a rotor force. FixedUpdate also records the pose that
 * LateUpdate blends from. engaged_ gates this whole path and is never reset, so the vehicle stays
 * with physics after releaseDriver. Collisions feed back into Traffic_Car's health.
 */
#include "city/DrivableVehicle.h"

#include "city/AICarMove.h"
#include "city/TrafficAgent.h"
#include "city/Traffic_Car.h"
#include "hero/VehicleDriver.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStep = float(sc::Clock::kFixedStep);
// Used for a car's throttle only: between -0.05 and 0.05 it coasts. fly() takes the stick as it
// is.
constexpr float kStickDeadZone = 0.05f;
// A helicopter keeps its rotor's axis upright: it turns about the vertical only.
constexpr int kUprightOnly = sc::physics::RigidbodyConstraints::FreezeRotationX |
                             sc::physics::RigidbodyConstraints::FreezeRotationZ;
// The model leans into a helicopter's flight: degrees of pitch at top speed, of roll at full turn.
constexpr float kFlightPitch = 12;
constexpr float kFlightRoll = 10;

// Heading in degrees from the horizontal part of the forward direction, so pitch drops out: (0, 0,
// 1) gives 0 and (1, 0, 0) gives 90.
float yawOf(const sc::Quat& q) {
    const sc::Vec3 f = q * sc::math::kForward;
    return std::atan2(f.x, f.z) * 57.2957795f;
}

}  // namespace

void DrivableVehicle::Awake() {
    body_ = getComponent<sc::physics::Rigidbody>();
    wheels_ = getComponent<sc::physics::WheelVehicle>();
    if (model) {
        // LateUpdate overwrites the model's local pose, so the authored offset has to be kept here
        // to be applied afresh each frame.
        modelRestPosition_ = model->localPosition();
        modelRestRotation_ = model->localRotation();
    }
    previousPosition_ = transform().position();
    previousRotation_ = transform().rotation();
}

// Leaves the body and engaged_ alone: called by itself it stops the route but does not hand the
// vehicle to physics. engage() does both.
void DrivableVehicle::leaveRoute() {
    // Whatever drives the vehicle along a route lets go of it here, for good: the traffic agent,
    // or a looping car's navigation agent.
    if (auto* agent = getComponent<TrafficAgent>()) agent->leaveRoute();
    if (auto* loop = getComponent<AICarMove>()) {
        loop->stopAllRoutines();
        loop->setEnabled(false);
    }
    if (auto* agent = getComponent<sc::nav::NavMeshAgent>()) agent->setEnabled(false);
}

// Runs its steps once. The route lets go before the body turns dynamic, so that two movers never
// compete for it.
void DrivableVehicle::engage() {
    if (engaged_) return;
    engaged_ = true;
    leaveRoute();
    // Drawing starts to blend as soon as engaged_ is set. Without this the model would be drawn
    // partway back to its pose in Awake until the next fixed step.
    previousPosition_ = transform().position();
    previousRotation_ = transform().rotation();
    if (!body_) return;
    body_->setKinematic(false);
    if (flies) body_->setConstraints(kUprightOnly);
    else if (wheels_) wheels_->setEnabled(true);
}

bool DrivableVehicle::takeDriver(VehicleDriver& who) {
    // The refusals come before engage(), so a failed attempt leaves the vehicle on its route. One
    // without a Traffic_Car cannot count as wrecked.
    if (driver || !body_ || !isActiveAndEnabled()) return false;
    if (auto* car = getComponent<Traffic_Car>(); car && car->Carhealth <= 0) return false;
    engage();
    // One lying on its side or roof is set back on its wheels as the driver gets in.
    const sc::Vec3 up = transform().rotation() * sc::math::kUp;
    // up.y is the cosine of the tilt, so 0.5 means 60 degrees: a car on a 30 degree slope (0.87)
    // is left as it stands.
    if (up.y < 0.5f) {
        const sc::Quat upright = glm::angleAxis(yawOf(transform().rotation()) / 57.2957795f, sc::math::kUp);
        // Raised half a metre to give the turning body room above the ground. It keeps its heading
        // but loses its motion, or it would go on tumbling.
        body_->setPosition(transform().position() + sc::Vec3(0, 0.5f, 0));
        body_->setRotation(upright);
        body_->setVelocity(sc::Vec3(0));
        body_->setAngularVelocity(sc::Vec3(0));
        // The previous pose jumps along, so the model is not drawn sweeping over from its side.
        previousPosition_ = body_->position();
        previousRotation_ = upright;
    }
    // engage() sets this for the first driver only, and releaseDriver() lifts it, so later drivers
    // need it set again.
    if (flies) body_->setConstraints(kUprightOnly);
    driver = sc::Ref<VehicleDriver>(&who);
    h_ = v_ = climb_ = lift_ = 0;
    brake_ = false;
    return true;
}

// engaged_ stays set, so a car goes on through driveWheels(), which brakes it while there is no
// driver. Moving the person out is left to the caller.
void DrivableVehicle::releaseDriver() {
    driver = {};
    h_ = v_ = climb_ = lift_ = 0;
    brake_ = false;
    // A helicopter left in the air falls as it will.
    if (flies && body_) body_->setConstraints(sc::physics::RigidbodyConstraints::None);
}

// The values hold until the next call, over as many fixed steps as pass. NaN and infinity become 0
// first, since std::clamp would let NaN through to the physics.
void DrivableVehicle::drive(float h, float v, float climbDegrees, bool brake, float lift) {
    brake_ = brake;
    lift_ = std::isfinite(lift) ? std::clamp(lift, -1.0f, 1.0f) : 0.0f;
    h_ = std::isfinite(h) ? std::clamp(h, -1.0f, 1.0f) : 0.0f;
    v_ = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    climb_ = std::isfinite(climbDegrees) ? std::clamp(climbDegrees, -80.0f, 80.0f) : 0.0f;
}

float DrivableVehicle::speed() const { return body_ ? glm::length(body_->velocity()) : 0.0f; }

sc::Vec3 DrivableVehicle::seatPosition() const { return transform().transformPoint(seat); }

void DrivableVehicle::FixedUpdate() {
    if (!engaged_) return;
    // Taken before the step this call precedes: with the pose after it, the two the model is drawn between.
    previousPosition_ = transform().position();
    // The pose is recorded even when the body is kinematic, so the drawn pose still follows a body
    // that something else moves.
    previousRotation_ = transform().rotation();
    if (!body_ || body_->isKinematic) return;
    if (flies) fly(kStep);
    else driveWheels(kStep);
}

void DrivableVehicle::driveWheels(float dt) {
    if (!wheels_) return;
    // Forces are accelerations times mass, which keeps the scene's m/s² values valid for a van and
    // a bus alike.
    const float mass = body_->mass;
    const float forward = wheels_->forwardSpeed();
    if (!driver) {
        // Left standing: the hand brake holds it.
        steer_ = sc::math::moveTowards(steer_, 0.0f, steerRate * dt);
        wheels_->setControls(0, braking * mass, steer_);
        return;
    }
    // Share of top speed, which narrows the steering and fades the engine. At 12.5 of 25 m/s it is
    // 0.5: the wheels turn up to 20 degrees (halfway from 32 to 8) and the engine gives 1 - 0.25 =
    // 75% of its pull.
    const float pace = std::clamp(std::abs(forward) / std::max(topSpeed, 0.1f), 0.0f, 1.0f);
    const float target = h_ * sc::math::lerp(maxSteer, steerAtTopSpeed, pace);
    steer_ = sc::math::moveTowards(steer_, target, steerRate * dt);
    float engine = 0, brake = 0;
    // The brake button wins over the stick.
    if (brake_) {
        brake = braking * mass;
    } else if (v_ > kStickDeadZone) {
        if (forward < -0.5f) brake = v_ * braking * mass;  // rolling back: brake first
        else engine = v_ * acceleration * mass * std::max(0.0f, 1.0f - pace * pace);
    } else if (v_ < -kStickDeadZone) {
        // Within 0.5 m/s of standstill the engine takes over from the brakes, so holding the stick
        // back first stops the car and then reverses it.
        if (forward > 0.5f) {
            brake = -v_ * braking * mass;
        } else {
            const float back = std::clamp(-forward / std::max(reverseSpeed, 0.1f), 0.0f, 1.0f);
            // v_ is negative here, and so is the force. It fades to nothing at reverseSpeed.
            engine = v_ * acceleration * mass * std::max(0.0f, 1.0f - back * back);
        }
    } else {
        brake = coastBraking * mass;
    }
    wheels_->setControls(engine, brake, steer_);
}

// Steers by velocity: each step it works out the velocity asked for and accelerates towards it in
// proportion to the difference. With the controls at zero that velocity is zero, so the helicopter
// hovers.
void DrivableVehicle::fly(float dt) {
    (void)dt;
    sc::physics::PhysicsWorld* physics = world().physics();
    if (!physics) return;
    const sc::Vec3 gravity = physics->gravity();
    if (!driver) return;  // left to gravity
    const float yaw = yawOf(transform().rotation()) / 57.2957795f;
    const sc::Vec3 heading(std::sin(yaw), 0, std::cos(yaw));
    const float climb = climb_ / 57.2957795f;
    // With full stick, a 30 degree climb and a topSpeed of 25 this asks for 21.7 m/s ahead and
    // 12.5 m/s up. A negative stick reverses both parts; the lift buttons add up to climbRate on
    // top.
    const sc::Vec3 wanted = (heading * std::cos(climb) + sc::math::kUp * std::sin(climb)) * (v_ * topSpeed) +
                            sc::math::kUp * (lift_ * climbRate);
    sc::Vec3 pull = (wanted - body_->velocity()) * response;
    const float length = glm::length(pull);
    // From a hover, 25 m/s asked for gives 25 * 1.5 = 37.5 m/s², cut to 14. Gravity is offset
    // after the cut, so the limit never costs the helicopter its hover.
    if (length > maxAcceleration) pull *= maxAcceleration / length;
    // The rotor carries its weight; the rest is the pull towards the velocity asked for.
    body_->addForce(pull - gravity, sc::physics::ForceMode::Acceleration);
    // Set outright rather than by torque, so the turn starts and stops with the stick.
    body_->setAngularVelocity(sc::Vec3(0, h_ * yawRate / 57.2957795f, 0));
}

float DrivableVehicle::interpolation() const {
    const sc::Clock& clock = world().clock();
    // Half a step past the last fixed time gives 0.5. The drawn pose thus trails the physics by up
    // to one step.
    return std::clamp(float((clock.time - clock.fixedTime) / sc::Clock::kFixedStep), 0.0f, 1.0f);
}

sc::Vec3 DrivableVehicle::drawnPosition() const {
    // Until engaged the vehicle is moved by others and no previous pose is recorded, so the
    // transform is used directly.
    if (!engaged_) return transform().position();
    return sc::math::lerp(previousPosition_, transform().position(), interpolation());
}

sc::Quat DrivableVehicle::drawnRotation() const {
    if (!engaged_) return transform().rotation();
    return sc::math::slerp(previousRotation_, transform().rotation(), interpolation());
}

void DrivableVehicle::LateUpdate() {
    const float dt = deltaTime();
    spinRotors(dt);
    if (!engaged_) return;
    if (model) {
        const sc::Quat rootRotation = transform().rotation();
        // The root already stands at the newest pose. The drawn pose is worked out in world space
        // and brought back into the root's space with this inverse.
        const sc::Quat inverse = glm::inverse(rootRotation);
        sc::Quat drawn = drawnRotation();
        if (flies && body_) {
            const sc::Vec3 local = inverse * body_->velocity();
            // Half of topSpeed forwards gives 6 degrees of pitch. The lean is for the eye only:
            // the body stays upright.
            const float pitch = std::clamp(local.z / std::max(topSpeed, 0.1f), -1.0f, 1.0f) * kFlightPitch;
            const float roll = driver ? -h_ * kFlightRoll : 0.0f;
            drawn = drawn * sc::math::euler(sc::Vec3(pitch, 0, roll));
        }
        const sc::Vec3 worldPosition = drawnPosition() + drawn * modelRestPosition_;
        model->setLocalPosition(inverse * (worldPosition - transform().position()));
        model->setLocalRotation(inverse * drawn * modelRestRotation_);
    }
}

void DrivableVehicle::spinRotors(float dt) {
    if (rotors.empty() && tailRotors.empty()) return;
    if (!engaged_) {
        // Flying its route (a traffic agent moves it) the engine runs at full speed; parked it is off.
        const TrafficAgent* agent = getComponent<TrafficAgent>();
        rotorSpin_ = agent && agent->isActiveAndEnabled() ? rotorSpeed : 0.0f;
    } else {
        // The rotor runs up in about two seconds and winds down in four.
        rotorSpin_ = sc::math::moveTowards(rotorSpin_, driver ? rotorSpeed : 0.0f,
                                           rotorSpeed * (driver ? 0.5f : 0.25f) * dt);
    }
    if (rotorSpin_ == 0) return;
    const float turn = rotorSpin_ * dt / 57.2957795f;  // radians this frame
    // Multiplying from the left turns the blade about its parent's axis, however the blade itself
    // is oriented. At 1080 degrees per second a 1/60 s frame turns it 18 degrees.
    for (auto& rotor : rotors)
        if (rotor) rotor->setLocalRotation(glm::angleAxis(turn, sc::math::kUp) * rotor->localRotation());
    for (auto& rotor : tailRotors)
        if (rotor) rotor->setLocalRotation(glm::angleAxis(turn, sc::math::kRight) * rotor->localRotation());
}

void DrivableVehicle::OnDisable() {
    // Wrecked (Traffic_Car destroys the vehicle) or taken away with the driver inside.
    if (VehicleDriver* who = driver.get()) who->throwClear(*this);
    driver = {};
}

void DrivableVehicle::OnCollisionEnter(const sc::physics::Collision& collision) {
    if (!engaged_ || !body_ || body_->isKinematic) return;
    // Used when no contact is reported: the whole speed then counts as impact. Up stands in at
    // zero speed, which cannot be normalised.
    sc::Vec3 normal = glm::length(collision.relativeVelocity) > 0 ? glm::normalize(collision.relativeVelocity)
                                                                  : sc::math::kUp;
    if (!collision.contacts.empty()) normal = collision.contacts.front().normal;
    // Only the speed into the surface counts, so scraping along a wall costs little.
    const float impact = std::abs(glm::dot(collision.relativeVelocity, normal));
    if (impact <= crashSpeed) return;
    // An impact of 16 m/s costs (16 - 11) * 4 = 20 health. Fractions are dropped, so 11.2 costs
    // nothing.
    if (auto* car = getComponent<Traffic_Car>()) car->Carhealth -= int32_t((impact - crashSpeed) * crashDamage);
}

// Tries the left side, then the right, and falls back to the roof when both are blocked.
sc::Vec3 DrivableVehicle::exitPoint() const {
    const sc::Transform& t = transform();
    const sc::Vec3 centre = t.transformPoint(sc::Vec3(0, 1.0f, 0));
    sc::physics::PhysicsWorld* physics = world().physics();
    const auto* box = getComponent<sc::physics::BoxCollider>();
    const float roof = box ? box->center.y + box->size.y / 2 : 1.6f;
    const sc::Vec3 candidates[] = {t.transformPoint(sc::Vec3(-exitOffset, 1.0f, seat.z)),
                                   t.transformPoint(sc::Vec3(exitOffset, 1.0f, seat.z))};
    const auto ground = [&](const sc::Vec3& p) {
        // Feet on whatever is below, when it is within a short drop; else where it is (in the air).
        sc::physics::RaycastHit hit;
        // The ray starts 0.5 above the point, so ground up to 3 m below it is found.
        if (physics && physics->raycast(p + sc::Vec3(0, 0.5f, 0), -sc::math::kUp, hit, 3.5f,
                                        sc::physics::Layers::DefaultRaycastLayers,
                                        sc::physics::QueryTriggerInteraction::Ignore))
            return hit.point;
        return p - sc::Vec3(0, 1.0f, 0);
    };
    for (const sc::Vec3& p : candidates) {
        const sc::Vec3 towards = p - centre;
        // With the default offset a side needs about 2.1 m free from the centre: 1.7 to the point
        // and 0.4 beyond it for the person's width.
        const float distance = glm::length(towards);
        // The ray starts inside the vehicle's own body, which casts do not report.
        if (!physics || !physics->raycast(centre, towards / distance, distance + 0.4f,
                                          sc::physics::Layers::DefaultRaycastLayers,
                                          sc::physics::QueryTriggerInteraction::Ignore))
            return ground(p);
    }
    return t.transformPoint(sc::Vec3(0, roof + 0.05f, 0));
}

void DrivableVehicle::bind(sc::TypeBinder<DrivableVehicle>& b) {
    b.field("flies", &DrivableVehicle::flies)
        .field("seat", &DrivableVehicle::seat)
        .field("exitOffset", &DrivableVehicle::exitOffset)
        .field("topSpeed", &DrivableVehicle::topSpeed)
        .field("reverseSpeed", &DrivableVehicle::reverseSpeed)
        .field("acceleration", &DrivableVehicle::acceleration)
        .field("braking", &DrivableVehicle::braking)
        .field("coastBraking", &DrivableVehicle::coastBraking)
        .field("maxSteer", &DrivableVehicle::maxSteer)
        .field("steerAtTopSpeed", &DrivableVehicle::steerAtTopSpeed)
        .field("steerRate", &DrivableVehicle::steerRate)
        .field("yawRate", &DrivableVehicle::yawRate)
        .field("climbRate", &DrivableVehicle::climbRate)
        .field("response", &DrivableVehicle::response)
        .field("maxAcceleration", &DrivableVehicle::maxAcceleration)
        .field("cameraDistance", &DrivableVehicle::cameraDistance)
        .field("cameraHeight", &DrivableVehicle::cameraHeight)
        .field("crashSpeed", &DrivableVehicle::crashSpeed)
        .field("crashDamage", &DrivableVehicle::crashDamage)
        .field("model", &DrivableVehicle::model)
        .field("rotors", &DrivableVehicle::rotors)
        .field("tailRotors", &DrivableVehicle::tailRotors)
        .field("rotorSpeed", &DrivableVehicle::rotorSpeed)
        .op("leaveRoute", &DrivableVehicle::leaveRoute);
}
