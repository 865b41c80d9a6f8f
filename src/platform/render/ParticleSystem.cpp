#include "platform/render/ParticleSystem.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sc::render {

namespace {

// Birth and death times are compared this much early: a frame that ends a hair before or after
// a birth time (sums of 1/60 s are not exact) makes the same decision.
constexpr double kTimeSlack = 1e-6;  // seconds
constexpr int kMaxParticles = 10000;
// Births looked at in one frame, at most: more could never be alive at once, and a template
// asking for millions a second must not take the game's memory.
constexpr size_t kMaxDue = 2 * kMaxParticles;

// A well-mixed 32-bit hash (the "lowbias32" mixer): random values keyed by seed, birth and use.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

class BirthRandom {
public:
    BirthRandom(int seed, uint32_t birth) : state_(mix(uint32_t(seed) * 0x9e3779b9U ^ mix(birth + 0x632be5abU))) {}
    // Uniform in [0, 1).
    float next() {
        state_ = mix(state_ + 0x9e3779b9U);
        return float(state_ >> 8) * (1.0f / 16777216.0f);
    }
    float range(const Vec2& r) { return r.x + (r.y - r.x) * next(); }

private:
    uint32_t state_;
};

float clampUnit(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void ParticleBurst::bind(TypeBinder<ParticleBurst>& b) { b.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count); }
void ParticleFloatKey::bind(TypeBinder<ParticleFloatKey>& b) {
    b.field("time", &ParticleFloatKey::time).field("value", &ParticleFloatKey::value);
}
void ParticleColorKey::bind(TypeBinder<ParticleColorKey>& b) {
    b.field("time", &ParticleColorKey::time).field("color", &ParticleColorKey::color);
}

void ParticleSystem::bind(TypeBinder<ParticleSystem>& b) {
    b.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("rate", &ParticleSystem::rate)
        .field("bursts", &ParticleSystem::bursts)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("seed", &ParticleSystem::seed)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("shape", &ParticleSystem::shape)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("startSize", &ParticleSystem::startSize)
        .field("spin", &ParticleSystem::spin)
        .field("gravity", &ParticleSystem::gravity)
        .field("drag", &ParticleSystem::drag)
        .field("sizeOverLife", &ParticleSystem::sizeOverLife)
        .field("colorOverLife", &ParticleSystem::colorOverLife)
        .field("color", &ParticleSystem::color)
        .field("stretch", &ParticleSystem::stretch)
        .field("texture", &ParticleSystem::texture)
        .field("blend", &ParticleSystem::blend)
        .field("space", &ParticleSystem::space)
        .field("facing", &ParticleSystem::facing)
        .op("Play", &ParticleSystem::play)
        .op("Stop", &ParticleSystem::stop)
        .op("Clear", &ParticleSystem::clear)
        .op("Emit", &ParticleSystem::emit);
}

ParticleSystem::~ParticleSystem() {
    if (scene_) scene_->remove(*this);
}

void ParticleSystem::OnEnable() {
    scene_ = world().services().renderScene;
    if (scene_) scene_->add(*this);
    if (playOnAwake) play();
}

void ParticleSystem::OnDisable() {
    if (scene_) scene_->remove(*this);
    scene_ = nullptr;
    // A hidden effect is over: enabled again it starts afresh (or stays empty).
    clear();
    emitting_ = false;
}

void ParticleSystem::play() {
    clear();
    time_ = 0;
    births_ = 0;
    emitting_ = true;
    lastPosition_ = transform().position();
    lastRotation_ = transform().rotation();
    havePose_ = true;
    // What is born at 0 s is there at once: an effect shows in the very frame it is switched on.
    bornBetween(-1, kTimeSlack);
    for (double s : due_) spawn(s, emitterPosition(0), emitterRotation(0));
    if (!looping && duration <= kTimeSlack) emitting_ = false;
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::clear() {
    particles_.clear();
    nextDeath_ = std::numeric_limits<double>::infinity();
}

void ParticleSystem::emit(int count) {
    if (!havePose_) {
        lastPosition_ = transform().position();
        lastRotation_ = transform().rotation();
        havePose_ = true;
    }
    for (int i = 0; i < std::min(count, kMaxParticles); ++i) spawn(time_, emitterPosition(0), emitterRotation(0));
}

void ParticleSystem::Update() { advance(world().clock().deltaTime); }

Vec3 ParticleSystem::emitterPosition(float f) const {
    return space == ParticleSpace::World ? glm::mix(lastPosition_, transform().position(), f) : Vec3(0);
}
Quat ParticleSystem::emitterRotation(float f) const {
    return space == ParticleSpace::World ? glm::slerp(lastRotation_, transform().rotation(), f) : math::identity();
}

void ParticleSystem::bornBetween(double from, double to) {
    due_.clear();
    const double cycle = std::max(double(duration), 1e-3);
    // Bursts first: at a time shared with a rate birth they are born first, whatever the frame.
    for (const ParticleBurst& b : bursts) {
        if (b.count <= 0 || b.time < 0 || b.time > duration) continue;
        const double firstCycle = looping ? std::max(0.0, std::floor((from - b.time) / cycle)) : 0.0;
        for (double c = firstCycle;; c += 1) {
            const double s = c * cycle + b.time;
            if (s >= to) break;
            if (s >= from)
                for (int i = 0; i < b.count && due_.size() < kMaxDue; ++i) due_.push_back(s);
            if (!looping || due_.size() >= kMaxDue) break;
        }
    }
    if (rate > 0) {
        // The k-th rate birth is at k / rate; without looping only those before the end.
        const double r = rate;
        const double end = looping ? to : std::min(to, double(duration) - kTimeSlack);
        size_t added = 0;
        for (double k = std::max(0.0, std::ceil(from * r)); k / r < end && added < kMaxDue; k += 1, ++added)
            due_.push_back(k / r);
    }
    std::stable_sort(due_.begin(), due_.end());
    if (due_.size() > kMaxDue) due_.resize(kMaxDue);
}

void ParticleSystem::advance(double dt) {
    if (dt <= 0) return;
    if (!havePose_) {
        lastPosition_ = transform().position();
        lastRotation_ = transform().rotation();
        havePose_ = true;
    }
    const double t0 = time_, t1 = time_ + dt;
    if (emitting_) {
        // Births in (t0, t1], both ends moved late by the slack, so consecutive frames tile time
        // and a birth on a frame's end belongs to that frame whatever the rounding of the sums.
        bornBetween(t0 + kTimeSlack, t1 + kTimeSlack);
        for (double s : due_) {
            // The emitter's pose at the birth, along its way from the last frame.
            const float f = float(std::clamp((s - t0) / dt, 0.0, 1.0));
            spawn(s, emitterPosition(f), emitterRotation(f));
        }
        if (!looping && t1 + kTimeSlack >= double(duration)) emitting_ = false;
    }
    time_ = t1;
    lastPosition_ = transform().position();
    lastRotation_ = transform().rotation();
    retire(time_);
}

void ParticleSystem::retire(double t) {
    // Dead at t when born + lifetime <= t (the slack as for births).
    if (t + kTimeSlack < nextDeath_) return;
    std::erase_if(particles_, [t](const Particle& p) { return double(p.birth) + double(p.lifetime) <= t + kTimeSlack; });
    nextDeath_ = std::numeric_limits<double>::infinity();
    for (const Particle& p : particles_) nextDeath_ = std::min(nextDeath_, double(p.birth) + double(p.lifetime));
}

void ParticleSystem::spawn(double at, const Vec3& position, const Quat& rotation) {
    BirthRandom random(seed, births_++);
    const int cap = std::clamp(maxParticles, 1, kMaxParticles);
    if (int(particles_.size()) >= cap) {
        // Full: those dead by this birth's time make room (only looked at when full).
        retire(at);
        if (int(particles_.size()) >= cap) return;
    }
    Particle p;
    p.birth = float(at);
    p.lifetime = std::max(random.range(lifetime), 1e-3f);
    Vec3 dir, offset(0);
    if (shape == ParticleShape::Ring) {
        // On the circle, outwards, lifted by up to the cone angle.
        const float a = random.next() * 6.2831853f;
        const Vec3 out(std::sin(a), 0, std::cos(a));
        const float lift = glm::radians(std::clamp(coneAngle, 0.0f, 90.0f) * random.next());
        dir = out * std::cos(lift) + Vec3(0, std::sin(lift), 0);
        offset = rotation * (out * shapeRadius);
    } else {
        // A direction in the cone round +Z, uniform over its cap of the sphere.
        const float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
        const float cosT = 1.0f - random.next() * (1.0f - cosMax);
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = random.next() * 6.2831853f;
        dir = Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
        // Anywhere in the ball: a uniform direction and a radius weighted by volume.
        if (shapeRadius > 0) {
            const float z = random.next() * 2 - 1;
            const float b = random.next() * 6.2831853f;
            const float rxy = std::sqrt(std::max(0.0f, 1 - z * z));
            offset = Vec3(rxy * std::cos(b), rxy * std::sin(b), z) * (shapeRadius * std::cbrt(random.next()));
        }
    }
    p.velocity = rotation * dir * random.range(startSpeed);
    p.origin = position + offset;
    p.size = std::max(random.range(startSize), 0.0f);
    p.rotation = random.next() * 360.0f;
    p.spin = random.range(spin);
    p.random = random.next();
    particles_.push_back(p);
    nextDeath_ = std::min(nextDeath_, double(p.birth) + double(p.lifetime));
}

Vec3 ParticleSystem::gravityVector() const {
    const Vec3 down(0, -gravity, 0);
    if (space == ParticleSpace::World) return down;
    return glm::inverse(transform().rotation()) * down;
}

Vec3 ParticleSystem::positionAt(const Particle& p, float age) const {
    // v' = g − k·v: with drag the particle nears the speed g/k; without it, plain free fall.
    const Vec3 g = gravityVector();
    const float k = std::max(drag, 0.0f);
    if (k < 1e-4f) return p.origin + p.velocity * age + 0.5f * g * age * age;
    const float e = (1 - std::exp(-k * age)) / k;
    return p.origin + p.velocity * e + g / k * (age - e);
}

float ParticleSystem::sampleSize(const std::vector<ParticleFloatKey>& keys, float t) {
    if (keys.empty()) return 1;
    t = clampUnit(t);
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float f = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * f;
        }
    return keys.back().value;
}

Color ParticleSystem::sampleColor(const std::vector<ParticleColorKey>& keys, float t) {
    if (keys.empty()) return {1, 1, 1, 1};
    t = clampUnit(t);
    auto lerp = [](const Color& a, const Color& b, float f) {
        return Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
    };
    if (t <= keys.front().time) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            return lerp(keys[i - 1].color, keys[i].color, span > 0 ? (t - keys[i - 1].time) / span : 1);
        }
    return keys.back().color;
}

void ParticleSystem::worldBounds(Vec3& centre, float& radius) const {
    if (particles_.empty()) {
        centre = transform().position();
        radius = 0;
        return;
    }
    Vec3 lo(1e30f), hi(-1e30f);
    float reach = 0;
    for (const Particle& p : particles_) {
        lo = glm::min(lo, p.origin);
        hi = glm::max(hi, p.origin);
        // Never farther than its start speed and gravity take it in its lifetime (drag only shortens that).
        const float speed = glm::length(p.velocity);
        reach = std::max(reach, speed * (p.lifetime + stretch) + 0.5f * std::abs(gravity) * p.lifetime * p.lifetime);
    }
    float grow = 1;
    for (const ParticleFloatKey& k : sizeOverLife) grow = std::max(grow, k.value);
    const float half = std::max(startSize.x, startSize.y) * grow;
    Vec3 c = (lo + hi) * 0.5f;
    float r = glm::length(hi - lo) * 0.5f + reach + half + (shape == ParticleShape::Ring ? shapeRadius : 0.0f);
    if (space == ParticleSpace::Local) {
        const Mat4 m = transform().localToWorld();
        const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        c = Vec3(m * Vec4(c, 1));
        r *= scale;
    }
    centre = c;
    radius = r;
}

}  // namespace sc::render
