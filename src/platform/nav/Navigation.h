#pragma once
// The navigation mesh of one world, over Recast (building), Detour (queries) and DetourCrowd
// (agents). A NavMeshSurface in the scene builds or loads the mesh when the scene loads; path
// queries and agents use whichever mesh is loaded. Agents move once per frame, before Update.

#include "platform/core/Math.h"
#include "platform/nav/NavMeshPath.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMesh;  // Detour's mesh, for benchmarks that query it directly

namespace sc {
class World;
class Log;
}  // namespace sc

namespace sc::nav {

class NavMeshAgent;

struct NavBuildSettings {
    float cellSize = 0.3f;        // metres, horizontal voxel size (> 0)
    float cellHeight = 0.2f;      // metres, vertical voxel size (> 0)
    float agentHeight = 2.0f;     // metres: less headroom than this is not walkable
    float agentRadius = 0.5f;     // metres: the mesh keeps this far from walls and edges
    float agentMaxClimb = 0.45f;  // metres, steps an agent can climb
    float agentMaxSlope = 45.0f;  // degrees, 0..90: steeper tops are not walkable
    float tileSize = 48.0f;       // metres per tile edge (at least 8 cells)
};

// The walkable geometry fed to Recast: world-space triangles.
struct NavInput {
    std::vector<float> vertices;  // x, y, z per vertex (metres)
    // Three vertex indices per triangle. A triangle is ground when its front face looks up: its
    // corners go clockwise seen from above, the game's front-face winding (render::Mesh); one
    // seen from below (the underside of a box) is never walkable.
    std::vector<int> triangles;
    // A hash of the triangles and the build settings: a cache file is reused only when it matches.
    uint64_t fingerprint(const NavBuildSettings& settings) const;
};

class Navigation {
public:
    // `cacheDir`: the writable folder where cache files named by NavMeshSurface are kept (the
    // user's cache folder; made when first written); none: built meshes are not saved.
    // `shippedDir`: a read-only folder of caches that come with the game (the assets' scenes
    // folder, read through the file service so that it may be inside a package), tried first.
    // `log` gets one line per build or cache load and every problem with a cache file.
    Navigation(Log& log, std::optional<std::filesystem::path> cacheDir, std::filesystem::path shippedDir = {});
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // ---- The mesh ----------------------------------------------------------------------------
    // Builds from `input` (or loads `cacheFile` when its fingerprint matches, and writes it after
    // a build when the folder is writable). False with the message in `error` on failure; the
    // previous mesh is then kept. A damaged or unwritable cache file is one warning, never a
    // failure; `cacheFile` must be a plain file name (no folders), else it is not used. Agents
    // move over to the new mesh and keep their destinations.
    bool build(const NavInput& input, const NavBuildSettings& settings, const std::string& cacheFile,
               std::string* error);
    bool hasMesh() const;
    // Drops the mesh; agents lose their paths, stay registered and join the next mesh.
    void clear();
    // Whether the last build() was served from the cache file.
    bool loadedFromCache() const;
    // Tiles holding polygons in the current mesh (0 without one).
    int tileCount() const;
    // Counts every mesh built, loaded or cleared: whoever built a mesh can tell whether it is still
    // the current one.
    uint64_t meshGeneration() const;
    // Detour's mesh (null without one), for benchmarks that compare against bare Detour queries.
    const dtNavMesh* detourMesh() const;

    // ---- Queries -----------------------------------------------------------------------------
    // How far an end point may be from the mesh and still be snapped onto it: half-extents of the
    // search box, metres. 4 m up and down lets a point at street height find a raised sidewalk or
    // a slope; 2 m across snaps a point beside a kerb or a wall, while a point well inside a
    // building's footprint finds nothing. The mesh lies within half a cell height of the ground.
    static constexpr float kSnapHorizontal = 2.0f;
    static constexpr float kSnapVertical = 4.0f;

    // Corners from `from` to `to` (each snapped to the mesh, see above), start and end included.
    // False and an empty PathInvalid path when either end is off the mesh or no polygon route
    // joins them (an island). True with PathPartial when the search gave up before the end (a
    // route longer than the search can hold): the corners then lead to the point nearest the end.
    // `areaMask`: bits of the navigation areas the path may cross (kAllAreas: all of them).
    bool calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) const;
    // The mesh point nearest `p` within `maxDistance` metres.
    std::optional<Vec3> samplePosition(const Vec3& p, float maxDistance) const;

    // ---- Agents --------------------------------------------------------------------------------
    void step(float dt);  // moves every agent; called once per frame with the frame's game time
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc::nav
