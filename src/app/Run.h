#pragma once
// The frame loops: headless (fixed steps as fast as the CPU allows) and in a window (real time,
// drawn, heard). The frames-per-second benchmark is in app/FpsBench.h.

#include "app/Scenario.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc {

class Game;

struct Screenshot {
    double at = 0;  // unscaled seconds
    std::filesystem::path file;
    bool taken = false;
};

struct RunOptions {
    bool headless = false;
    double seconds = 0;      // stop after this much unscaled time; 0: run until closed or quit
    double dt = 1.0 / 60.0;  // headless frame step
    std::vector<Screenshot> screenshots;
    std::optional<Scenario> scenario;
    std::string scenarioFile;
};

// Runs the game in `game` (its first scene already loaded) and returns the exit status.
int runGame(Game& game, RunOptions& options);

}  // namespace sc
