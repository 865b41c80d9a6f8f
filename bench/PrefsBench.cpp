// What a preference write costs, beside the bare cost of putting 4 KB on the disk:
//   - BM_PrefBareWriteFsync: 4 KB written over the start of a file and fsync'ed (the floor), and
//     appended to it (/append);
//   - BM_PrefRawCommit/<journal>: one upsert outside a transaction on a SQLite connection with a full
//     sync, in each journal mode ("delete" is how the store wrote on the frame before it had a writer
//     thread; "wal" is what the writer uses);
//   - BM_PrefStoreDurableCommit: the store's setInt followed by flush(), the time until the value is
//     on the disk;
//   - BM_PrefStoreSetIntCaller: what setInt costs the thread that calls it (the game's frame), with
//     the writer waiting for work and with the writer busy;
//   - BM_PrefOpenCheck/<check>/<keys>: a fresh connection to a store of that many keys (the game
//     keeps 8) and the check the store runs at open, "integrity", beside the quicker "quick" that
//     misses a damaged index, and "none" (the connection and its first read only).
//   - BM_PrefStoreOpen/<keys>: the whole of SqlitePrefs::open and its close on such a store.
// The commits run kCommits times on a fresh file: a write-ahead log that grows with each commit and
// has not wrapped yet, as in a game's run, which stores a handful of values (a log that wraps after
// its automatic checkpoint at 1000 pages overwrites its old frames, which costs less: the file's
// size no longer changes with each sync).
// Each works in a scratch folder made under $STORMCITY_BENCH_DIR, or the current folder, so run it
// from a folder on the disk whose cost is wanted:
//
//   build/stormcity_bench --benchmark_filter=Pref

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/Sqlite.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageBytes = 4096;
constexpr benchmark::IterationCount kCommits = 500;

// A fresh folder, removed with what is in it.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("STORMCITY_BENCH_DIR");
        std::string pattern = (fs::path(base && *base ? base : ".") / "stormcity-prefs-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = fs::absolute(pattern);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// `append`: each write goes to the end of the file, so the file's size changes with every sync, as
// a write-ahead log's does until it wraps.
void bareWriteFsync(benchmark::State& state, bool append) {
    ScratchFolder folder;
    const fs::path file = folder / "bare";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError(("cannot open " + file.string() + ": " + std::strerror(errno)).c_str());
        return;
    }
    char page[kPageBytes];
    std::memset(page, 0, sizeof page);
    unsigned counter = 0;
    for (auto _ : state) {
        std::memcpy(page, &++counter, sizeof counter);  // new bytes each time
        const off_t at = append ? off_t(counter - 1) * off_t(sizeof page) : 0;
        if (::pwrite(fd, page, sizeof page, at) != static_cast<ssize_t>(sizeof page) || ::fsync(fd) != 0) {
            state.SkipWithError(("write or fsync failed: " + std::string(std::strerror(errno))).c_str());
            break;
        }
    }
    ::close(fd);
}
BENCHMARK_CAPTURE(bareWriteFsync, overwrite, false)
    ->Name("BM_PrefBareWriteFsync")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareWriteFsync, append, true)
    ->Name("BM_PrefBareWriteFsync/append")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The store's table and upsert on a bare connection, one committed statement per iteration.
void rawCommit(benchmark::State& state, const char* journalMode) {
    ScratchFolder folder;
    try {
        sc::sqlite::Database db =
            sc::sqlite::Database::open(folder / "prefs.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.exec("CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT");
        db.exec(("PRAGMA journal_mode = " + std::string(journalMode)).c_str());
        db.exec("PRAGMA synchronous = FULL");
        sc::sqlite::Statement upsert = db.prepare(
            "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        std::int64_t value = 0;
        for (auto _ : state) {
            upsert.bind(1, std::string_view("MC")).bind(2, ++value);
            upsert.step();
            upsert.reset();
        }
    } catch (const sc::sqlite::Error& error) {
        state.SkipWithError(sc::sqlite::describe(error).c_str());
    }
}
BENCHMARK_CAPTURE(rawCommit, delete, "delete")
    ->Name("BM_PrefRawCommit/delete")
    ->UseRealTime()
    ->Iterations(kCommits)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawCommit, truncate, "truncate")
    ->Name("BM_PrefRawCommit/truncate")
    ->UseRealTime()
    ->Iterations(kCommits)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawCommit, persist, "persist")
    ->Name("BM_PrefRawCommit/persist")
    ->UseRealTime()
    ->Iterations(kCommits)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rawCommit, wal, "wal")
    ->Name("BM_PrefRawCommit/wal")
    ->UseRealTime()
    ->Iterations(kCommits)
    ->Unit(benchmark::kMillisecond);

// Opens the store in a scratch folder; null (and the benchmark skipped) when it falls back to memory.
std::unique_ptr<sc::Prefs> openStore(benchmark::State& state, const ScratchFolder& folder, sc::Log& log) {
    auto prefs = sc::SqlitePrefs::open(folder / "prefs.sqlite", log, nullptr);
    if (!prefs->persistent()) {
        state.SkipWithError("the preference store fell back to memory");
        return nullptr;
    }
    return prefs;
}

void BM_PrefStoreDurableCommit(benchmark::State& state) {
    ScratchFolder folder;
    sc::Log log(nullptr, /*echo=*/true);
    auto prefs = openStore(state, folder, log);
    if (!prefs) return;
    prefs->setInt("MC", -1);
    prefs->flush();  // the switch to the write-ahead log happens before the first commit; not timed
    int value = 0;
    for (auto _ : state) {
        prefs->setInt("MC", ++value);
        prefs->flush();
    }
}
BENCHMARK(BM_PrefStoreDurableCommit)->UseRealTime()->Iterations(kCommits)->Unit(benchmark::kMillisecond);

// What setInt costs the calling thread, with the writer waiting for work (as it is on a game frame:
// the game stores a value every few minutes) and, back to back, with the writer busy committing the
// writes before. Back to back the writes alternate between two keys, so the queue holds at most two.
void BM_PrefStoreSetIntCaller(benchmark::State& state, bool writerIdle) {
    ScratchFolder folder;
    sc::Log log(nullptr, /*echo=*/true);
    auto prefs = openStore(state, folder, log);
    if (!prefs) return;
    prefs->setInt("MC", -1);
    prefs->flush();
    int value = 0;
    for (auto _ : state) {
        ++value;
        prefs->setInt((value & 1) ? "MC" : "TutorialCompleted", value);
        if (writerIdle) {
            state.PauseTiming();
            prefs->flush();
            state.ResumeTiming();
        }
    }
    // Leaving the loop stopped the clock: committing what is still queued, at the store's
    // destruction, is not the caller's frame cost.
}
// A fixed count: each idle iteration waits for a commit outside the clock.
BENCHMARK_CAPTURE(BM_PrefStoreSetIntCaller, idleWriter, true)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PrefStoreSetIntCaller, busyWriter, false)->Unit(benchmark::kMicrosecond);

// A store in rollback-journal mode, as the game leaves it, holding `keys` keys.
void fillStore(const fs::path& file, std::int64_t keys) {
    sc::Log log(nullptr, /*echo=*/true);
    auto prefs = sc::SqlitePrefs::open(file, log, nullptr);
    for (std::int64_t i = 0; i < keys; ++i) prefs->setInt("Key" + std::to_string(i), static_cast<int>(i));
}

void BM_PrefOpenCheck(benchmark::State& state, const char* check) {
    ScratchFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    fillStore(file, state.range(0));
    const std::string pragma = std::string("PRAGMA ") + check + "_check(1)";
    for (auto _ : state) {
        sc::sqlite::Database db = sc::sqlite::Database::open(file, SQLITE_OPEN_READWRITE);
        sc::sqlite::Statement statement = db.prepare(std::string(check) == "none" ? "PRAGMA user_version" : pragma);
        if (!statement.step()) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(statement.columnText(0));
    }
}
BENCHMARK_CAPTURE(BM_PrefOpenCheck, none, "none")->Arg(8)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PrefOpenCheck, quick, "quick")->Arg(8)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PrefOpenCheck, integrity, "integrity")->Arg(8)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PrefStoreOpen(benchmark::State& state) {
    ScratchFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    fillStore(file, state.range(0));
    sc::Log log(nullptr, /*echo=*/true);
    for (auto _ : state) {
        auto prefs = sc::SqlitePrefs::open(file, log, nullptr);
        if (!prefs->persistent()) state.SkipWithError("the preference store fell back to memory");
    }
}
BENCHMARK(BM_PrefStoreOpen)->Arg(8)->Arg(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
