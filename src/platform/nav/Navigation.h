#pragma once
// The navigation mesh of one world, over Recast (building), Detour (queries) and DetourCrowd
// (agents). A NavMeshSurface in the scene builds or loads the mesh when the scene loads; path
// queries and agents use whichever mesh is loaded. Agents move once per frame, before Update.

#include "platform/core/Math.h"
#include "platform/nav/NavMeshPath.h"

#include <filesystem>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sc {
class World;
class Log;
}  // namespace sc

namespace sc::nav {

class NavMeshAgent;

struct NavBuildSettings {
    float cellSize = 0.3f;        // metres, horizontal voxel size
    float cellHeight = 0.2f;      // metres
    float agentHeight = 2.0f;     // metres
    float agentRadius = 0.5f;     // metres
    float agentMaxClimb = 0.45f;  // metres, steps an agent can climb
    float agentMaxSlope = 45.0f;  // degrees
    float tileSize = 48.0f;       // metres per tile edge
};

// The walkable geometry fed to Recast: world-space triangles.
struct NavInput {
    std::vector<float> vertices;  // x, y, z per vertex (metres)
    std::vector<int> triangles;   // three vertex indices per triangle, counter-clockwise seen from above
    // A hash of the triangles and the build settings: a cache file is reused only when it matches.
    uint64_t fingerprint(const NavBuildSettings& settings) const;
};

class Navigation {
public:
    // `cacheDir`: where cache files named by NavMeshSurface live (the assets' scenes folder);
    // `log` gets one line per build or cache load and every problem with a cache file.
    Navigation(Log& log, std::filesystem::path cacheDir);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // ---- The mesh ----------------------------------------------------------------------------
    // Builds from `input` (or loads `cacheFile` when its fingerprint matches, and writes it after
    // a build when the folder is writable). False with the message in `error` on failure; the
    // previous mesh is then kept.
    bool build(const NavInput& input, const NavBuildSettings& settings, const std::string& cacheFile,
               std::string* error);
    bool hasMesh() const;
    void clear();
    // Whether the last build() was served from the cache file.
    bool loadedFromCache() const;

    // ---- Queries -----------------------------------------------------------------------------
    // Corners from `from` to `to` (each snapped to the mesh within a few metres). False and an
    // empty path when either end is off the mesh or no polygon route joins them.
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
