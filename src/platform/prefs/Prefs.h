#pragma once
// The preference store: named 32-bit integers that outlive the run (the career's progress and the
// training's completion). Used from the main thread only.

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
class Trace;

// Stored values by key; keys compare exactly (case-sensitive).
using PrefValues = std::map<std::string, int, std::less<>>;

class Prefs {
public:
    virtual ~Prefs() = default;

    // The stored value, 0 when the key was never set.
    virtual int getInt(std::string_view key) = 0;
    // Stores the value; a persistent store has committed it to disk when this returns.
    virtual void setInt(std::string_view key, int value) = 0;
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
// Every setInt is one committed transaction with a full sync (rollback journal), so a crash, a kill
// or a power loss during a write leaves the old value or the new one. The connection stays open;
// reads come from a copy of the table loaded at open and updated by each write.
class SqlitePrefs final : public Prefs {
public:
    // How long opening or writing waits for another process that holds the file locked.
    static constexpr std::chrono::milliseconds kDefaultLockWait{2000};

    // Opens `file`, creating its folder and the file when missing. When the file cannot be used
    // (not a SQLite database, damaged, unreadable, locked for longer than `lockWait`, a table of the
    // wrong shape or a stored value that is not a 32-bit integer) it writes ONE warning naming the
    // file and the fault, and returns a MemoryPrefs that starts empty: the game runs on defaults and
    // the file is never written. A file that can be read but not written (write-protected file or
    // folder) gives a warning too, and a MemoryPrefs that starts with the file's values.
    // Never throws. `trace` may be null.
    static std::unique_ptr<Prefs> open(const std::filesystem::path& file, Log& log, Trace* trace,
                                       std::chrono::milliseconds lockWait = kDefaultLockWait);

    int getInt(std::string_view key) override;
    // A write that fails (disk full, file locked or removed under us) gives one warning naming the
    // key; the value then holds for the rest of this run only.
    void setInt(std::string_view key, int value) override;
    bool persistent() const override { return true; }

private:
    SqlitePrefs(std::filesystem::path file, Log& log, Trace* trace, sqlite::Database db, sqlite::Statement upsert,
                PrefValues values);

    std::filesystem::path file_;  // for messages
    Log& log_;
    Trace* trace_;  // may be null
    sqlite::Database db_;
    sqlite::Statement upsert_;  // INSERT ... ON CONFLICT(key) DO UPDATE, parameters ?1 key, ?2 value
    PrefValues values_;         // the table's rows, plus values of this run that failed to save
};

}  // namespace sc
