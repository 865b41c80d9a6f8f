#pragma once
// Building the tiles of a navigation mesh with Recast, and the cache file that keeps built tiles
// between runs. Internal to src/platform/nav (Navigation uses it; tests read the cache format).
//
// Cache file, little-endian as written on the machine that built it:
//   "SCNAVMSH"        8 bytes, magic
//   format version    u32 (kCacheVersion)
//   Detour version    u32 (the tiles' data format)
//   fingerprint       u64 (NavInput::fingerprint of the geometry and settings it was built from)
//   mesh parameters   3 × f32 origin, f32 tile width, f32 tile depth, i32 max tiles, i32 max polygons
//   tile count        u32
//   tiles             per tile: u32 size, then that many bytes of Detour tile data
//   checksum          u64, FNV-1a of every byte before it
// Files are written to a temporary name and renamed, so a crash leaves the old file or the new one.

#include "platform/nav/Navigation.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sc::nav {

inline constexpr uint32_t kCacheVersion = 1;

// FNV-1a, 64 bits: the fingerprint of build inputs and the checksum of cache files.
class Fnv64 {
public:
    void addBytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    template <class T>
    void addValue(const T& v) {
        addBytes(&v, sizeof v);
    }
    void addText(std::string_view s) { addBytes(s.data(), s.size()); }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Why `input` and `settings` cannot be built, or "" when they can.
std::string validateInput(const NavInput& input, const NavBuildSettings& settings);

// A name without folders or anything a shell or a path reads specially: letters, digits, '.',
// '-' and '_', not starting with '.'.
bool isPlainFileName(std::string_view name);

struct TileBuild {
    NavMeshPtr mesh;      // null on failure
    int tiles = 0;        // tiles holding polygons
    std::string problem;  // why it failed
};
// Builds every tile (on all cores; the result does not depend on how many) and adds them to a new
// Detour mesh. `input` must have passed validateInput.
TileBuild buildTiles(const NavInput& input, const NavBuildSettings& settings);

struct CacheLoad {
    NavMeshPtr mesh;  // null when the file is not used
    int tiles = 0;
    std::string problem;  // why the file is unusable; empty when it is sound but of other geometry
};
CacheLoad loadCache(const std::filesystem::path& file, uint64_t fingerprint);
// Writes `mesh` to `file` (through a temporary file); the reason on failure, "" on success.
std::string saveCache(const std::filesystem::path& file, uint64_t fingerprint, const dtNavMesh& mesh);

}  // namespace sc::nav
