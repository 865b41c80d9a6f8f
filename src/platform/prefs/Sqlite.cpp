#include "platform/prefs/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

namespace sc::sqlite {

namespace {

// Builds the Error for the last failure on `db` (which may be null when SQLite ran out of memory).
Error lastError(sqlite3* db, int code) {
    const int primary = code & 0xff;
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return Error(primary, systemErrno, message);
}

// `text` with its line breaks turned into "; ", so that a message stays one log line.
std::string oneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += "; ";
        else out += c;
    }
    return out;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string describeColumns(std::span<const Column> columns) {
    std::string text = "(";
    for (const Column& column : columns) {
        if (text.size() > 1) text += ", ";
        text += column.name + " " + column.type;
        if (column.primaryKey) text += " PRIMARY KEY";
        if (column.notNull) text += " NOT NULL";
    }
    return text + ")";
}

// The first fault of an integrity check's report, on one line. A fault in a page comes after a
// header line of its own ("*** in database main ***"), which says nothing by itself.
std::string firstFault(const std::string& report) {
    std::string fault;
    for (std::size_t start = 0; start <= report.size();) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.starts_with("*** in database")) continue;
        fault = line;
        break;
    }
    return fault.empty() ? oneLine(report) : oneLine(fault);
}

}  // namespace

std::optional<std::string> notAFile(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || status.type() == fs::file_type::not_found) return std::nullopt;  // SQLite says what is wrong
    switch (status.type()) {
        case fs::file_type::regular:
        case fs::file_type::directory: return std::nullopt;
        case fs::file_type::fifo: return "is a FIFO, not a file";
        case fs::file_type::socket: return "is a socket, not a file";
        case fs::file_type::block:
        case fs::file_type::character: return "is a device, not a file";
        default: return "is not a regular file";
    }
}

std::string describe(const Error& error) {
    std::string what;
    switch (error.code()) {
        case SQLITE_NOTADB: what = "is not a SQLite database"; break;
        case SQLITE_CORRUPT: what = "is damaged"; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: what = "is locked by another process"; break;
        case SQLITE_READONLY:
        case SQLITE_PERM: what = "cannot be written"; break;
        case SQLITE_FULL: what = "cannot grow: the disk is full"; break;
        case SQLITE_CANTOPEN:
            what = error.systemErrno() == EACCES ? "cannot be read (permission denied)" : "cannot be opened";
            break;
        default: what = "cannot be used"; break;
    }
    what += " (";
    what += oneLine(error.what());
    if (error.systemErrno() != 0) what += "; " + std::generic_category().message(error.systemErrno());
    what += ")";
    return what;
}

// ---- Statement ----

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

void Statement::fail(int code) const { throw lastError(sqlite3_db_handle(statement_.get()), code); }

Statement& Statement::bind(int index, std::int64_t value) {
    if (int rc = sqlite3_bind_int64(statement_.get(), index, value); rc != SQLITE_OK) fail(rc);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (int rc = sqlite3_bind_double(statement_.get(), index, value); rc != SQLITE_OK) fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // A null pointer would bind NULL, so an empty text needs a real one.
    const char* data = text.empty() ? "" : text.data();
    if (int rc = sqlite3_bind_text64(statement_.get(), index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset before throwing so that the failed statement gives up its locks at once.
    Error error = lastError(sqlite3_db_handle(statement_.get()), rc);
    sqlite3_reset(statement_.get());
    throw error;
}

void Statement::reset() {
    // sqlite3_reset repeats the last step's error, which step() has already thrown.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
}

int Statement::columnType(int column) const { return sqlite3_column_type(statement_.get(), column); }

std::int64_t Statement::columnInt64(int column) const { return sqlite3_column_int64(statement_.get(), column); }

double Statement::columnDouble(int column) const { return sqlite3_column_double(statement_.get(), column); }

std::string Statement::columnText(int column) const {
    const auto* text = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

// ---- Database ----

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void Database::fail(int code) const { throw lastError(db_.get(), code); }

Database Database::open(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    Database db(raw);  // closes the handle on every path, also when opening failed
    if (rc != SQLITE_OK) db.fail(rc);
    return db;
}

void Database::exec(const char* sql) {
    if (int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) fail(rc);
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) fail(rc);
    return statement;
}

void Database::setBusyTimeout(std::chrono::milliseconds wait) {
    if (int rc = sqlite3_busy_timeout(db_.get(), static_cast<int>(wait.count())); rc != SQLITE_OK) fail(rc);
}

void Database::integrityCheck() {
    // A limit of one fault: on a small store the check reads every page once, about a millisecond.
    Statement check = prepare("PRAGMA integrity_check(1)");
    if (check.step() && check.columnText(0) != "ok") {
        throw Error(SQLITE_CORRUPT, 0, "integrity check: " + firstFault(check.columnText(0)));
    }
}

void Database::probeWrite() {
    Transaction transaction(*this);
    Statement read = prepare("PRAGMA user_version");
    const std::int64_t version = read.step() ? read.columnInt64(0) : 0;
    // Setting the header field, even to its own value, rewrites the first page.
    exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}  // rolled back here

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT");
    open_ = false;
}

// ---- Tables ----

std::vector<Column> tableColumns(Database& db, std::string_view table) {
    Statement info = db.prepare(R"(SELECT name, type, pk, "notnull" FROM pragma_table_info(?1))");
    info.bind(1, table);
    std::vector<Column> columns;
    while (info.step()) {
        columns.push_back(Column{.name = info.columnText(0),
                                 .type = upper(info.columnText(1)),
                                 .primaryKey = static_cast<int>(info.columnInt64(2)),
                                 .notNull = info.columnInt64(3) != 0});
    }
    return columns;
}

std::optional<std::string> ensureTable(Database& db, std::string_view table, std::span<const Column> expected,
                                       const char* createSql) {
    // Anything but the table itself and the index SQLite keeps for its primary key was made by
    // someone else: the file is another program's, and adding our table to it would change it.
    Statement others = db.prepare(
        "SELECT type, name FROM sqlite_schema WHERE NOT (tbl_name = ?1 AND (type = 'table' OR "
        "(type = 'index' AND substr(name, 1, 17) = 'sqlite_autoindex_'))) ORDER BY rowid");
    others.bind(1, table);
    std::string foreign;
    int count = 0;
    while (others.step()) {
        if (++count > 3) continue;  // counted, not named
        if (!foreign.empty()) foreign += ", ";
        foreign += others.columnText(0) + " \"" + others.columnText(1) + "\"";
    }
    if (count > 0) {
        if (count > 3) foreign += " and " + std::to_string(count - 3) + " more";
        return "belongs to another program (it holds " + foreign + "), so it is left as it is";
    }

    const std::vector<Column> actual = tableColumns(db, table);
    if (actual.empty()) {
        db.exec(createSql);
        return std::nullopt;
    }
    if (std::equal(actual.begin(), actual.end(), expected.begin(), expected.end())) return std::nullopt;
    return "has a table \"" + std::string(table) + "\" with the columns " + describeColumns(actual) +
           " instead of " + describeColumns(expected);
}

}  // namespace sc::sqlite
