#pragma once
// The frames-per-second benchmark mode (`stormcity --bench-fps`).

#include <filesystem>
#include <optional>

namespace sc {

// Draws, in a 1280×720 window without vertical sync, the menu and a field of 2,000 boxes for
// `seconds` each, then the gameplay city at each graphics quality (low, medium, high) for
// `seconds` each along two fixed camera paths, a street and the roofs; prints one line for each
// with its frames per second and, for the city, the game's own CPU time a frame, the draw calls
// and the triangles. With `picturesDir`, also writes the middle of each city path at each level
// there as city-<level>-<path>.png. Returns the exit status.
int runFpsBenchmark(const std::filesystem::path& assetsDir, double seconds,
                    const std::optional<std::filesystem::path>& picturesDir = std::nullopt);

}  // namespace sc
