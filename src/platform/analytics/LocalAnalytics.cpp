/*
 * Takes events and dependency checks from the main thread and handles them on one writer thread,
 * which alone uses the SQLite connection. The writer opens the store first, then loops: it empties
 * both queues under the mutex, writes the events as one batch and answers the checks with the
 * current status. Failures in opening or writing end in disableStore, which closes the database,
 * so later batches are dropped.
 */
#include "platform/analytics/LocalAnalytics.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace sc {

namespace {

constexpr const char* kTable = "events";

constexpr const char* kCreateTable =
    "CREATE TABLE events (id INTEGER NOT NULL PRIMARY KEY, time REAL NOT NULL, name TEXT NOT NULL) STRICT";

// Describes the same table as kCreateTable, and ensureTable gets both, so a change to a column has
// to be made in both places.
const std::array<sqlite::Column, 3> kColumns{{
    {.name = "id", .type = "INTEGER", .primaryKey = 1, .notNull = true},
    {.name = "time", .type = "REAL", .primaryKey = 0, .notNull = true},
    {.name = "name", .type = "TEXT", .primaryKey = 0, .notNull = true},
}};

constexpr const char* kInsert = "INSERT INTO events (time, name) VALUES (?1, ?2)";

// Codes that say the file is damaged or no database give Invalid, and refused access gives
// Permission. For other codes the system errno decides, so an error that carries EACCES still
// counts as Permission and not as Other.
DependencyStatus statusFor(const sqlite::Error& error) {
    switch (error.code()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return DependencyStatus::UnavailableInvalid;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return DependencyStatus::UnavailablePermission;
        default:
            return error.systemErrno() == EACCES || error.systemErrno() == EPERM
                       ? DependencyStatus::UnavailablePermission
                       : DependencyStatus::UnavailableOther;
    }
}

double unixSecondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

LocalAnalytics::LocalAnalytics(std::filesystem::path storeFile, Log& log, Trace* trace,
                               std::chrono::milliseconds lockWait)
    : storeFile_(std::move(storeFile)),
      lockWait_(lockWait),
      log_(log),
      trace_(trace),
      app_(std::make_shared<AnalyticsApp>(AnalyticsApp{std::string(kDefaultAppName)})),
      writer_([this] { run(); }) {}

LocalAnalytics::~LocalAnalytics() {
    {
        // With the flag set under the mutex, the writer cannot miss the wake-up between testing
        // its predicate and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    // The writer has ended by now, so storeError_ can be read without the mutex.
    if (storeError_) log_.warning(*storeError_);  // nobody took it while the game ran
}

void LocalAnalytics::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
    {
        std::lock_guard lock(mutex_);
        queuedChecks_.push_back(std::move(continuation));
    }
    wake_.notify_one();
}

void LocalAnalytics::logEvent(std::string_view name) {
    traceEvent(trace_, name);
    {
        std::lock_guard lock(mutex_);
        // The time is taken here and not at the write, so a wait in the queue does not shift it.
        queuedEvents_.push_back(Event{unixSecondsNow(), std::string(name)});
    }
    wake_.notify_one();
}

std::optional<std::string> LocalAnalytics::takeStoreError() {
    std::lock_guard lock(mutex_);
    // The exchange leaves the optional empty, so the destructor does not log a message that was
    // already taken.
    return std::exchange(storeError_, std::nullopt);
}

void LocalAnalytics::run() {
    openStore();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queuedEvents_.empty() || !queuedChecks_.empty(); });
        // Work left in a queue goes before stopping: with stopping_ set the wait returns at once,
        // and another round runs until both queues are empty.
        if (queuedEvents_.empty() && queuedChecks_.empty()) return;  // stopping, and all is done
        const std::vector<Event> events = std::exchange(queuedEvents_, {});
        const std::vector<Continuation> checks = std::exchange(queuedChecks_, {});
        // The mutex must be free here: writeEvents can reach disableStore, which locks it again,
        // and logEvent would otherwise wait for the disk.
        lock.unlock();
        // Events first: a check then reports a failure of the events logged before it.
        writeEvents(events);
        for (const Continuation& continuation : checks) continuation(status_);
        lock.lock();
    }
}

void LocalAnalytics::openStore() {
    const std::string where = "Analytics event store " + storeFile_.string();
    try {
        if (storeFile_.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(storeFile_.parent_path(), error);
            if (error) {
                disableStore(error == std::errc::permission_denied ? DependencyStatus::UnavailablePermission
                                                                   : DependencyStatus::UnavailableOther,
                             where + " cannot be created: its folder cannot be made (" + error.message() + ")");
                return;
            }
        }
        // A FIFO would block the writer on its first read, a device feed it without end.
        if (auto problem = sqlite::notAFile(storeFile_)) {
            disableStore(DependencyStatus::UnavailableInvalid, where + " " + *problem);
            return;
        }
        db_ = sqlite::Database::open(storeFile_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db_->setBusyTimeout(lockWait_);
        // Reading comes first: a file that is not a database, or a damaged one, stops here untouched.
        db_->integrityCheck();
        if (auto problem = sqlite::ensureTable(*db_, kTable, kColumns, kCreateTable)) {
            disableStore(DependencyStatus::UnavailableInvalid, where + " " + *problem);
            return;
        }
        // Tries a write before the first check is answered, so a store that can be read but not
        // written is reported at start-up and not at the first event.
        db_->probeWrite();
        insert_ = db_->prepare(kInsert);
    } catch (const sqlite::Error& error) {
        disableStore(statusFor(error), where + " " + sqlite::describe(error));
    } catch (const std::exception& error) {
        disableStore(DependencyStatus::UnavailableOther, where + " cannot be used (" + error.what() + ")");
    }
}

void LocalAnalytics::writeEvents(const std::vector<Event>& events) {
    if (!insert_ || events.empty()) return;  // a disabled store drops events; the trace has them
    try {
        // One transaction per batch: one disk sync however many events were queued.
        sqlite::Transaction transaction(*db_);
        for (const Event& event : events) {
            insert_->bind(1, event.unixTime).bind(2, event.name);
            insert_->step();
            // SQLite takes new bindings only on a statement that has been reset.
            insert_->reset();
        }
        transaction.commit();
    } catch (const sqlite::Error& error) {
        disableStore(statusFor(error), lostEvents(events.size()) + sqlite::describe(error));
    } catch (const std::exception& error) {
        disableStore(DependencyStatus::UnavailableOther, lostEvents(events.size()) + "cannot be used (" +
                                                             error.what() + ")");
    }
}

std::string LocalAnalytics::lostEvents(std::size_t count) const {
    return "Analytics event store " + storeFile_.string() + " lost " + std::to_string(count) +
           " events and stores no more: it ";
}

void LocalAnalytics::disableStore(DependencyStatus status, std::string message) {
    // Only the writer uses the status, statement and connection, so they change without the lock;
    // the failure message below is shared and needs it.
    status_ = status;
    insert_.reset();  // statements go before their connection
    db_.reset();
    std::lock_guard lock(mutex_);
    // storeFailed_ stays set after the message has been taken, so a later failure cannot put a
    // second one in its place.
    if (!storeFailed_) storeError_ = std::move(message);
    storeFailed_ = true;
}

}  // namespace sc
