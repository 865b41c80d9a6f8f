#pragma once
// Marks a scene as navigable. When it wakes it gathers the scene's static geometry (every
// enabled non-trigger collider without a rigid body, on an object in `layerMask`), and builds
// the world's navigation mesh from it, or loads `cacheFile` (in the scenes folder) when that
// file was built from the same geometry.

#include "platform/core/Object.h"
#include "platform/nav/Navigation.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

namespace sc::nav {

class NavMeshSurface : public Component {
public:
    std::string cacheFile;  // e.g. "gameplay.navmesh"; empty: always built, never saved
    int layerMask = -1;     // layers whose colliders count as ground and walls
    NavBuildSettings settings;

    void Awake() override;
    // Removes the mesh with its scene, unless another surface has built one since.
    void OnDestroy() override;
    // Gathers the geometry and builds now (a level designer may call it after moving things).
    void BuildNavMesh();
    // The geometry BuildNavMesh would use: every box, sphere and capsule collider as a box, every
    // mesh collider's triangles, in world space.
    NavInput gatherGeometry() const;

    static void bind(TypeBinder<NavMeshSurface>& b);

private:
    uint64_t builtGeneration_ = 0;  // Navigation::meshGeneration() of the mesh it built; 0: none
};

}  // namespace sc::nav
