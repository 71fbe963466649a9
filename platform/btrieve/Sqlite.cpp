/*
 * Turns SQLite calls into RAII objects and their failures into StorageError with a Btrieve status.
 * A Connection owns the database handle and a cache of prepared statements keyed by SQL text.
 * Callers bind values, step through the rows and read columns, then reset the statement, which a
 * Cursor does at scope end. Statements belong to the handle, so they are finalized before it
 * closes.
 */
#include "platform/btrieve/Sqlite.h"
#include "platform/btrieve/Statuses.h"

namespace platform::btrieve {

namespace {
constexpr int BusyTimeoutMs = 10000;
}

int16_t StatusForSqlite(int code)
{
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives
    // 19, SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT: return status::DuplicateKey;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return status::FileInUse;
    case SQLITE_FULL: return status::DiskFull;
    case SQLITE_CANTOPEN: return status::FileNotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return status::NotABtrieveFile;
    case SQLITE_READONLY:
    case SQLITE_PERM: return status::AccessDenied;
    default: return status::IoError;
    }
}

Statement::Statement(sqlite3* db, const std::string& sql)
{
    const int rc = sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK)
        throw StorageError{StatusForSqlite(rc)};
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::bind(int index, std::string_view blob)
{
    sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Taken before the reset, while the connection's last error is still that of this step.
    const int code = sqlite3_extended_errcode(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw StorageError{StatusForSqlite(code)};
}

void Statement::bindStatic(int index, std::string_view blob)
{
    sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_STATIC);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // A reset alone keeps the bindings, including pointers from bindStatic whose bytes may go away
    // next.
    sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::blob(int column) const
{
    const void* p = sqlite3_column_blob(stmt_, column);
    // A NULL or empty blob gives an empty view; the bytes last only until the next step or reset.
    return {static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, column))};
}

Connection::Connection(const std::string& path, bool create) : path_(path) { open(create); }

void Connection::reopen()
{
    // Ends every Statement reference handed out earlier. With statements left, sqlite3_close_v2
    // would put off the real close.
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    open(false);
}

void Connection::open(bool create)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and no destructor runs after
        // a throwing constructor.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StorageError{StatusForSqlite(rc)};
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
}

Connection::~Connection()
{
    statements_.clear();
    sqlite3_close_v2(db_);
}

void Connection::exec(const std::string& sql)
{
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw StorageError{StatusForSqlite(sqlite3_extended_errcode(db_))};
}

void Connection::run(const std::string& sql)
{
    Cursor c(statement(sql));
    while (c->step()) {
    }
}

Statement& Connection::statement(const std::string& sql)
{
    auto& slot = statements_[sql];
    // A failed prepare leaves the slot empty, so the next call tries again.
    if (!slot)
        slot = std::make_unique<Statement>(db_, sql);
    return *slot;
}

} // namespace platform::btrieve
