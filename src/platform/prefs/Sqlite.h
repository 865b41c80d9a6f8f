#pragma once
// Small RAII helpers over SQLite's C API, shared by the preference store and the analytics event store.
//
// Every failure throws sqlite::Error; the services catch it where the outside file enters and turn it
// into one clear line (`describe`). No exception leaves a service's public API.
// A Database and its Statements belong to one thread at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sc::sqlite {

// A failed SQLite call.
class Error : public std::runtime_error {
public:
    // `code`: SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...);
    // `systemErrno`: the operating system's errno behind it, 0 when there is none.
    Error(int code, int systemErrno, const std::string& message)
        : std::runtime_error(message), code_(code), systemErrno_(systemErrno) {}

    int code() const { return code_; }
    int systemErrno() const { return systemErrno_; }

private:
    int code_;
    int systemErrno_;
};

// What is wrong with a database file, in words for one log line ("is not a SQLite database", ...).
std::string describe(const Error& error);

// What is wrong with `file` as a place for a store before SQLite opens it: something that is
// neither a regular file nor a folder (a FIFO, a socket, a device), which SQLite would block on or
// read without end. Nothing when it is a regular file, a folder (SQLite refuses it at once) or
// not there yet.
std::optional<std::string> notAFile(const std::filesystem::path& file);

// A prepared statement. Parameters are numbered from 1, result columns from 0.
class Statement {
public:
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);  // copied by SQLite, any bytes allowed

    // Runs to the next row: true when a row is ready to read, false when the statement is done.
    bool step();
    // Makes the statement ready to run again and clears its parameters.
    void reset();

    int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;

private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    [[noreturn]] void fail(int code) const;

    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// One open connection.
class Database {
public:
    // `flags`: SQLITE_OPEN_* flags. Opening does not read or write the file yet; the first
    // statement does, and that is where a file that is not a database shows up.
    static Database open(const std::filesystem::path& file, int flags);

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;

    // Runs one or more statements that take no parameters and return no rows that matter.
    void exec(const char* sql);
    Statement prepare(std::string_view sql);

    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void setBusyTimeout(std::chrono::milliseconds wait);
    // Throws unless the whole file is sound (SQLite's integrity check, which also compares every
    // index with its table: a file cut short can pass the quicker check and still be damaged). The
    // error names the first fault, on one line.
    void integrityCheck();
    // Throws unless the file can be written now: changes it inside a transaction that is rolled
    // back, so the journal is made and the write lock taken as for a real write. Changes nothing.
    void probeWrite();

    sqlite3* handle() const { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    explicit Database(sqlite3* db) : db_(db) {}
    [[noreturn]] void fail(int code) const;

    std::unique_ptr<sqlite3, Closer> db_;
};

// A write transaction: BEGIN IMMEDIATE at construction, rolled back at destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    bool open_ = true;  // false once committed
};

// One column of a table as the store expects it or as the file has it.
struct Column {
    std::string name;
    std::string type;    // declared type, compared without regard to case ("INTEGER", "TEXT", "REAL")
    int primaryKey = 0;  // position in the primary key, from 1; 0 when not part of it
    bool notNull = false;

    bool operator==(const Column&) const = default;
};

// The columns of `table` in declaration order; empty when the table does not exist.
std::vector<Column> tableColumns(Database& db, std::string_view table);

// Makes sure the file is a store of ours with exactly the `expected` columns in `table`: creates
// the table with `createSql` when the file holds nothing yet, otherwise compares. Returns what is
// wrong ("has a table ... with the columns ...", or that the file holds another program's tables,
// views or triggers, which are not ours to change), or nothing when it fits.
std::optional<std::string> ensureTable(Database& db, std::string_view table, std::span<const Column> expected,
                                       const char* createSql);

}  // namespace sc::sqlite
