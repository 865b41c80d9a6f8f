#pragma once
// A map drawn in a UI rect: a top view of the ground (coloured rectangles in world X/Z), a line
// over it (a route) and markers, seen from a centre point with a heading that points up. The
// game fills in where the view is and what to mark each frame; the UI renderer draws it, clipped
// to its rect. The maths of where a world point lands is here, so it is tested without a window.
//
// Map coordinates: the rect's centre is (0, 0), its edges are at ±1, +x right and +y up. A world
// point `radius` metres ahead of the centre (along the heading) is at (0, 1).

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <string>
#include <vector>

namespace sc {

template <class T>
class TypeBinder;
class Registry;

namespace ui {

// A rectangle of the ground, world X/Z metres: a block, a park, a square...
struct MapArea {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Color color{1, 1, 1, 1};

    static void bind(TypeBinder<MapArea>& b);
};

enum class MapMarkerShape : int { Dot = 0,
                                  Arrow = 1,
                                  Target = 2 };

// One mark on the map, in map coordinates (the game places it; see MapView::toMap).
struct MapMarker {
    Vec2 at{0, 0};
    MapMarkerShape shape = MapMarkerShape::Dot;
    Color color{1, 1, 1, 1};
    float size = 8;      // reference pixels: the dot's radius, the arrow's half length
    float rotation = 0;  // degrees clockwise from up (arrows)
};

class MapView : public Component {
public:
    // ---- Set in the scene ----
    Color background{0.08f, 0.10f, 0.14f, 0.85f};  // outside every area
    Color border{1, 1, 1, 0.75f};
    float borderWidth = 3;       // reference pixels
    float cornerRadius = 12;     // reference pixels, of the background and the border
    std::vector<MapArea> areas;  // drawn in order, later on top
    Color routeColor{0.25f, 0.75f, 1, 1};
    float routeWidth = 5;   // reference pixels
    bool showNorth = true;  // an "N" on the rim, in the direction of +Z

    // ---- Set by the game each frame ----
    Vec2 centre{0, 0};        // world X/Z at the middle of the map, metres
    float heading = 0;        // degrees: the world yaw (0 looks along +Z, 90 along +X) that points up
    float radius = 100;       // metres from the centre to an edge
    std::vector<Vec2> route;  // world X/Z points of the line, in order
    std::vector<MapMarker> markers;

    // Where world point `world` (X/Z) lands, in map coordinates; outside ±1 is off the map.
    Vec2 toMap(Vec2 world) const;
    // Whether a point in map coordinates lies on the map, `inset` (map units) inside its edge.
    static bool onMap(Vec2 at, float inset = 0);
    // `at` moved along the line from the centre onto the square `inset` inside the edge when it
    // lies beyond it; unchanged inside.
    static Vec2 clampToEdge(Vec2 at, float inset = 0);
    // Degrees clockwise from up on the map of something facing world yaw `yaw`.
    float mapRotation(float yaw) const;

    static void bind(TypeBinder<MapView>& b);
};

void registerMapView(Registry& registry);

}  // namespace ui
}  // namespace sc
