/*
 * Walks the centre line once, turns each usable point into a left and a right edge vertex, and
 * joins that pair to the last one kept with two triangles.
 */
#include "platform/render/Ribbon.h"

namespace sc::render {

void appendRibbon(const std::vector<RibbonPoint>& points, const Vec3& cameraPosition, std::vector<RibbonVertex>& out) {
    const size_t n = points.size();
    if (n < 2) return;
    RibbonVertex prevLeft, prevRight;
    bool havePrev = false;
    for (size_t i = 0; i < n; ++i) {
        const RibbonPoint& p = points[i];
        // The ends have one neighbour and stand in for the other: with n = 3, point 0 uses
        // points[1] - points[0] and point 1 uses points[2] - points[0].
        const Vec3 along = points[std::min(i + 1, n - 1)].position - points[i > 0 ? i - 1 : 0].position;
        Vec3 side = glm::cross(along, cameraPosition - p.position);
        // Normalising a zero side would give NaN; skipping before prevLeft and prevRight change
        // lets the next point join the last good one.
        if (glm::length2(side) < 1e-12f) continue;  // seen end-on, or equal points
        side = glm::normalize(side) * (p.width * 0.5f);
        const RibbonVertex left{p.position - side, p.color, {p.u, 0.0f}};
        const RibbonVertex right{p.position + side, p.color, {p.u, 1.0f}};
        if (havePrev) out.insert(out.end(), {prevLeft, prevRight, right, prevLeft, right, left});
        prevLeft = left;
        prevRight = right;
        havePrev = true;
    }
}

}  // namespace sc::render
