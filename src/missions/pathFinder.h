#pragma once
// The route line: a line along the navigation mesh from a start point placed in the scene to the
// hero. It stays empty until the gameplay controller gives it an end point (the hero) when a
// mission's first dialog is continued. Refreshed after all updates of each frame, so it follows a
// hero that moved in the same frame.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <vector>

class pathFinder : public sc::Component {
public:
    // The street height of the city (metres): the end of the route is always taken at this
    // height, so a hero flying above the streets still gets a route along them.
    static constexpr float kStreetHeight = -14.5f;

    sc::Ref<sc::Transform> Startpoint;       // where the route begins (set in the scene)
    sc::Ref<sc::Transform> EndPoint;         // where it ends; none until the hero is given
    sc::Ref<sc::render::LineRenderer> line;  // the drawn line, in world space

    // The route line that started last.
    static sc::Ref<pathFinder> Instance;

    void Start() override;
    void LateUpdate() override;

    // Lays the line through `positions`, in order.
    void CreateLines(const std::vector<sc::Vec3>& positions);

    static void bind(sc::TypeBinder<pathFinder>& b);
};
