/*
 * Turns world positions and yaws into map coordinates by plain arithmetic on centre, heading and
 * radius, keeping no state between calls. A marker typically goes through toMap, then onMap or
 * clampToEdge.
 */
#include "platform/ui/MapView.h"

#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>

namespace sc::ui {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

void MapArea::bind(TypeBinder<MapArea>& b) {
    b.field("min", &MapArea::min).field("max", &MapArea::max).field("color", &MapArea::color);
}

// With heading 90, up is (1, 0) and right is (0, -1), so at radius 100 a point 100 metres along +X
// from the centre lands at (0, 1).
Vec2 MapView::toMap(Vec2 world) const {
    const float h = heading * kDegToRad;
    const Vec2 up{std::sin(h), std::cos(h)};      // world X/Z of the map's up
    const Vec2 right{std::cos(h), -std::sin(h)};  // and of its right: up turned 90° clockwise seen from above
    const Vec2 d = world - centre;
    const float r = radius > 0 ? radius : 1;
    return {(d.x * right.x + d.y * right.y) / r, (d.x * up.x + d.y * up.y) / r};
}

bool MapView::onMap(Vec2 at, float inset) {
    const float edge = 1 - inset;
    return std::abs(at.x) <= edge && std::abs(at.y) <= edge;
}

// Scaling both axes alike keeps the direction: (2, 1) with inset 0.1 becomes (0.9, 0.45).
Vec2 MapView::clampToEdge(Vec2 at, float inset) {
    const float edge = 1 - inset;
    const float far = std::max(std::abs(at.x), std::abs(at.y));
    if (far <= edge) return at;
    return at * (edge / far);
}

float MapView::mapRotation(float yaw) const {
    // fmod keeps the sign of its input: yaw 10 with heading 350 gives -340, then 20.
    float r = std::fmod(yaw - heading, 360.0f);
    if (r < 0) r += 360;
    return r;
}

void MapView::bind(TypeBinder<MapView>& b) {
    b.field("background", &MapView::background)
        .field("border", &MapView::border)
        .field("borderWidth", &MapView::borderWidth)
        .field("cornerRadius", &MapView::cornerRadius)
        .field("areas", &MapView::areas)
        .field("routeColor", &MapView::routeColor)
        .field("routeWidth", &MapView::routeWidth)
        .field("showNorth", &MapView::showNorth)
        .field("radius", &MapView::radius);
}

void registerMapView(Registry& registry) {
    registry.record<MapArea>("MapArea", [](TypeBinder<MapArea>& b) { MapArea::bind(b); });
    registry.component<MapView>("MapView");
}

}  // namespace sc::ui
