#pragma once
// A path on the navigation mesh: its corner points from start to end.

#include "platform/core/Math.h"

#include <vector>

namespace sc::nav {

enum class NavMeshPathStatus : int {
    PathComplete = 0,  // reaches the end point
    PathPartial = 1,   // ends at the mesh point nearest the end point
    PathInvalid = 2,   // no path: no corners
};

inline constexpr int kAllAreas = -1;  // area mask of every navigation area

struct NavMeshPath {
    std::vector<Vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void clear() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
};

}  // namespace sc::nav
