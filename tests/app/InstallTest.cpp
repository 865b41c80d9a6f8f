// The game installed with `cmake --install` runs from its prefix alone: the prefix is installed
// into a scratch folder, moved elsewhere, and the installed game plays a short headless run
// there with the source tree (and the build folder inside it) hidden behind an empty mount in
// a mount namespace of its own, so nothing can be read from them. Where namespaces cannot be
// made (not root), the run goes on with the tree in place, and the trace still shows where the
// assets came from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(STORMCITY_SOURCE_ASSETS).parent_path();

int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }
std::string shellQuoted(const fs::path& p) { return shellQuoted(p.string()); }

struct Scratch {
    fs::path root = fs::temp_directory_path() / ("stormcity-install-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TEST(Install, TheInstalledGameRunsFromAMovedPrefixWithoutTheSourceTree) {
    Scratch scratch;
    const fs::path staged = scratch.root / "staged";
    ASSERT_EQ(shell(std::string(STORMCITY_CMAKE) + " --install " + shellQuoted(std::string(STORMCITY_BUILD_DIR)) + " --prefix " +
                    shellQuoted(staged) + " >" + shellQuoted(scratch.root / "install.txt") + " 2>&1"),
              0)
        << readFile(scratch.root / "install.txt");
    const fs::path prefix = scratch.root / "moved" / "opt-stormcity";
    fs::create_directories(prefix.parent_path());
    fs::rename(staged, prefix);
    for (const char* file : {"bin/stormcity", "share/stormcity/scenes/scenes.json", "share/stormcity/fonts/DejaVuSans.ttf",
                             "share/stormcity/fonts/DejaVuSans.LICENSE", "share/applications/stormcity.desktop",
                             "share/icons/hicolor/256x256/apps/stormcity.png", "share/doc/StormCity/README.md"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    // The sanitizer run's leak suppressions live in the source tree, which the run cannot see:
    // it gets a copy.
    std::string leakOptions;
    if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
        std::string options = lsan;
        const size_t at = options.find("suppressions=");
        if (at != std::string::npos) {
            const size_t start = at + std::string("suppressions=").size();
            const size_t end = std::min(options.find(':', start), options.size());
            const fs::path copy = scratch.root / "lsan.supp";
            fs::copy_file(options.substr(start, end - start), copy);
            options.replace(start, end - start, copy.string());
        }
        leakOptions = " LSAN_OPTIONS=" + shellQuoted(options);
    }
    // The sandbox scene (5) builds its navigation mesh from a cache shipped with its scenes.
    const fs::path trace = scratch.root / "trace.jsonl";
    const std::string game = "env -u STORMCITY_ASSETS" + leakOptions + " " + shellQuoted(prefix / "bin" / "stormcity") +
                             " --headless --scene 5 --seconds 0.5 --data-dir " + shellQuoted(scratch.root / "data") +
                             " --trace " + shellQuoted(trace);
    const bool canHide = shell("unshare -m true >/dev/null 2>&1") == 0;
    const std::string run =
        canHide ? "unshare -m sh -c 'mount -t tmpfs none \"$0\" && exec \"$@\"' " + shellQuoted(kSource) + " " + game : game;
    if (!canHide) std::cout << "[ note     ] no mount namespace here: the source tree stays visible\n";
    ASSERT_EQ(shell("cd " + shellQuoted(scratch.root) + " && " + run + " 2>" + shellQuoted(scratch.root / "err.txt")), 0)
        << readFile(scratch.root / "err.txt");
    const std::string records = readFile(trace);
    EXPECT_NE(records.find(R"("kind":"scene","name":"sandbox")"), std::string::npos) << records;
    const std::string shippedCache = (prefix / "share" / "stormcity" / "scenes" / "sandbox.navmesh").string();
    EXPECT_NE(records.find("Navigation mesh loaded from " + shippedCache), std::string::npos) << records;

    ASSERT_EQ(shell(shellQuoted(prefix / "bin" / "stormcity") + " --version >" + shellQuoted(scratch.root / "version.txt")), 0);
    EXPECT_EQ(readFile(scratch.root / "version.txt"), "stormcity " STORMCITY_VERSION "\n");
}

}  // namespace
