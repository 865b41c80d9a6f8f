#pragma once
// Vectors, quaternions and the game-maths helpers components use. Built on GLM; game code
// includes this header, never GLM itself.
//
// Axes: +X right, +Y up, +Z forward; distances in metres; angles in degrees at this API.
// Euler angles apply Z, then X, then Y (roll, pitch, yaw). The identity rotation looks along +Z.

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>

namespace sc {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr float kEpsilon = 1e-5f;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

inline Quat identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees: Z first, then X, then Y.
inline Quat euler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of euler().
inline Vec3 eulerAngles(const Quat& q) {
    // In double: near a pitch of ±90° the angles come from small matrix entries.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    // For R = Ry * Rx * Rz (GLM's m[column][row]): m[2][1] = -sin(x), m[0][1] = cos(x) sin(z),
    // m[1][1] = cos(x) cos(z), m[2][0] = sin(y) cos(x), m[2][2] = cos(y) cos(x).
    const double sx = -m[2][1];
    const double cx = std::hypot(m[0][1], m[1][1]);
    // atan2 keeps the pitch accurate near ±90°, where asin(sx) is not.
    const double x = std::atan2(sx, cx);
    double y, z;
    if (cx > 1e-7) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: only yaw ± roll is defined; fold roll into yaw
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](double rad) {
        double deg = std::fmod(glm::degrees(rad), 360.0);
        if (deg < 0) deg += 360.0;
        const auto out = static_cast<float>(deg);
        return out >= 360.0f ? 0.0f : out;  // -1e-9 wraps to 360 - 1e-9, which rounds to 360.0f
    };
    return {wrap(x), wrap(y), wrap(z)};
}

// Rotation whose forward (+Z) looks along `forward` with `up` as near to up as possible.
inline Quat lookRotation(const Vec3& forward, const Vec3& up = kUp) {
    if (glm::length2(forward) < kEpsilon * kEpsilon) return identity();
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    if (glm::length2(r) < kEpsilon * kEpsilon) r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kRight, f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// Spherical interpolation, t clamped to [0, 1].
inline Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

inline float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Moves `current` towards `target` by at most `maxDelta`, never past it.
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < kEpsilon) return target;
    return current + d / len * maxDelta;
}

// Critically damped smoothing towards `target`; `velocity` carries state between calls.
// smoothTime and dt in seconds; the result never overshoots the target.
inline float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                        float maxSpeed = INFINITY) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float clampedTarget = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * expo;
    float out = clampedTarget + (change + temp) * expo;
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.0f;
    }
    return out;
}
inline Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                       float maxSpeed = INFINITY) {
    return {smoothDamp(current.x, target.x, velocity.x, smoothTime, dt, maxSpeed),
            smoothDamp(current.y, target.y, velocity.y, smoothTime, dt, maxSpeed),
            smoothDamp(current.z, target.z, velocity.z, smoothTime, dt, maxSpeed)};
}

inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }

}  // namespace math
}  // namespace sc
