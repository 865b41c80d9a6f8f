/*
 * Puts the in-memory and the SQLite integer stores through ordinary use, unusable files, locks,
 * failing commits and a killed writer, then checks how the data and cache folders are chosen. Disk
 * tests work in a ScratchDir and read the store's messages and traced writes through Logged. Many
 * open the file a second time, because the first store also answers from values that never reached
 * the disk. A second connection holding BEGIN EXCLUSIVE plays the other process. Where a check
 * depends on a write being on disk, the store is flushed or closed first. The folder tests change
 * environment variables, which their fixture puts back.
 */
#include "platform/prefs/DataDir.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/Sqlite.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/prefs/StoreTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using test::RecordingTrace;
using test::ScratchDir;
using testing::HasSubstr;

// Passed where another connection holds the lock, so a blocked open or write gives up quickly
// instead of using up the store's default wait.
constexpr auto kShortLockWait = std::chrono::milliseconds(50);

// A Log that writes into a recording trace only, so tests can read its lines.
struct Logged {
    // Declared before the log, which keeps a pointer to it, and therefore destroyed after it.
    RecordingTrace trace;
    Log log{&trace, /*echo=*/false};
};

// The connection lasts only for this call, so a file prepared here has no other user when the
// store opens it.
void execOn(const fs::path& file, const char* sql) {
    sqlite::Database db = sqlite::Database::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(sql);
}

// ---- Both kinds of store ----

TEST(Prefs, AbsentKeysReadZeroAndSetValuesReadBackAndAreTraced) {
    ScratchDir dir;
    Logged logged;
    // Both stores write to the same trace and go through the same steps, so any difference between
    // the two kinds shows. The SQLite path lies in folders that do not exist yet; opening has to
    // make them.
    std::unique_ptr<Prefs> stores[] = {
        std::make_unique<MemoryPrefs>(&logged.trace),
        SqlitePrefs::open(dir / "new" / "folders" / "prefs.sqlite", logged.log, &logged.trace),
    };
    EXPECT_FALSE(stores[0]->persistent());
    EXPECT_TRUE(stores[1]->persistent());
    EXPECT_TRUE(fs::exists(dir / "new" / "folders" / "prefs.sqlite"));

    for (auto& prefs : stores) {
        EXPECT_EQ(prefs->getInt("MC"), 0);
        prefs->setInt("MC", 4);
        prefs->setInt("MC", 5);
        prefs->setInt("TutorialCompleted", 1);
        EXPECT_EQ(prefs->getInt("MC"), 5);
        EXPECT_EQ(prefs->getInt("TutorialCompleted"), 1);
        EXPECT_EQ(prefs->getInt("mc"), 0) << "keys are case-sensitive";
    }
    const std::vector<Json> expected = {
        {{"key", "MC"}, {"value", 4}}, {{"key", "MC"}, {"value", 5}}, {{"key", "TutorialCompleted"}, {"value", 1}}};
    // One full run of writes from each store, in order. Setting a key twice gives two records, and
    // reading an absent key gives none.
    std::vector<Json> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(logged.trace.of("pref"), twice);
    EXPECT_TRUE(logged.trace.logLines("warning").empty());
}

// ---- The SQLite store ----

TEST(SqlitePrefs, ValuesSurviveReopeningAcrossTheWholeIntRange) {
    // The ends of the int range, a key that would break SQL if pasted into the statement, and the
    // empty key, which is a key like the others.
    const std::pair<const char*, int> cases[] = {
        {"zero", 0},
        {"one", 1},
        {"minusOne", -1},
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
        {"key with 'quotes'; DROP TABLE prefs; --", 42},
        {"", 7},
    };
    ScratchDir dir;
    Logged logged;
    {
        auto prefs = SqlitePrefs::open(dir / "prefs.sqlite", logged.log, nullptr);
        // ~value differs from value for every int and cannot overflow, even for the smallest one,
        // where negation would. A lost second write therefore always shows, for example as -1
        // instead of 0.
        for (const auto& [key, value] : cases) prefs->setInt(key, ~value);  // overwritten next line
        for (const auto& [key, value] : cases) prefs->setInt(key, value);
    }
    auto reopened = SqlitePrefs::open(dir / "prefs.sqlite", logged.log, nullptr);
    ASSERT_TRUE(reopened->persistent());
    for (const auto& [key, value] : cases) EXPECT_EQ(reopened->getInt(key), value) << "key '" << key << "'";
    EXPECT_TRUE(logged.trace.logLines("warning").empty());
}

// A file the store must not use: how to make it, and words the one warning must contain.
struct BadFileCase {
    const char* name;
    // May build anything under dir, including a file where a folder is needed; the returned path
    // need not exist.
    std::function<fs::path(const fs::path& dir)> make;  // returns the path to open
    const char* problem;
};

TEST(SqlitePrefs, UnusableFileGivesOneWarningAndDefaultsAndIsNeverWritten) {
    const BadFileCase cases[] = {
        {"garbage bytes",
         [](const fs::path& dir) {
             test::writeBytes(dir / "prefs.sqlite", test::garbageBytes());
             return dir / "prefs.sqlite";
         },
         "is not a SQLite database"},
        {"damaged pages",
         [](const fs::path& dir) {
             // 2000 rows spread the table and its index over many pages, so there is more to
             // damage than the first page.
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT;"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "INSERT INTO prefs SELECT 'key' || i, i FROM n;");
             test::damagePages(dir / "prefs.sqlite");
             return dir / "prefs.sqlite";
         },
         "is damaged"},
        {"other columns",
         [](const fs::path& dir) {
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (name TEXT, amount REAL); INSERT INTO prefs VALUES ('MC', 3)");
             return dir / "prefs.sqlite";
         },
         "with the columns (name TEXT, amount REAL)"},
        {"text value",
         [](const fs::path& dir) {
             // The table is made without STRICT, since a strict one would refuse the text. A plain
             // INTEGER column keeps 'three' as text, and only reading the value reveals it.
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL);"
                    "INSERT INTO prefs VALUES ('TutorialCompleted', 1), ('MC', 'three')");
             return dir / "prefs.sqlite";
         },
         "value for \"MC\" that is not a 32-bit integer (three)"},
        {"value beyond 32 bits",
         [](const fs::path& dir) {
             // This is 2^32. Cut to 32 bits it would be 0, the same as an absent key, so the range
             // has to be checked before narrowing.
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL);"
                    "INSERT INTO prefs VALUES ('MC', 4294967296)");
             return dir / "prefs.sqlite";
         },
         "value for \"MC\" that is not a 32-bit integer (4294967296)"},
        {"folder blocked by a file",
         [](const fs::path& dir) {
             // A plain file stands where the folder should be, so the folder cannot be created.
             test::writeBytes(dir / "blocker", "not a folder");
             return dir / "blocker" / "prefs.sqlite";
         },
         "its folder cannot be made"},
        {"a folder in place of the file",
         [](const fs::path& dir) {
             fs::create_directory(dir / "prefs.sqlite");
             return dir / "prefs.sqlite";
         },
         "cannot be opened"},
        {"cut one byte short (passes the quick check, its key index lost a row)",
         [](const fs::path& dir) {
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT;"
                    "INSERT INTO prefs VALUES ('MC', 3), ('TutorialCompleted', 1)");
             // SQLite fills a page from its end, and the index has the last page. The lost byte
             // thus belongs to the index entry of the first row, while the table still holds that
             // row; only comparing the two finds the damage.
             fs::resize_file(dir / "prefs.sqlite", fs::file_size(dir / "prefs.sqlite") - 1);
             return dir / "prefs.sqlite";
         },
         "is damaged (integrity check: row 1 missing from index"},
        {"another program's database",
         [](const fs::path& dir) {
             // A sound database with no prefs table must be refused, not given one.
             execOn(dir / "prefs.sqlite", "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')");
             return dir / "prefs.sqlite";
         },
         "belongs to another program (it holds table \"contacts\")"},
        {"our table in another program's database",
         [](const fs::path& dir) {
             // The prefs table matches, yet five foreign objects stand beside it. The warning
             // names three, and table d and trigger e make up the "2 more". The trigger would
             // empty prefs after each insert.
             execOn(dir / "prefs.sqlite",
                    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT;"
                    "CREATE TABLE a (x); CREATE TABLE b (x); CREATE VIEW c AS SELECT 1; CREATE TABLE d (x);"
                    "CREATE TRIGGER e AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
             return dir / "prefs.sqlite";
         },
         "(it holds table \"a\", table \"b\", view \"c\" and 2 more)"},
        {"a FIFO in place of the file",
         [](const fs::path& dir) {
             // Opening a FIFO can block until its other end is opened, so its type matters before
             // its content. Failure throws because ASSERT macros need a function returning void.
             if (mkfifo((dir / "prefs.sqlite").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
             return dir / "prefs.sqlite";
         },
         "is a FIFO, not a file"},
    };
    for (const BadFileCase& badCase : cases) {
        SCOPED_TRACE(badCase.name);
        ScratchDir dir;
        const fs::path file = badCase.make(dir.path());
        // Covers the whole folder, so a journal or other side file left beside the bad file counts
        // as a change too.
        const auto before = test::snapshot(dir.path());
        Logged logged;
        {
            // The inner block closes the store before the folder is compared, so anything written
            // on closing would be seen as well.
            auto prefs = SqlitePrefs::open(file, logged.log, &logged.trace);
            EXPECT_FALSE(prefs->persistent());
            EXPECT_EQ(prefs->getInt("MC"), 0);
            EXPECT_EQ(prefs->getInt("TutorialCompleted"), 0);
            prefs->setInt("MC", 9);
            EXPECT_EQ(prefs->getInt("MC"), 9) << "values set in this run hold for the run";
        }
        const auto warnings = logged.trace.logLines("warning");
        // Just the one from opening: setting a value afterwards adds no second warning.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr(file.string()));
        EXPECT_THAT(warnings[0], HasSubstr(badCase.problem));
        EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << "one line";
        EXPECT_THAT(warnings[0], testing::Not(HasSubstr("*** in database"))) << "the fault itself, not its header";
        // A store that fell back to memory still traces what is set, unlike a persistent one whose
        // commit fails.
        EXPECT_EQ(logged.trace.of("pref").size(), 1u);
        EXPECT_TRUE(test::snapshot(dir.path()) == before) << "the bad file was written";
    }
}

TEST(SqlitePrefs, FileLockedByAnotherProcessGivesDefaultsWithoutWaitingForever) {
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    Logged logged;
    // The temporary store closes at the end of the statement, leaving 3 on disk and no connection
    // of its own to the file.
    SqlitePrefs::open(file, logged.log, nullptr)->setInt("MC", 3);

    sqlite::Database holder = sqlite::Database::open(file, SQLITE_OPEN_READWRITE);
    // Takes the lock at once instead of at the first write. With the file in rollback mode it
    // shuts out readers as well, so the store cannot even load the 3.
    holder.exec("BEGIN EXCLUSIVE");
    const auto before = test::snapshot(dir.path());
    auto prefs = SqlitePrefs::open(file, logged.log, nullptr, kShortLockWait);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_EQ(prefs->getInt("MC"), 0);
    prefs->setInt("MC", 8);
    EXPECT_TRUE(test::snapshot(dir.path()) == before);
    holder.exec("ROLLBACK");

    const auto warnings = logged.trace.logLines("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr(file.string()));
    EXPECT_THAT(warnings[0], HasSubstr("is locked by another process"));
    // Once the lock is gone the stored 3 is back: neither the failed open nor the 8 set meanwhile
    // touched it.
    EXPECT_EQ(SqlitePrefs::open(file, logged.log, nullptr)->getInt("MC"), 3);
}

TEST(SqlitePrefs, WriteThatCannotCommitIsReportedHoldsForThisRunOnlyAndIsNotTraced) {
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    Logged logged;
    auto prefs = SqlitePrefs::open(file, logged.log, &logged.trace, kShortLockWait);
    prefs->setInt("MC", 1);

    sqlite::Database holder = sqlite::Database::open(file, SQLITE_OPEN_READWRITE);
    holder.exec("BEGIN EXCLUSIVE");
    // Both writes meet the same lock. Only the first is named in the warning, and neither may
    // reach the trace.
    prefs->setInt("MC", 2);
    prefs->setInt("TutorialCompleted", 1);
    holder.exec("ROLLBACK");

    const auto warnings = logged.trace.logLines("warning");
    ASSERT_EQ(warnings.size(), 1u) << "one warning for the writes that failed for the same reason";
    EXPECT_THAT(warnings[0], HasSubstr("\"MC\" = 2 was not saved"));
    EXPECT_THAT(warnings[0], HasSubstr(file.string()));
    EXPECT_EQ(prefs->getInt("MC"), 2);
    const auto traced = logged.trace.of("pref");
    ASSERT_EQ(traced.size(), 1u) << "the trace holds what was committed";
    EXPECT_EQ(traced[0]["value"], 1);
    // Closing comes after the lock is released, so a store that tried its failed writes again here
    // would succeed, and the next check would read 2.
    prefs.reset();
    EXPECT_EQ(SqlitePrefs::open(file, logged.log, nullptr)->getInt("MC"), 1) << "the failed write reached the disk";
}

// Waits, without sleeping, until `done` holds; false if it still does not after a minute (a writer
// that never answers fails the test instead of hanging it).
bool spinUntil(const std::function<bool()>& done) {
    // A steady clock, so that a change of the system time cannot shorten or stretch the limit.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SqlitePrefs, FailedWriteIsReportedOnceOnTheMainThreadAndNeverAfterTheStoreIsGone) {
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    Logged logged;
    MainThreadQueue mainThread;
    // With a queue given, a failed write is reported by an action on that queue, which runs only
    // when the test drains it.
    auto prefs = SqlitePrefs::open(file, logged.log, nullptr, kShortLockWait, &mainThread);
    prefs->setInt("MC", 1);
    // The 1 has to be committed before the lock is taken, or this write would fail too and use up
    // the one report.
    prefs->flush();

    sqlite::Database holder = sqlite::Database::open(file, SQLITE_OPEN_READWRITE);
    holder.exec("BEGIN EXCLUSIVE");
    prefs->setInt("MC", 2);
    ASSERT_TRUE(spinUntil([&] { return !mainThread.empty(); })) << "the failure never came back";
    // The failure is known by now but must wait in the queue; the log is written when drain() runs
    // on this thread.
    EXPECT_TRUE(logged.trace.logLines("warning").empty()) << "the writer thread wrote the log itself";
    mainThread.drain();
    ASSERT_EQ(logged.trace.logLines("warning").size(), 1u);
    EXPECT_THAT(logged.trace.logLines("warning")[0], HasSubstr("\"MC\" = 2 was not saved"));
    prefs->setInt("MC", 3);  // fails for the same reason: said already
    prefs->flush();
    mainThread.drain();
    EXPECT_EQ(logged.trace.logLines("warning").size(), 1u) << "reported twice";

    // A commit that works ends the run of failures; the next failure is said again. Its report is
    // still queued when the store closes: the store reports it itself, and the queued action, run
    // later, finds the store gone.
    holder.exec("ROLLBACK");
    prefs->setInt("MC", 4);
    // Without this flush the lock could be taken before the 4 is committed, and the run of
    // failures would never have ended.
    prefs->flush();
    holder.exec("BEGIN EXCLUSIVE");
    prefs->setInt("MC", 5);
    ASSERT_TRUE(spinUntil([&] { return !mainThread.empty(); }));
    // Closes with the report undelivered. The drain that follows then runs an action whose store
    // no longer exists, and it must do nothing.
    prefs.reset();
    mainThread.drain();
    const auto warnings = logged.trace.logLines("warning");
    // One for each run of failures. Three would mean that the closing store and the queued action
    // both reported the 5.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_THAT(warnings[1], HasSubstr("\"MC\" = 5 was not saved"));
    holder.exec("ROLLBACK");
}

TEST(SqlitePrefs, EveryQueuedWriteIsOnDiskOnceTheStoreClosesAndTheFileIsBackInRollbackMode) {
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    Logged logged;
    constexpr int kKeys = 20;
    constexpr int kRounds = 50;  // each key set this many times, most of them while still queued
    {
        auto prefs = SqlitePrefs::open(file, logged.log, &logged.trace);
        for (int round = 0; round < kRounds; ++round) {
            // Keys stay below 100, so each value tells its round and key: key7 ends as 49 * 100 +
            // 7 = 4907, and a stale value from an earlier round cannot pass.
            for (int key = 0; key < kKeys; ++key) prefs->setInt("key" + std::to_string(key), round * 100 + key);
        }
        EXPECT_EQ(prefs->getInt("key7"), (kRounds - 1) * 100 + 7);
    }
    // 20 * 50 = 1000 records, so values that were soon overwritten are traced too.
    EXPECT_EQ(logged.trace.of("pref").size(), std::size_t(kKeys * kRounds)) << "every write traced as made";
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite-wal"));
    {
        // Read with a connection of its own, closed again before the store reopens the file. A
        // file left in WAL mode needs side files next to it even for reading, which a protected
        // folder would not allow.
        sqlite::Database db = sqlite::Database::open(file, SQLITE_OPEN_READONLY);
        sqlite::Statement mode = db.prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.columnText(0), "delete") << "a write-protected folder could not read this file";
    }
    auto reopened = SqlitePrefs::open(file, logged.log, nullptr);
    for (int key = 0; key < kKeys; ++key) {
        EXPECT_EQ(reopened->getInt("key" + std::to_string(key)), (kRounds - 1) * 100 + key) << "key" << key;
    }
    EXPECT_TRUE(logged.trace.logLines("warning").empty());
}

// Root reads and writes every file whatever its mode, so the permission cases need another user.
bool runningAsRoot() { return geteuid() == 0; }

TEST(SqlitePrefs, UnreadableFileGivesDefaults) {
    if (runningAsRoot()) GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    Logged logged;
    SqlitePrefs::open(file, logged.log, nullptr)->setInt("MC", 3);
    const auto before = test::snapshot(dir.path());  // while the file can still be read
    ASSERT_EQ(chmod(file.c_str(), 0), 0);

    auto prefs = SqlitePrefs::open(file, logged.log, nullptr);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_EQ(prefs->getInt("MC"), 0);
    prefs->setInt("MC", 4);
    const auto warnings = logged.trace.logLines("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr(file.string()));
    EXPECT_THAT(warnings[0], HasSubstr("permission denied"));
    // Readable again, so that the second snapshot can look into the file; the one with the mode
    // taken away could not be compared.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_TRUE(test::snapshot(dir.path()) == before);
}

TEST(SqlitePrefs, WriteProtectedStoreKeepsItsValuesForTheRun) {
    if (runningAsRoot()) GTEST_SKIP() << "root writes every file";
    const std::pair<const char*, bool> cases[] = {{"file write-protected", false}, {"folder write-protected", true}};
    for (const auto& [name, protectFolder] : cases) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const fs::path file = dir / "data" / "prefs.sqlite";
        Logged logged;
        SqlitePrefs::open(file, logged.log, nullptr)->setInt("MC", 3);
        // 0400 stops writes to the file itself. 0500 leaves the file writable but lets nothing be
        // created in its folder, where SQLite has to put its journal.
        ASSERT_EQ(chmod(protectFolder ? file.parent_path().c_str() : file.c_str(), protectFolder ? 0500 : 0400), 0);
        const auto before = test::snapshot(dir.path());

        auto prefs = SqlitePrefs::open(file, logged.log, nullptr);
        EXPECT_FALSE(prefs->persistent());
        // Unlike an unreadable file, this one can be loaded: the store starts from the stored 3
        // and keeps the 4 in memory only.
        EXPECT_EQ(prefs->getInt("MC"), 3);
        prefs->setInt("MC", 4);
        EXPECT_EQ(prefs->getInt("MC"), 4);
        const auto warnings = logged.trace.logLines("warning");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr(file.string()));
        EXPECT_THAT(warnings[0], HasSubstr("running on its stored values"));
        EXPECT_TRUE(test::snapshot(dir.path()) == before);
    }
}

// ---- Crash safety ----

// Reads one number the child reported; false once the child is gone and the pipe is empty.
bool readNumber(int fd, int& number) {
    // Fills the int byte by byte, since a read may return fewer bytes than asked for. When the
    // result is false the number may be half overwritten, so callers use it only after true.
    char* into = reinterpret_cast<char*>(&number);
    std::size_t got = 0;
    while (got < sizeof number) {
        const ssize_t n = read(fd, into + got, sizeof number - got);
        // End of the pipe: each copy of its write end is closed. A number cut off here is dropped.
        if (n == 0) return false;
        if (n < 0) {
            // A signal interrupted the read before any data came; that is no reason to stop.
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The child: sets "K" to first, first + 1, ... and after each write it has flushed reports the number.
// It ends by itself (status 0) if nobody kills it first.
[[noreturn]] void countUp(const fs::path& file, int first, int out) {
    Logged logged;
    auto prefs = SqlitePrefs::open(file, logged.log, nullptr);
    // Each failure has its own exit status, which the parent prints. _exit skips destructors and
    // exit handlers, so the child cannot clean up things it shares with the parent, such as the
    // scratch folder.
    if (!prefs->persistent()) _exit(3);
    for (int k = first; k < first + 1'000'000; ++k) {
        prefs->setInt("K", k);
        // The flush has to come before the report, as this order is what makes a reported number a
        // promise that it is on disk.
        prefs->flush();
        if (!logged.trace.of("log").empty()) _exit(4);  // a failed write must not be reported as committed
        if (write(out, &k, sizeof k) != static_cast<ssize_t>(sizeof k)) _exit(5);
    }
    _exit(0);
}

// Kills and reaps the child if the test stops early, so no writer outlives its test.
struct ChildGuard {
    pid_t pid = -1;
    ~ChildGuard() {
        // Only a real child is signalled. To kill(), 0 means the caller's whole process group and
        // -1 every process it may signal, so neither may get through.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Closes a pipe end when the test stops early.
struct FdGuard {
    int fd = -1;
    ~FdGuard() {
        // 0 is a valid descriptor, so -1 marks an empty guard.
        if (fd >= 0) close(fd);
    }
};

TEST(SqlitePrefsCrash, KillDuringWritesKeepsTheLastCommittedValueOrTheNext) {
    ScratchDir dir;
    const fs::path file = dir / "prefs.sqlite";
    constexpr int kRounds = 10;
    constexpr int kProgressBeforeKill = 25;  // committed writes the parent waits to see
    int stored = 0;                          // "K" as found after the previous kill

    // Rounds share one file, so each child carries on from what survived the kill before it.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        FdGuard reader{fds[0]};
        // fork() returns in both processes. The child leaves through countUp, which never returns,
        // so only the parent goes past the branch below.
        ChildGuard child{fork()};
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            close(fds[0]);
            countUp(file, stored + 1, fds[1]);
        }
        // The parent must drop its own copy of the write end. Otherwise the pipe would never
        // report its end, and the loop that empties it after the kill would wait forever.
        close(fds[1]);

        int lastReported = stored;
        int number = 0;
        for (int seen = 0; seen < kProgressBeforeKill; ++seen) {
            ASSERT_TRUE(readNumber(reader.fd, number)) << "the child stopped before it was killed";
            // The child starts at stored + 1 and reports each number, so a gap means a lost
            // report.
            ASSERT_EQ(number, lastReported + 1);
            lastReported = number;
        }
        ASSERT_EQ(kill(child.pid, SIGKILL), 0);
        while (readNumber(reader.fd, number)) lastReported = number;  // what it reported before dying
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        // The child is reaped and its number may be given to another process, so the guard must
        // not signal it any more.
        child.pid = -1;
        // Shows that the child was still writing when it was killed, rather than having stopped
        // with one of its own statuses.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        Logged logged;
        auto prefs = SqlitePrefs::open(file, logged.log, nullptr);
        EXPECT_TRUE(prefs->persistent());
        EXPECT_TRUE(logged.trace.logLines("warning").empty());
        stored = prefs->getInt("K");
        // The kill can fall between a commit and its report. If 40 was the last number reported,
        // the file may hold 40 or 41, but not 42, because 41 is reported before 42 is set.
        EXPECT_GE(stored, lastReported);
        EXPECT_LE(stored, lastReported + 1);
    }
}

// ---- Data folder ----

class DataDirTest : public testing::Test {
protected:
    // Saves the variables before a test changes them; TearDown puts them back even after a failed
    // assertion, so later tests see the real environment.
    void SetUp() override {
        saveVariable("XDG_DATA_HOME");
        saveVariable("XDG_CACHE_HOME");
        saveVariable("HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // A variable that was unset is removed again, not set to an empty string.
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    static void setVariable(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    void saveVariable(const char* name) {
        const char* value = std::getenv(name);
        // Copied into a string, because the pointer from getenv may stop being valid once the
        // variable is changed.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataDirTest, FollowsXdgThenHomeThenTheCurrentFolder) {
    struct Case {
        const char* xdg;   // null: unset
        const char* home;  // null: unset
        fs::path expected;
    };
    // A relative or empty XDG path is passed over in favour of HOME, and an empty HOME counts as
    // unset. The last resort is the current folder itself, with no stormcity folder added.
    const Case cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg/stormcity"},
        {"relative/xdg", "/home/ann", "/home/ann/.local/share/stormcity"},
        {"", "/home/ann", "/home/ann/.local/share/stormcity"},
        {nullptr, "/home/ann", "/home/ann/.local/share/stormcity"},
        {nullptr, nullptr, fs::current_path()},
        {nullptr, "", fs::current_path()},
    };
    for (const Case& c : cases) {
        // Each case sets or unsets both variables, so nothing carries over from the one before.
        setVariable("XDG_DATA_HOME", c.xdg);
        setVariable("HOME", c.home);
        EXPECT_EQ(defaultDataDir(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST_F(DataDirTest, TheCacheFollowsXdgThenHomeAndIsNoneWithoutEither) {
    struct Case {
        const char* xdg;   // XDG_CACHE_HOME; null: unset
        const char* home;  // null: unset
        std::optional<fs::path> expected;
    };
    // The same order as for data, except at the end: with neither variable there is no cache
    // folder at all, rather than the current folder.
    const Case cases[] = {
        {"/cache/xdg", "/home/ann", fs::path("/cache/xdg/stormcity")},
        {"relative/xdg", "/home/ann", fs::path("/home/ann/.cache/stormcity")},
        {nullptr, "/home/ann", fs::path("/home/ann/.cache/stormcity")},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        setVariable("XDG_CACHE_HOME", c.xdg);
        setVariable("HOME", c.home);
        EXPECT_EQ(defaultCacheDir(), c.expected)
            << "XDG_CACHE_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace sc
