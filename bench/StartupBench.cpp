// Start to first menu frame in a window, beside a bare SDL window that clears and swaps, in the
// same run: each iteration spawns `stormcity_bare_window` and `stormcity --bench-startup` (in
// turn first), and reads when each step of their start ended. Needs a display:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/stormcity_bench --benchmark_filter=Startup
//
// Counters are milliseconds from the spawn, averaged over the iterations: "bare" and "game" to
// the first frame on screen, "ratio" of the two, and the game's steps one by one (each the time
// since the step before it; "before main" is loading the program and its libraries).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Mark {
    std::string step;
    double ms;  // since the spawn
};

std::filesystem::path besideThisProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// Spawns `args` with its output on a pipe; the "startup <step> <ns>" lines it printed, as
// milliseconds since the spawn. Empty when it could not run or failed.
std::vector<Mark> spawnAndRead(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto spawned = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const long long t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
    std::vector<Mark> marks;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("startup ", 0) != 0) continue;
        const size_t last = line.rfind(' ');
        marks.push_back({line.substr(8, last - 8), double(std::atoll(line.c_str() + last + 1) - t0) / 1e6});
    }
    return marks;
}

double at(const std::vector<Mark>& marks, const std::string& step) {
    for (const Mark& m : marks)
        if (m.step == step) return m.ms;
    return -1;
}

void StartupBesideBareWindow(benchmark::State& state) {
    const std::string bare = besideThisProgram("stormcity_bare_window").string();
    const std::string game = besideThisProgram("stormcity").string();
    char dataDir[] = "/tmp/stormcity-startup-XXXXXX";
    if (!mkdtemp(dataDir)) {
        state.SkipWithError("no temporary folder for the game's stores");
        return;
    }
    const std::vector<std::string> gameArgs = {game, "--bench-startup", "--data-dir", dataDir};
    spawnAndRead(gameArgs);               // makes the stores, so every measured start opens existing ones
    std::map<std::string, double> steps;  // summed over iterations
    std::vector<std::string> order;
    double bareSum = 0, gameSum = 0;
    int64_t n = 0;
    for (auto _ : state) {
        std::vector<Mark> b, g;
        if (n % 2 == 0) {
            b = spawnAndRead({bare});
            g = spawnAndRead(gameArgs);
        } else {
            g = spawnAndRead(gameArgs);
            b = spawnAndRead({bare});
        }
        if (at(b, "first frame") < 0 || at(g, "first frame") < 0) {
            state.SkipWithError("a start failed (is there a display?)");
            break;
        }
        bareSum += at(b, "first frame");
        gameSum += at(g, "first frame");
        double previous = 0;
        for (const Mark& m : g) {
            const std::string name = m.step == "main" ? "before main" : m.step;
            if (!steps.count(name)) order.push_back(name);
            steps[name] += m.ms - previous;
            previous = m.ms;
        }
        ++n;
    }
    std::filesystem::remove_all(dataDir);
    if (n == 0) return;
    state.counters["bare"] = bareSum / double(n);
    state.counters["game"] = gameSum / double(n);
    state.counters["ratio"] = gameSum / bareSum;
    int i = 0;
    for (const std::string& name : order) {
        std::string key = std::to_string(i++) + " " + name;
        state.counters[key] = steps[name] / double(n);
    }
}
BENCHMARK(StartupBesideBareWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
