#pragma once
// Scenario files: timed actions that drive a headless (or windowed) run, for tests, bots and
// bug reports. A JSON array of {"at": unscaled seconds, "do": KIND, ...}; each action is applied
// at the first frame at or after its time, in file order. An action whose target is not there
// yet waits (and holds back those after it) until it is found; one never found is reported
// with its index when the run ends. The README lists the kinds.

#include "platform/core/Trace.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc {

class Game;

struct ScenarioAction {
    double at = 0;
    std::string kind;
    Json spec;  // the action as written
};

class Scenario {
public:
    // The largest scenario file read, bytes: thousands of times the longest one written by hand.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Reads and checks a scenario file; throws std::runtime_error naming the file and the
    // action's index on anything malformed, and naming the file when it is not a regular file
    // or is larger than kMaxFileBytes.
    static Scenario load(const std::filesystem::path& file);
    static Scenario parse(const Json& doc, const std::string& where);

    // Applies what is due; call once per frame from the input phase.
    void apply(Game& game);
    bool quitRequested() const { return quit_; }
    bool finished() const { return next_ >= actions_.size(); }
    // The first action still waiting for its target, as "action 3 (click Play): ...", if any.
    std::optional<std::string> pendingError() const;
    size_t size() const { return actions_.size(); }

private:
    // True when applied; false when its target is not there (yet); `why` says what is missing.
    bool run(Game& game, const ScenarioAction& action, size_t index, std::string& why);

    std::vector<ScenarioAction> actions_;
    size_t next_ = 0;
    bool quit_ = false;
    std::string waitingFor_;
    std::vector<std::string> releaseNextFrame_;  // keys pressed by a "key" action
};

}  // namespace sc
