#pragma once
// The frames-per-second benchmark mode (`stormcity --bench-fps`).

#include <filesystem>

namespace sc {

// Draws the menu and then a field of 2,000 boxes for `seconds` each in a 1280×720 window without
// vertical sync, and prints the frames per second of each. Returns the exit status.
int runFpsBenchmark(const std::filesystem::path& assetsDir, double seconds);

}  // namespace sc
