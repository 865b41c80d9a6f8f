#include "platform/prefs/Prefs.h"

#include "platform/core/Log.h"
#include "platform/core/Trace.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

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

}  // namespace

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
                         sqlite::Statement upsert, PrefValues values)
    : file_(std::move(file)),
      log_(log),
      trace_(trace),
      db_(std::move(db)),
      upsert_(std::move(upsert)),
      values_(std::move(values)) {}

std::unique_ptr<Prefs> SqlitePrefs::open(const std::filesystem::path& file, Log& log, Trace* trace,
                                         std::chrono::milliseconds lockWait) {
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
        sqlite::Database db = sqlite::Database::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.setBusyTimeout(lockWait);
        // Reading comes first: a file that is not a database, or a damaged one, stops here untouched.
        db.quickCheck();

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
            new SqlitePrefs(file, log, trace, std::move(db), std::move(upsert), std::move(values)));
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
    try {
        // One statement outside any explicit transaction is one committed transaction of its own.
        upsert_.bind(1, key).bind(2, static_cast<std::int64_t>(value));
        upsert_.step();
        upsert_.reset();
    } catch (const sqlite::Error& error) {
        upsert_.reset();
        log_.warning("Preferences file " + file_.string() + ": \"" + std::string(key) + "\" = " +
                     std::to_string(value) + " was not saved because the file " + sqlite::describe(error) +
                     "; the value holds for this run only");
    }
    tracePref(trace_, key, value);
}

}  // namespace sc
