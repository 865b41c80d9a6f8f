#pragma once
// The frame loops: headless (fixed steps as fast as the CPU allows) and in a window (real time,
// drawn, heard). The frames-per-second benchmark is in app/FpsBench.h.

#include "app/Scenario.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc {

class Game;
class StartupMarks;
namespace bot {
class CareerBot;
}  // namespace bot
namespace ui {
class PreparedFonts;
}  // namespace ui

struct Screenshot {
    double at = 0;  // unscaled seconds
    std::filesystem::path file;
    bool taken = false;
};

struct RunOptions {
    bool headless = false;
    bool gles = false;                     // an OpenGL ES 3.0 context (the phones' API) instead of OpenGL 3.3 core
    double seconds = 0;                    // stop after this much unscaled time; 0: run until closed or quit
    double dt = 1.0 / 60.0;                // headless frame step, s
    std::optional<uint64_t> dtJitterSeed;  // headless frame steps varying between 1/90 and 1/15 s instead
    int windowWidth = 1280;                // pixels of the window when one opens
    int windowHeight = 720;
    std::vector<Screenshot> screenshots;
    std::optional<Scenario> scenario;
    std::string scenarioFile;
    bot::CareerBot* bot = nullptr;       // plays the career by touch; the run ends when it has won or given up
    StartupMarks* startup = nullptr;     // marks the window, renderer, UI and first frame when set
    ui::PreparedFonts* fonts = nullptr;  // the UI's font atlas, rasterised while the game starts
};

// Runs the game in `game` (its first scene already loaded) and returns the exit status.
int runGame(Game& game, RunOptions& options);

}  // namespace sc
