#pragma once
// A small test level for the navigation tests, as NavInput triangles. The floor's top is at the
// city's street height (−14.5 m), so the route line's fixed end height meets it.
//
//   seen from above (x right, z up):         island x 30..40, z −5..5 (a gap of 10 m)
//                                            platform x −40..−30, 4 m up, reached by a ramp
//   floor x −20..20, z −20..20               from x −30 down to the floor at x −20
//   wall x −1..1, z −12..20, 4 m tall        tower x 10..16, z −18..−12, 12 m tall (roof: no way up)
//                                            post x 14..15, z 14..15, 2 m tall (too small a top)

#include "platform/core/Log.h"
#include "platform/core/Traces.h"
#include "platform/nav/Navigation.h"

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace sc::test::nav {

inline constexpr float kStreet = -14.5f;

// An axis-aligned box with its faces wound outwards (tops are ground, undersides never).
inline void addBox(sc::nav::NavInput& in, const Vec3& lo, const Vec3& hi) {
    const int base = int(in.vertices.size() / 3);
    for (int i = 0; i < 8; ++i) {
        in.vertices.push_back((i & 1) ? hi.x : lo.x);
        in.vertices.push_back((i & 2) ? hi.y : lo.y);
        in.vertices.push_back((i & 4) ? hi.z : lo.z);
    }
    // Corner bits: 1 = +x, 2 = +y, 4 = +z. Clockwise seen from outside each face.
    const int tris[12][3] = {{2, 6, 7}, {2, 7, 3},  // top (+y)
                             {0, 1, 5},
                             {0, 5, 4},  // bottom
                             {0, 4, 6},
                             {0, 6, 2},  // −x
                             {1, 3, 7},
                             {1, 7, 5},  // +x
                             {0, 2, 3},
                             {0, 3, 1},  // −z
                             {4, 5, 7},
                             {4, 7, 6}};  // +z
    for (const auto& t : tris)
        for (int k : t) in.triangles.push_back(base + k);
}

// A sloped quad from the edge x = x0 (height y0) to x = x1 (height y1), across z0..z1.
inline void addRamp(sc::nav::NavInput& in, float x0, float y0, float x1, float y1, float z0, float z1) {
    const int base = int(in.vertices.size() / 3);
    in.vertices.insert(in.vertices.end(), {x0, y0, z0, x0, y0, z1, x1, y1, z1, x1, y1, z0});
    // Up-facing whichever way x runs.
    if (x1 > x0)
        in.triangles.insert(in.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        in.triangles.insert(in.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

inline sc::nav::NavInput testLevel() {
    sc::nav::NavInput in;
    addBox(in, {-20, kStreet - 1, -20}, {20, kStreet, 20});     // floor
    addBox(in, {-1, kStreet, -12}, {1, kStreet + 4, 20});       // wall
    addBox(in, {30, kStreet - 1, -5}, {40, kStreet, 5});        // island
    addBox(in, {-40, kStreet + 3, -5}, {-30, kStreet + 4, 5});  // platform
    addRamp(in, -30, kStreet + 4, -20, kStreet, -5, 5);         // ramp, about 22°
    addBox(in, {10, kStreet, -18}, {16, kStreet + 12, -12});    // tower
    addBox(in, {14, kStreet, 14}, {15, kStreet + 2, 15});       // post
    return in;
}

// Settings that build the test level quickly (coarser than the game's).
inline sc::nav::NavBuildSettings testSettings() {
    sc::nav::NavBuildSettings s;
    s.tileSize = 24.0f;
    return s;
}

// A log that keeps its lines.
struct CapturedLog {
    MemoryTrace trace;
    Log log{&trace, false};

    std::vector<std::string> lines(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& r : trace.records())
            if (r["kind"] == "log" && r["level"] == level) out.push_back(r["text"].get<std::string>());
        return out;
    }
    std::vector<std::string> warnings() const { return lines("warning"); }
    std::vector<std::string> infos() const { return lines("info"); }
};

inline float pathLength(const std::vector<Vec3>& corners) {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

}  // namespace sc::test::nav
