#pragma once
// A strip through points that turns to face the camera: the geometry that LineRenderer and
// TrailRenderer draw. Built on the CPU for each camera (the strip's sides depend on where the
// camera is), so it costs no GL and can be checked without a window.

#include "platform/core/Math.h"

#include <vector>

namespace sc::render {

// One point of the strip's centre line.
struct RibbonPoint {
    Vec3 position{0};  // world space, metres
    float width = 0;   // metres across, centred on the point
    Color color{1, 1, 1, 1};
    float u = 0;  // texture coordinate along the strip (the across coordinate v runs 0..1)
};

struct RibbonVertex {
    Vec3 position{0};
    Color color{1, 1, 1, 1};
    Vec2 uv{0};
};

// Appends the strip through `points` as triangles, six vertices a segment, to `out`. At each
// point the strip's side is perpendicular both to the line there (the direction from the point
// before to the point after) and to the direction to `cameraPosition`, so the strip is seen
// face-on from the camera. A point seen end-on, or equal to its neighbours, is skipped (the strip
// joins the points either side of it). Fewer than two usable points append nothing.
void appendRibbon(const std::vector<RibbonPoint>& points, const Vec3& cameraPosition, std::vector<RibbonVertex>& out);

}  // namespace sc::render
