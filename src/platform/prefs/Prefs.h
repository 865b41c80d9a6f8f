#pragma once
// The preference store: named 32-bit integers that outlive the run (the career's progress and the
// training's completion). Used from the main thread only; the SQLite store commits on a thread of
// its own, so a write never waits for the disk on the frame that makes it.

#include "platform/prefs/Sqlite.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sc {

class Log;
class MainThreadQueue;
class Trace;

// A write the SQLite store could not commit.
struct PrefWriteFailure {
    std::string key;
    // The write before failed for the same reason with no commit between (a full disk fails every
    // write after the first): one warning covers them all.
    bool repeat = false;
    std::string warning;  // the whole line for the log
};

// Stored values by key; keys compare exactly (case-sensitive).
using PrefValues = std::map<std::string, int, std::less<>>;

class Prefs {
public:
    virtual ~Prefs() = default;

    // The stored value, 0 when the key was never set.
    virtual int getInt(std::string_view key) = 0;
    // Stores the value: getInt answers it from now on. A persistent store commits it to disk later,
    // off the calling thread; flush() waits for that.
    virtual void setInt(std::string_view key, int value) = 0;
    // Returns once every value set before this call is committed to disk (or its failure has been
    // reported). Nothing to wait for in a store that forgets everything at the end of the run.
    virtual void flush() {}
    // False for a store that forgets everything at the end of the run.
    virtual bool persistent() const = 0;
};

// A store kept in memory only: the fall-back when the preference file cannot be used, and for tests.
class MemoryPrefs final : public Prefs {
public:
    // `trace` may be null; `values` are what the store starts with.
    explicit MemoryPrefs(Trace* trace = nullptr, PrefValues values = {});

    int getInt(std::string_view key) override;
    void setInt(std::string_view key, int value) override;
    bool persistent() const override { return false; }

private:
    Trace* trace_;  // may be null
    PrefValues values_;
};

// A store in a SQLite file: one table `prefs(key TEXT PRIMARY KEY, value INTEGER)`.
// Reads come from a copy of the table loaded at open and updated by each setInt, so the game reads
// a value it has just set. setInt only queues the write; a writer thread of the store's own commits
// the queued writes in the order they were made, each in a transaction of its own, in write-ahead-log
// mode with a full sync of the log per commit: a crash, a kill or a power loss leaves the old value
// or the new one, and a value survives it once its commit is done (about one disk sync after the
// setInt, well under a millisecond on a local disk; flush() waits for it). A write of a key that is
// still queued replaces the queued one (it moves to the back of the queue, behind every write made
// before).
// flush() waits for the writer; destroying the store commits everything still queued first, so a
// normal exit loses nothing. At rest (after the store closes) the file is back in rollback-journal
// mode, readable in a folder that cannot be written.
class SqlitePrefs final : public Prefs {
public:
    // How long opening or writing waits for another process that holds the file locked.
    static constexpr std::chrono::milliseconds kDefaultLockWait{2000};

    // Opens `file`, creating its folder and the file when missing. When the file cannot be used
    // (not a SQLite database, damaged anywhere, unreadable, locked for longer than `lockWait`, a
    // table of the wrong shape, another program's tables, a FIFO or a device in place of the file, or
    // a stored value that is not a 32-bit integer) it writes ONE warning line naming the file and the
    // fault, and returns a MemoryPrefs that starts empty: the game runs on defaults and
    // the file is never written. A file that can be read but not written (write-protected file or
    // folder) gives a warning too, and a MemoryPrefs that starts with the file's values.
    // Never throws. `trace` may be null.
    // `mainThread`, when given, carries the warnings of failed writes back to the main thread as soon
    // as they happen; without it they are written at the next flush() or when the store closes.
    static std::unique_ptr<Prefs> open(const std::filesystem::path& file, Log& log, Trace* trace,
                                       std::chrono::milliseconds lockWait = kDefaultLockWait,
                                       MainThreadQueue* mainThread = nullptr);

    // Commits every queued write, then closes the file.
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    int getInt(std::string_view key) override;
    // Queues the write and returns at once. A write that then fails (disk full, file locked or
    // removed under us) gives a warning naming the key on the main thread's log, one for a run of
    // failures of the same cause (a full disk fails every later write too); the value then holds
    // for the rest of this run only. With a trace the call waits for the commit and traces the value only once it is on
    // disk, so the trace holds exactly what was committed.
    void setInt(std::string_view key, int value) override;
    // Waits until the writer has committed every write queued before, then writes the warnings of
    // the writes that failed.
    void flush() override;
    bool persistent() const override { return true; }

private:
    class Writer;

    SqlitePrefs(std::filesystem::path file, Log& log, Trace* trace, sqlite::Database db, sqlite::Statement upsert,
                PrefValues values, MainThreadQueue* mainThread);
    // Main thread: logs the failures not yet seen (one line per cause) and returns them.
    std::vector<PrefWriteFailure> reportFailures();

    std::filesystem::path file_;  // for messages
    Log& log_;
    Trace* trace_;       // may be null
    PrefValues values_;  // the table's rows, plus this run's writes (queued, committed or failed)
    // Lets an action posted to the main thread find out that the store is gone before it ran.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<Writer> writer_;  // the connection, its queue and its thread
};

}  // namespace sc
