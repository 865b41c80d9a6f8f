// The preference store's open path: an input is the whole preference file. Whatever it holds,
// opening gives a working store (the file's values, or defaults with one warning) and never
// changes a file it refused.

#include "FuzzSupport.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

#include <cstdio>
#include <iterator>

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = sc::fuzz::scratchAssets({});
    const fs::path file = dir / "prefs.sqlite";
    for (const char* extra : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + extra);
    sc::fuzz::writeFile(file, sc::fuzz::text(data, size));

    sc::Log log;
    log.setEcho(false);
    bool refused = false;
    {
        auto prefs = sc::SqlitePrefs::open(file, log, nullptr, std::chrono::milliseconds(0));
        refused = !prefs->persistent();
        const int mc = prefs->getInt("MC");
        prefs->setInt("MC", mc + 1);
        prefs->flush();
        if (!refused && prefs->getInt("MC") != mc + 1) __builtin_trap();
    }
    if (refused && readAll(file) != sc::fuzz::text(data, size)) __builtin_trap();  // a refused file is never written
    return 0;
}
