#pragma once
// Thin RAII over the SQLite C API for the record manager's storage.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::btrieve {

// A failed storage call, carrying the Btrieve status it stands for.
struct StorageError {
    int16_t status;
};

// The Btrieve status for an SQLite result code.
int16_t StatusForSqlite(int code);

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, int64_t value);
    void bind(int index, std::string_view blob);
    // The bytes are not copied: they must stay until the statement is reset.
    void bindStatic(int index, std::string_view blob);
    // Next row: true with a row, false when done; a failure throws StorageError.
    bool step();
    void reset();

    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string_view blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope ends, so that no read keeps the file locked.
class Cursor {
public:
    explicit Cursor(Statement& s) : s_(s) {}
    ~Cursor() { s_.reset(); }
    Statement* operator->() { return &s_; }

private:
    Statement& s_;
};

class Connection {
public:
    // Opens (or, with create, makes) the database at path; throws StorageError.
    Connection(const std::string& path, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes the database and opens it again: whatever was not committed is rolled back.
    void reopen();

    void exec(const std::string& sql);
    // The same for a statement run again and again (BEGIN, COMMIT): kept prepared instead of
    // parsed at every run.
    void run(const std::string& sql);
    // A prepared statement kept for the life of the connection.
    Statement& statement(const std::string& sql);
    sqlite3* handle() const { return db_; }
    int64_t changes() const { return sqlite3_changes64(db_); }
    int64_t lastRowId() const { return sqlite3_last_insert_rowid(db_); }

private:
    void open(bool create);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

} // namespace platform::btrieve
