#pragma once
// The soak: careers played one after another by the career bot in one process, with pauses,
// resumes, restarts and trips home at seeded random moments, and the process's resident memory
// written after each career, so that growth from one career to the next shows.

#include <cstdint>
#include <cstdio>

namespace sc {

class Game;

struct SoakOptions {
    int careers = 20;
    uint64_t seed = 1;          // career i disrupts with seed + i
    double dt = 1.0 / 60.0;     // frame step, s
    double careerLimit = 3600;  // unscaled s a career may take before the soak gives up
};

// Plays the careers on `game` (its menu loaded), resetting "MC" and "TutorialCompleted" before
// each, and writes one line per career to `out`, then the memory at the first and the last.
// Returns 0 when every career was won, 1 otherwise.
int runSoak(Game& game, const SoakOptions& options, std::FILE* out);

// The process's resident memory, bytes (0 where it cannot be read).
uint64_t residentBytes();

}  // namespace sc
