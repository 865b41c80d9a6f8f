/*
 * Plays bot careers in a row on one game and samples resident memory after each. Each round resets
 * the two stored preferences, runs a new bot in its own loop, then reads the memory. A world
 * failure or a failed scene load ends the soak at once, while an unwon career only counts against
 * the final status.
 */
#include "app/Soak.h"

#include "app/Game.h"
#include "app/HeadlessLoop.h"
#include "bot/CareerBot.h"
#include "platform/prefs/Prefs.h"

#include <fstream>
#include <unistd.h>

namespace sc {

uint64_t residentBytes() {
    // /proc/self/statm: total and resident size, in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t total = 0, resident = 0;
    if (!(statm >> total >> resident)) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return resident * uint64_t(page > 0 ? page : 4096);
}

int runSoak(Game& game, const SoakOptions& options, std::FILE* out) {
    World& world = game.world();
    uint64_t first = 0, last = 0;
    int won = 0;
    for (int career = 1; career <= options.careers; ++career) {
        // A fresh player: no progress, training not done, from the menu at normal speed.
        game.prefs().setInt("MC", 0);
        game.prefs().setInt("TutorialCompleted", 0);
        if (career > 1 && !world.loadSceneNow(0)) return 1;
        bot::BotOptions botOptions;
        botOptions.disrupt = true;
        botOptions.seed = options.seed + uint64_t(career);
        bot::CareerBot bot(world, botOptions);
        const double startedAt = world.clock().unscaledTime;
        {
            HeadlessLoop loop(game, nullptr, &bot);
            // The end is a clock time, not a duration: with the default limit, a career that
            // starts at 500 s is stopped at 4100 s.
            loop.run(startedAt + options.careerLimit, fixedStep(options.dt));
        }
        if (world.failure()) {
            std::fprintf(out, "soak: career %d: the world failed: %s\n", career, world.failure()->c_str());
            return 1;
        }
        last = residentBytes();
        // The baseline is taken after career 1, so what that career loads once and keeps is not
        // counted as growth.
        if (career == 1) first = last;
        if (bot.won()) ++won;
        std::fprintf(out, "soak: career %d: %s; stored MC %d, TutorialCompleted %d; resident %.1f MiB\n", career,
                     bot.summaryLine().c_str(), game.prefs().getInt("MC"), game.prefs().getInt("TutorialCompleted"),
                     double(last) / (1 << 20));
        if (bot.failure()) std::fprintf(out, "soak: career %d: bot: %s\n", career, bot.failure()->c_str());
        std::fflush(out);
    }
    // A first figure of 0 (unreadable) gives 0 % instead of a division by zero.
    const double growth = first ? (double(last) - double(first)) / double(first) * 100.0 : 0.0;
    std::fprintf(out, "soak: %d of %d careers won; resident after career 1 %.1f MiB, after career %d %.1f MiB (%+.1f %%)\n",
                 won, options.careers, double(first) / (1 << 20), options.careers, double(last) / (1 << 20), growth);
    return won == options.careers ? 0 : 1;
}

}  // namespace sc
