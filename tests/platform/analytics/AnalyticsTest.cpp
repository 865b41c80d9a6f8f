/*
 * Exercises two analytics implementations against scratch folders: one that only traces events,
 * and one that also keeps them in a SQLite file. Events go in through logEvent and are read back
 * from the recorded trace and, where a store is usable, from the database. Dependency checks
 * answer on another thread, so the tests gather the answers under a lock and wait for them. The
 * blocks around the analytics objects matter: destruction finishes pending work and writes an
 * error nobody took, so stored rows and warnings are read after the block closes.
 */
#include "platform/analytics/Analytics.h"
#include "platform/analytics/LocalAnalytics.h"

#include "platform/core/Log.h"
#include "platform/prefs/Sqlite.h"
#include "platform/prefs/StoreTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sc {
namespace {

namespace fs = std::filesystem;
using test::RecordingTrace;
using test::ScratchDir;
using testing::HasSubstr;

// Long enough for a loaded machine; a passing test never waits for it.
constexpr auto kGenerousWait = std::chrono::seconds(60);

// Collects the calls of dependency-check continuations. Declare it before the analytics object:
// a continuation may still run while that object is destroyed.
class CheckCalls {
public:
    // The returned functions all record into this one list, so several checks can share an object.
    // The count given to waitFor is then a running total: 1 for the first check, 2 once the second
    // has answered too.
    std::function<void(DependencyStatus)> continuation() {
        return [this](DependencyStatus status) {
            std::lock_guard lock(mutex_);
            calls_.push_back({status, std::this_thread::get_id()});
            // Notifying with the lock still held keeps a waiter from returning, and the test from
            // destroying this object, before the notify call is done.
            called_.notify_all();
        };
    }

    // Waits until at least `count` continuations have run; false after kGenerousWait.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first wait, so a continuation that ran earlier is not
        // missed. On a timeout the result is whatever the condition says at that moment.
        return called_.wait_for(lock, kGenerousWait, [&] { return calls_.size() >= count; });
    }

    struct Call {
        DependencyStatus status;
        // Kept so that a test can show the continuation did not run on its own thread.
        std::thread::id thread;
    };
    std::vector<Call> calls() {
        // The result is a copy made under the lock, so the caller can look through it while a
        // later continuation adds to the list.
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable called_;
    std::vector<Call> calls_;
};

// The log writes into the trace beside it, so the trace must be declared first: members are built
// in order and destroyed in reverse, which keeps it alive for as long as the log. Copying the pair
// would leave the new log pointing at the old trace.
struct Logged {
    RecordingTrace trace;
    Log log{&trace, /*echo=*/false};
};

// Keeps the recorded order and any repeats, so comparing the result with a list checks order and
// count as well as the names.
std::vector<std::string> tracedEvents(const RecordingTrace& trace) {
    std::vector<std::string> names;
    for (const Json& fields : trace.of("event")) names.push_back(fields.at("name"));
    return names;
}

struct StoredEvent {
    std::int64_t id;
    double time;
    std::string name;
};

std::vector<StoredEvent> storedEvents(const fs::path& file) {
    // Read-only mode also means SQLite does not create a missing file: a store that was never
    // written makes the open fail instead of looking empty.
    sqlite::Database db = sqlite::Database::open(file, SQLITE_OPEN_READONLY);
    // The id stands for the order of insertion, because SQLite normally gives a new row an id one
    // above the largest in the table. Sorting by time would leave events with equal times in no
    // fixed order.
    sqlite::Statement rows = db.prepare("SELECT id, time, name FROM events ORDER BY id");
    std::vector<StoredEvent> events;
    while (rows.step()) events.push_back({rows.columnInt64(0), rows.columnDouble(1), rows.columnText(2)});
    return events;
}

std::vector<std::string> namesOf(const std::vector<StoredEvent>& events) {
    std::vector<std::string> names;
    for (const StoredEvent& event : events) names.push_back(event.name);
    return names;
}

// Uses the same unit as the time column, seconds since 1970 with a fraction, so stored times can
// be compared with it directly.
double unixSecondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- Both implementations ----

TEST(Analytics, ContinuationRunsOnceOnAnotherThreadAndBeforeDestructionEnds) {
    ScratchDir dir;
    Logged logged;
    // Functions rather than finished objects, because the test needs to create and destroy the
    // analytics inside its own block.
    const std::function<std::unique_ptr<Analytics>()> makers[] = {
        [&] { return std::make_unique<NullAnalytics>(&logged.trace); },
        [&] { return std::make_unique<LocalAnalytics>(dir / "analytics.sqlite", logged.log, &logged.trace); },
    };
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        SCOPED_TRACE(i == 0 ? "NullAnalytics" : "LocalAnalytics");
        CheckCalls waited;
        CheckCalls notWaited;
        {
            std::unique_ptr<Analytics> analytics = makers[i]();
            ASSERT_NE(analytics->defaultApp(), nullptr);
            analytics->checkAndFixDependenciesAsync(waited.continuation());
            // Waiting here shows that a check is answered while the object is still alive, not
            // just when it is destroyed.
            ASSERT_TRUE(waited.waitFor(1));
            // The second check is still pending when the object goes: the destructor must run it.
            analytics->checkAndFixDependenciesAsync(notWaited.continuation());
        }
        // No wait is needed for the second check, since the destructor has returned. A size of
        // exactly 1 rules out both a lost continuation and one that ran twice.
        for (CheckCalls* checks : {&waited, &notWaited}) {
            const auto calls = checks->calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].status, DependencyStatus::Available);
            EXPECT_NE(calls[0].thread, std::this_thread::get_id());
        }
    }
    EXPECT_TRUE(logged.trace.logLines("warning").empty());
}

TEST(NullAnalytics, EventsGoToTheTraceOnly) {
    RecordingTrace trace;
    NullAnalytics analytics(&trace);
    analytics.logEvent("MenuStartNew");
    analytics.logEvent("MissionCompletedNew0");
    EXPECT_EQ(tracedEvents(trace), (std::vector<std::string>{"MenuStartNew", "MissionCompletedNew0"}));
    NullAnalytics untraced(nullptr);
    untraced.logEvent("MenuStartNew");  // no trace: nothing to record, nothing to crash
}

// ---- The local event store ----

TEST(LocalAnalytics, EventsReachTheTraceAtOnceAndTheStoreInOrderWithNamesAsGiven) {
    // Quotes and semicolons would break or change a statement built by pasting the name into the
    // SQL text, so these names must come back unaltered. The empty name counts as an event like
    // the others.
    std::vector<std::string> names = {
        "MenuStartNew",
        "MissionlocationReachedNew-1",
        "it's; DROP TABLE events; --",
        "\"quoted\" ');--",
        "Ünïcødé name",
        "",
    };
    for (int i = 0; i < 300; ++i) names.push_back("Burst" + std::to_string(i));  // more than one batch, likely

    ScratchDir dir;
    // The "new" folder does not exist yet, so the store has to make it before it can create the
    // file.
    const fs::path file = dir / "new" / "analytics.sqlite";
    Logged logged;
    // Taken before the first event and paired with a reading after destruction, so the stored
    // times must fall between the two.
    const double before = unixSecondsNow();
    {
        LocalAnalytics analytics(file, logged.log, &logged.trace);
        for (const std::string& name : names) analytics.logEvent(name);
        // Checked inside the block, so the trace cannot owe its content to the destructor
        // finishing the store's work.
        EXPECT_EQ(tracedEvents(logged.trace), names) << "the trace is written by logEvent itself";
    }
    const double after = unixSecondsNow();

    const std::vector<StoredEvent> stored = storedEvents(file);
    EXPECT_EQ(namesOf(stored), names);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_GE(stored[i].time, before);
        EXPECT_LE(stored[i].time, after);
        if (i > 0) {
            // Equal times are allowed, because neighbours in the burst can get the same clock
            // reading.
            EXPECT_GE(stored[i].time, stored[i - 1].time);
        }
    }

    // A later run appends to the same store.
    {
        LocalAnalytics analytics(file, logged.log, &logged.trace);
        analytics.logEvent("SecondRun");
    }
    const std::vector<StoredEvent> appended = storedEvents(file);
    // 6 listed names and 300 burst names make 306 rows, so 307 are expected now. The assertion
    // also stops the test before back() could be called on an empty list.
    ASSERT_EQ(appended.size(), names.size() + 1);
    EXPECT_EQ(appended.back().name, "SecondRun");
    EXPECT_GT(appended.back().id, stored.back().id);
    EXPECT_TRUE(logged.trace.logLines("warning").empty());
}

// A store the analytics must not use: how to make it, the status the check reports, and words its message holds.
struct BadStoreCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;  // returns the store path to give
    DependencyStatus status;
    // Only a part of the message is compared. The store's path is looked for separately, as it
    // differs from run to run.
    const char* problem;
    bool needsNonRoot = false;  // root reads and writes every file whatever its mode
};

TEST(LocalAnalytics, UnusableStoreFailsTheCheckButEventsStillReachTheTrace) {
    const BadStoreCase cases[] = {
        {"garbage file",
         [](const fs::path& dir) {
             test::writeBytes(dir / "analytics.sqlite", test::garbageBytes());
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailableInvalid, "is not a SQLite database"},
        {"table of another shape",
         [](const fs::path& dir) {
             sqlite::Database db =
                 sqlite::Database::open(dir / "analytics.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             db.exec("CREATE TABLE events (what TEXT); INSERT INTO events VALUES ('someone else''s')");
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailableInvalid, "with the columns (what TEXT)"},
        {"damaged pages",
         [](const fs::path& dir) {
             {
                 // The inner block closes the database before the damage is done, so its pages are
                 // in the file and no open connection can write over the damaged ones.
                 sqlite::Database db =
                     sqlite::Database::open(dir / "analytics.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                 // The recursive query counts i from 1 and stops at 2000, where i < 2000 no longer
                 // holds. That many rows spread the table over several pages, so there are pages
                 // behind the first to damage, and the expected message names page 2.
                 db.exec(
                     "CREATE TABLE events (id INTEGER NOT NULL PRIMARY KEY, time REAL NOT NULL, name TEXT NOT "
                     "NULL) STRICT;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO events (time, name) SELECT i, 'MenuStartNew' FROM n;");
             }
             test::damagePages(dir / "analytics.sqlite");
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailableInvalid, "is damaged (integrity check: Page 2"},
        {"another program's database",
         [](const fs::path& dir) {
             // This is a sound SQLite file with no events table at all, so only the foreign table
             // shows that it must be left alone.
             sqlite::Database db =
                 sqlite::Database::open(dir / "analytics.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             db.exec("CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')");
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailableInvalid, "belongs to another program (it holds table \"contacts\")"},
        {"a FIFO in place of the file",
         [](const fs::path& dir) {
             // A failure must stop the test here: with nothing at the path, the analytics could
             // create a good store and the case would no longer test a FIFO.
             if (mkfifo((dir / "analytics.sqlite").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailableInvalid, "is a FIFO, not a file"},
        {"folder that cannot be made",
         [](const fs::path& dir) {
             // A path that leads through a regular file cannot become a folder for any user, so
             // this case also holds for root.
             test::writeBytes(dir / "blocker", "a file where the folder should be");
             return dir / "blocker" / "analytics.sqlite";
         },
         DependencyStatus::UnavailableOther, "its folder cannot be made"},
        {"unreadable file",
         [](const fs::path& dir) {
             // SQLite takes an empty file for a new database, so the mode set next is the only
             // thing wrong with this one.
             test::writeBytes(dir / "analytics.sqlite", "");
             chmod((dir / "analytics.sqlite").c_str(), 0);
             return dir / "analytics.sqlite";
         },
         DependencyStatus::UnavailablePermission, "permission denied", /*needsNonRoot=*/true},
        {"write-protected folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "data");
             Log quiet(nullptr, /*echo=*/false);
             // The temporary object is destroyed at the end of this statement, so the store is
             // complete before the folder's mode changes.
             LocalAnalytics(dir / "data" / "analytics.sqlite", quiet, nullptr).logEvent("FirstRun");
             // Mode 0500 still allows entering and listing the folder but not adding files. SQLite
             // needs to create its journal beside the database, so writing fails although the
             // file's own mode was not changed.
             chmod((dir / "data").c_str(), 0500);
             return dir / "data" / "analytics.sqlite";
         },
         DependencyStatus::UnavailablePermission, "cannot be written", /*needsNonRoot=*/true},
    };
    for (const BadStoreCase& badCase : cases) {
        SCOPED_TRACE(badCase.name);
        if (badCase.needsNonRoot && geteuid() == 0) continue;
        ScratchDir dir;
        const fs::path file = badCase.make(dir.path());
        // Taken after the case has set up its files and before the analytics exists, so a
        // difference later can only come from the analytics.
        const auto before = test::snapshot(dir.path());
        Logged logged;
        CheckCalls checks;
        {
            LocalAnalytics analytics(file, logged.log, &logged.trace);
            analytics.logEvent("BeforeCheck");
            analytics.checkAndFixDependenciesAsync(checks.continuation());
            // The answer shows that the store has been tried, so the error is there to be taken
            // below.
            ASSERT_TRUE(checks.waitFor(1));
            analytics.logEvent("AfterCheck");

            const std::optional<std::string> error = analytics.takeStoreError();
            ASSERT_TRUE(error.has_value());
            EXPECT_THAT(*error, HasSubstr(file.string()));
            EXPECT_THAT(*error, HasSubstr(badCase.problem));
            EXPECT_EQ(error->find('\n'), std::string::npos) << "one line";
            EXPECT_FALSE(analytics.takeStoreError().has_value()) << "the error is handed out once";
        }
        // Comparing the names instead of the enum values makes a failure readable.
        EXPECT_EQ(dependencyStatusName(checks.calls().at(0).status), dependencyStatusName(badCase.status));
        EXPECT_EQ(tracedEvents(logged.trace), (std::vector<std::string>{"BeforeCheck", "AfterCheck"}));
        EXPECT_TRUE(logged.trace.logLines("warning").empty()) << "the taken error is not written again";
        EXPECT_TRUE(test::snapshot(dir.path()) == before) << "the bad store was written";
    }
}

TEST(LocalAnalytics, StoreErrorNobodyTookIsWrittenAsOneWarningAtDestruction) {
    ScratchDir dir;
    test::writeBytes(dir / "analytics.sqlite", test::garbageBytes());
    Logged logged;
    {
        // The analytics gets no trace of its own, so the warning found below must have come
        // through the log.
        LocalAnalytics analytics(dir / "analytics.sqlite", logged.log, nullptr);
        analytics.logEvent("MenuStartNew");
    }
    const auto warnings = logged.trace.logLines("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr((dir / "analytics.sqlite").string()));
    EXPECT_THAT(warnings[0], HasSubstr("is not a SQLite database"));
}

TEST(LocalAnalytics, StoreThatFailsLaterIsReportedByTheNextCheckAndStoresNoMore) {
    ScratchDir dir;
    const fs::path file = dir / "analytics.sqlite";
    Logged logged;
    CheckCalls checks;
    {
        // The last argument shortens the writer's wait for a locked store to 50 ms, so the test
        // does not sit through a longer one.
        LocalAnalytics analytics(file, logged.log, &logged.trace, std::chrono::milliseconds(50));
        analytics.logEvent("Stored");
        analytics.checkAndFixDependenciesAsync(checks.continuation());
        // The check is answered after the event before it was handled, so "Stored" is in the file
        // before the lock is taken.
        ASSERT_TRUE(checks.waitFor(1));

        // Another process holds the store for longer than the writer waits.
        sqlite::Database holder = sqlite::Database::open(file, SQLITE_OPEN_READWRITE);
        // SQLite locks apply between connections, so a second connection in this process blocks
        // the writer just as another process would.
        holder.exec("BEGIN EXCLUSIVE");
        analytics.logEvent("Lost");
        analytics.checkAndFixDependenciesAsync(checks.continuation());  // runs after "Lost" was tried
        // The lock must be held until this answer arrives. Released earlier, it could let the
        // writer store "Lost" after all.
        ASSERT_TRUE(checks.waitFor(2));
        holder.exec("ROLLBACK");
        // The store could be written again by now, yet this event must not reach it: after a
        // failure the store stays off for the life of the object.
        analytics.logEvent("Dropped");

        const std::optional<std::string> error = analytics.takeStoreError();
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, HasSubstr(file.string()));
        // Only the event whose write failed is counted. "Dropped" is not, although it was logged
        // before the error is taken.
        EXPECT_THAT(*error, HasSubstr("lost 1 events"));
        EXPECT_THAT(*error, HasSubstr("is locked by another process"));
    }
    const auto calls = checks.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The first answer stays Available: a check reports the store as it was at that point, not how
    // it ended up.
    EXPECT_EQ(calls[0].status, DependencyStatus::Available);
    EXPECT_EQ(calls[1].status, DependencyStatus::UnavailableOther);
    EXPECT_EQ(namesOf(storedEvents(file)), std::vector<std::string>{"Stored"});
    EXPECT_EQ(tracedEvents(logged.trace), (std::vector<std::string>{"Stored", "Lost", "Dropped"}));
}

}  // namespace
}  // namespace sc
