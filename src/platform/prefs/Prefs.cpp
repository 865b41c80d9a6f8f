#include "platform/prefs/Prefs.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Trace.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sc {

static_assert(sizeof(int) == 4, "preference values are 32-bit signed integers");

namespace {

constexpr const char* kTable = "prefs";

// STRICT makes SQLite itself refuse a value that is not an integer.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) STRICT";

const std::array<sqlite::Column, 2> kColumns{{
    {.name = "key", .type = "TEXT", .primaryKey = 1, .notNull = true},
    {.name = "value", .type = "INTEGER", .primaryKey = 0, .notNull = true},
}};

constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

void tracePref(Trace* trace, std::string_view key, int value) {
    if (trace) trace->record("pref", Json{{"key", std::string(key)}, {"value", value}});
}

bool fitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Reads every row into `values`. Returns what is wrong when a row is not a text key with a
// 32-bit integer value: a file of someone else's making is checked, not trusted.
std::optional<std::string> readValues(sqlite::Database& db, PrefValues& values) {
    sqlite::Statement rows = db.prepare("SELECT key, value FROM prefs");
    while (rows.step()) {
        if (rows.columnType(0) != SQLITE_TEXT) return std::string("holds a key that is not text");
        const std::string key = rows.columnText(0);
        if (rows.columnType(1) != SQLITE_INTEGER || !fitsInt(rows.columnInt64(1))) {
            return "holds a value for \"" + key + "\" that is not a 32-bit integer (" + rows.columnText(1) + ")";
        }
        values.insert_or_assign(key, static_cast<int>(rows.columnInt64(1)));
    }
    return std::nullopt;
}

// Sets the file's journal mode ("wal", "delete"); false when SQLite kept the one it had.
bool setJournalMode(sqlite::Database& db, std::string_view mode) {
    sqlite::Statement pragma = db.prepare("PRAGMA journal_mode = " + std::string(mode));
    return pragma.step() && pragma.columnText(0) == mode;
}

}  // namespace

// ---- The writer ----

// Owns the connection once the store is open, and commits queued writes on a thread of its own.
class SqlitePrefs::Writer {
public:
    // `onFailure` runs on the writer thread after each failed write; it must be safe from there.
    Writer(std::string fileName, sqlite::Database db, sqlite::Statement upsert, std::function<void()> onFailure)
        : fileName_(std::move(fileName)),
          db_(std::move(db)),
          upsert_(std::move(upsert)),
          onFailure_(std::move(onFailure)),
          thread_([this] { run(); }) {}
    ~Writer() { close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Queues a write; a queued write of the same key gives way to it.
    void enqueue(std::string_view key, int value) {
        {
            std::lock_guard lock(mutex_);
            // Behind every write made before it, so that each key's last value is committed after
            // everything the game stored earlier.
            const auto same =
                std::find_if(queue_.begin(), queue_.end(), [key](const Write& w) { return w.key == key; });
            if (same != queue_.end()) queue_.erase(same);
            queue_.push_back(Write{std::string(key), value});
        }
        wake_.notify_one();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
    }

    // Commits what is still queued, gives the file back its rollback journal and ends the thread.
    void close() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    // The writes that failed since the last call, in the order they failed.
    std::vector<PrefWriteFailure> takeFailures() {
        std::lock_guard lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    struct Write {
        std::string key;
        int value;
    };

    void run() {
        useWriteAheadLog();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping, and everything is committed
            const Write write = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            std::optional<PrefWriteFailure> failure = commit(write);
            lock.lock();
            writing_ = false;
            if (failure) failures_.push_back(std::move(*failure));
            if (queue_.empty()) idle_.notify_all();
            if (failure && onFailure_) {
                lock.unlock();
                onFailure_();
                lock.lock();
            }
        }
        lock.unlock();
        leaveWriteAheadLog();
    }

    // A commit in write-ahead-log mode with a full sync is one sync of the log; in rollback-journal
    // mode it is three file syncs and a folder sync. A file that stays in rollback mode (another
    // process holds it locked now) is still written durably, only slower.
    void useWriteAheadLog() {
        try {
            setJournalMode(db_, "wal");
        } catch (const std::exception&) {
        }
    }

    // Back in rollback-journal mode the file needs no log or shared-memory file beside it, so it can be
    // read again from a folder that has become write-protected. Tried once without waiting: while
    // another connection has the file open it stays in write-ahead-log mode, which loses nothing.
    void leaveWriteAheadLog() {
        try {
            db_.setBusyTimeout(std::chrono::milliseconds(0));
            setJournalMode(db_, "delete");
        } catch (const std::exception&) {
        }
    }

    // One statement outside any explicit transaction is one committed transaction of its own.
    // Returns what went wrong when the write failed.
    std::optional<PrefWriteFailure> commit(const Write& write) {
        std::string fault;
        try {
            upsert_.bind(1, write.key).bind(2, static_cast<std::int64_t>(write.value));
            upsert_.step();
            upsert_.reset();
            failingCause_.clear();
            return std::nullopt;
        } catch (const sqlite::Error& error) {
            fault = sqlite::describe(error);
        } catch (const std::exception& error) {
            fault = std::string("cannot be used (") + error.what() + ")";
        }
        upsert_.reset();
        const bool repeat = fault == failingCause_;
        failingCause_ = fault;
        return PrefWriteFailure{write.key, repeat,
                                "Preferences file " + fileName_ + ": \"" + write.key + "\" = " +
                                    std::to_string(write.value) + " was not saved because the file " + fault +
                                    "; the value holds for this run only, as does every later one that fails "
                                    "for the same reason"};
    }

    const std::string fileName_;             // for messages
    sqlite::Database db_;                    // the writer thread's alone once it runs
    sqlite::Statement upsert_;               // INSERT ... ON CONFLICT(key) DO UPDATE, parameters ?1 key, ?2 value
    const std::function<void()> onFailure_;  // may be empty
    std::string failingCause_;               // writer thread: why the writes fail since the last commit that worked

    std::mutex mutex_;              // guards everything below but the thread
    std::condition_variable wake_;  // a write was queued, or stopping_ was set
    std::condition_variable idle_;  // the queue ran empty with no write under way
    std::deque<Write> queue_;       // oldest first
    bool writing_ = false;          // a write taken from the queue is being committed
    bool stopping_ = false;
    std::vector<PrefWriteFailure> failures_;  // not yet taken by the store
    std::thread thread_;                      // declared last: it starts once everything above exists
};

// ---- MemoryPrefs ----

MemoryPrefs::MemoryPrefs(Trace* trace, PrefValues values) : trace_(trace), values_(std::move(values)) {}

int MemoryPrefs::getInt(std::string_view key) {
    const auto found = values_.find(key);
    return found == values_.end() ? 0 : found->second;
}

void MemoryPrefs::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    tracePref(trace_, key, value);
}

// ---- SqlitePrefs ----

SqlitePrefs::SqlitePrefs(std::filesystem::path file, Log& log, Trace* trace, sqlite::Database db,
                         sqlite::Statement upsert, PrefValues values, MainThreadQueue* mainThread)
    : file_(std::move(file)), log_(log), trace_(trace), values_(std::move(values)) {
    std::function<void()> onFailure;
    if (mainThread) {
        // The Log belongs to the main thread: the writer only asks it to look at the failures.
        onFailure = [this, mainThread, alive = std::weak_ptr<bool>(alive_)] {
            mainThread->post([this, alive] {
                if (alive.lock()) reportFailures();
            });
        };
    }
    writer_ = std::make_unique<Writer>(file_.string(), std::move(db), std::move(upsert), std::move(onFailure));
}

SqlitePrefs::~SqlitePrefs() {
    writer_->close();
    reportFailures();
}

std::vector<PrefWriteFailure> SqlitePrefs::reportFailures() {
    std::vector<PrefWriteFailure> failures = writer_->takeFailures();
    // A full disk fails every write after the first: one warning says it for all of them.
    for (const PrefWriteFailure& f : failures)
        if (!f.repeat) log_.warning(f.warning);
    return failures;
}

std::unique_ptr<Prefs> SqlitePrefs::open(const std::filesystem::path& file, Log& log, Trace* trace,
                                         std::chrono::milliseconds lockWait, MainThreadQueue* mainThread) {
    const auto fallBack = [&](const std::string& problem, PrefValues values, const char* consequence) {
        log.warning("Preferences file " + file.string() + " " + problem + "; " + consequence);
        return std::make_unique<MemoryPrefs>(trace, std::move(values));
    };
    const auto onDefaults = [&](const std::string& problem) {
        return fallBack(problem, {}, "running on defaults, nothing is saved in this run");
    };

    try {
        if (file.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(file.parent_path(), error);
            if (error) return onDefaults("cannot be created: its folder cannot be made (" + error.message() + ")");
        }
        // A FIFO would block the game's start on its first read, a device feed it without end.
        if (auto problem = sqlite::notAFile(file)) return onDefaults(*problem);
        sqlite::Database db = sqlite::Database::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.setBusyTimeout(lockWait);
        // Reading comes first: a file that is not a database, or a damaged one, stops here untouched.
        db.integrityCheck();

        if (auto problem = sqlite::ensureTable(db, kTable, kColumns, kCreateTable)) return onDefaults(*problem);
        PrefValues values;
        if (auto problem = readValues(db, values)) return onDefaults(*problem);
        try {
            db.probeWrite();
        } catch (const sqlite::Error& error) {
            // Readable but not writable (write-protected file or folder): the stored progress still counts.
            return fallBack(sqlite::describe(error), std::move(values),
                            "running on its stored values, nothing is saved in this run");
        }
        // Wait for the disk on every commit, so that a committed value survives a power loss too.
        db.exec("PRAGMA synchronous = FULL");
        sqlite::Statement upsert = db.prepare(kUpsert);
        return std::unique_ptr<Prefs>(
            new SqlitePrefs(file, log, trace, std::move(db), std::move(upsert), std::move(values), mainThread));
    } catch (const sqlite::Error& error) {
        return onDefaults(sqlite::describe(error));
    } catch (const std::exception& error) {
        return onDefaults(std::string("cannot be used (") + error.what() + ")");
    }
}

int SqlitePrefs::getInt(std::string_view key) {
    const auto found = values_.find(key);
    return found == values_.end() ? 0 : found->second;
}

void SqlitePrefs::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    writer_->enqueue(key, value);
    if (!trace_) return;
    // A traced run records what reached the disk, on the frame that set it: it waits for the
    // commit (a trace is for tests and bots, where a frame may take a disk sync longer).
    writer_->flush();
    const std::vector<PrefWriteFailure> failed = reportFailures();
    if (std::none_of(failed.begin(), failed.end(), [key](const PrefWriteFailure& f) { return f.key == key; }))
        tracePref(trace_, key, value);
}

void SqlitePrefs::flush() {
    writer_->flush();
    reportFailures();
}

}  // namespace sc
