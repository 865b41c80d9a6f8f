#pragma once
// Particles: sparks, fire, smoke, dust and debris, drawn by the renderer as camera-facing quads,
// one instanced draw call per system.
//
// The CPU keeps only the emission record of each live particle (when and where it was born, its
// start velocity, size, spin and lifetime); where it is now and how it looks follow from its age
// by a closed formula the vertex shader evaluates (constant gravity, linear drag, size and colour
// over life). So a frame costs nothing per live particle but the check of who has died, and a
// headless run pays for the bookkeeping alone.
//
// Emission counts game time from play(): the rate's k-th particle (k = 0, 1, ...) is born at
// k / rate seconds and each burst at its time (every cycle of `duration` when looping); what is
// born at 0 is there at play(). A particle born at s lives while s <= t < s + lifetime. Both follow from the system's time
// alone, never from how that time was cut into frames, so every --dt gives the same particles;
// the random values of a particle come from `seed` and its birth number the same way. A birth
// when `maxParticles` are alive is skipped (and not made up for later).
//
//   {"type": "ParticleSystem", "looping": false, "duration": 1, "rate": 0,
//    "bursts": [{"time": 0, "count": 30}], "lifetime": [0.4, 0.8], "startSpeed": [2, 6],
//    "coneAngle": 180, "shapeRadius": 0.2, "gravity": 9.81, "drag": 1.5,
//    "startSize": [0.1, 0.2], "sizeOverLife": [{"time": 0, "value": 1}, {"time": 1, "value": 0}],
//    "colorOverLife": [{"time": 0, "color": [3, 2, 1, 1]}, {"time": 1, "color": [1, 0, 0, 0]}],
//    "spin": [-90, 90], "stretch": 0.05, "texture": "ParticleSpark", "blend": "Additive",
//    "space": "World", "shape": "Ball", "facing": "Camera", "maxParticles": 64, "seed": 7}

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

namespace sc::render {

class RenderScene;

// `count` particles born at once, `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0;  // seconds from the start of the cycle, 0..duration
    int count = 1;
    static void bind(TypeBinder<ParticleBurst>& b);
};

// A key of a curve over a particle's life: `time` 0 (birth) .. 1 (death); between keys the value
// goes linearly, before the first and after the last it holds.
struct ParticleFloatKey {
    float time = 0;
    float value = 1;
    static void bind(TypeBinder<ParticleFloatKey>& b);
};
struct ParticleColorKey {
    float time = 0;
    Color color{1, 1, 1, 1};  // channels above 1 read as glowing with additive blending
    static void bind(TypeBinder<ParticleColorKey>& b);
};

// Where the particles live once born.
enum class ParticleSpace : int {
    World = 0,  // they stay where they were born: a moving emitter leaves them behind (smoke trails)
    Local = 1,  // they move with the object (a glow round a hand)
};

// Where particles are born and which way they go.
enum class ParticleShape : int {
    Ball = 0,  // anywhere in a ball of shapeRadius, in a cone of coneAngle round the forward (+Z)
    Ring = 1,  // on a circle of shapeRadius round the object's up (Y), outwards along the radius,
               // tilted up by up to coneAngle (a negative speed goes inwards)
};

// Which way each particle's quad faces.
enum class ParticleFacing : int {
    Camera = 0,      // turned to the camera (stretched along the motion with `stretch`)
    Horizontal = 1,  // lying flat in the object's XZ plane for Local, the ground's for World (rings, scorch)
};

// What the renderer reads of one live particle. Positions and velocities are in world space, or
// the object's space for ParticleSpace::Local.
struct Particle {
    Vec3 origin{0};      // where it was born
    float birth = 0;     // system seconds
    Vec3 velocity{0};    // at birth, metres per second
    float lifetime = 1;  // seconds
    float size = 1;      // metres across at birth (before sizeOverLife)
    float rotation = 0;  // degrees at birth, about the view axis
    float spin = 0;      // degrees per second
    float random = 0;    // 0..1, the particle's own
};

class ParticleSystem : public Component {
public:
    // ---- Emission ----
    bool playOnAwake = true;  // play from the start each time it is enabled
    bool looping = false;     // emission starts over every `duration`
    float duration = 1;       // seconds a cycle of emission lasts
    float rate = 10;          // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    int maxParticles = 100;  // alive at once, 1..10000
    int seed = 0;            // the random values of every particle follow from it

    // ---- Each particle at birth; [min, max] ranges pick uniformly ----
    Vec2 lifetime{1, 1};    // seconds
    Vec2 startSpeed{1, 1};  // metres per second
    ParticleShape shape = ParticleShape::Ball;
    float coneAngle = 25;        // degrees between the object's forward (+Z) and a direction; 180: all round
    float shapeRadius = 0;       // metres: the ball's or the ring's radius
    Vec2 startSize{0.5f, 0.5f};  // metres across
    Vec2 spin{0, 0};             // degrees per second (the start rotation is random)

    // ---- Over its life ----
    float gravity = 0;                            // metres per second squared, down (world −Y); negative rises (smoke)
    float drag = 0;                               // 1/s: the part of its speed it loses each second, as e^(−drag·t)
    std::vector<ParticleFloatKey> sizeOverLife;   // multiplies startSize; empty: 1
    std::vector<ParticleColorKey> colorOverLife;  // multiplies `color` and the texture; empty: white
    Color color{1, 1, 1, 1};
    // Seconds of its motion a particle is drawn stretched along (a streak, as for sparks and
    // tracers); 0: a round quad that spins.
    float stretch = 0;

    // ---- Drawing ----
    TextureRef texture;                     // null: a soft round dot
    BlendMode blend = BlendMode::Additive;  // Alpha or Additive (Opaque draws as Alpha)
    ParticleSpace space = ParticleSpace::World;
    ParticleFacing facing = ParticleFacing::Camera;

    // ---- Control ----
    // Clears the particles and emits from the start.
    void play();
    // Ends emission; the particles alive live out their lives.
    void stop();
    // Removes every particle (emission goes on if playing).
    void clear();
    // `count` particles born now, whether or not it plays (up to maxParticles alive).
    void emit(int count);

    // ---- State ----
    bool isEmitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    int aliveCount() const { return int(particles_.size()); }
    // Seconds since play() (game time).
    double time() const { return time_; }
    // Births so far, skipped ones included (the count the random values follow).
    uint32_t births() const { return births_; }
    const std::vector<Particle>& particles() const { return particles_; }

    // Sampled like the shader does, for the renderer's bounds and for tests.
    static float sampleSize(const std::vector<ParticleFloatKey>& keys, float t);
    static Color sampleColor(const std::vector<ParticleColorKey>& keys, float t);
    // A particle's position after `age` seconds of its motion, with this system's gravity and
    // drag (in its space).
    Vec3 positionAt(const Particle& p, float age) const;
    // The world-space direction of gravity in this system's space (metres per second squared).
    Vec3 gravityVector() const;

    // Frames of the system's life: the renderer's culling sphere, in world space.
    void worldBounds(Vec3& centre, float& radius) const;

    static void bind(TypeBinder<ParticleSystem>& b);
    ~ParticleSystem() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void advance(double dt);
    // Fills due_ with the birth times in [from, to) (system seconds), in birth order.
    void bornBetween(double from, double to);
    // The emitter's pose `f` (0..1) of the way from the last frame to now; the origin and no
    // turn in local space.
    Vec3 emitterPosition(float f) const;
    Quat emitterRotation(float f) const;
    // One birth at system time `at`, the emitter at `position`/`rotation` (world space, or the
    // identity for local space).
    void spawn(double at, const Vec3& position, const Quat& rotation);
    // Drops the particles dead by system time `t`.
    void retire(double t);

    std::vector<Particle> particles_;  // in birth order
    std::vector<double> due_;          // scratch: this frame's birth times
    double nextDeath_ = 1e300;         // system seconds of the first death to come (none: huge)
    double time_ = 0;                  // system seconds since play()
    bool emitting_ = false;
    uint32_t births_ = 0;
    Vec3 lastPosition_{0};           // the emitter at the last frame, world space: births between two
    Quat lastRotation_{1, 0, 0, 0};  // frames are spread along its path
    bool havePose_ = false;
    RenderScene* scene_ = nullptr;
};

}  // namespace sc::render
