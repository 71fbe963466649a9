#pragma once
// An SQLite database file for the program's own reading and writing of foreign files (the Android
// device file, the device tables of the Windows CE link): statements with bound values only, every
// value read back as text, and errors raised with the library's text.
//
//   SqliteFile file(path, SqliteFile::OpenExisting);
//   SqliteTransaction tr(file);
//   SqliteStatement insert(file, "INSERT INTO RATECODES (ID, RateCode) VALUES (?, ?)");
//   insert.Bind({1, code});
//   insert.Run();
//   tr.Commit();                              // rolled back when the scope ends without it
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

// A failed SQLite call; what() is the library's text, with the file's name where one applies.
class SqliteError : public std::runtime_error {
public:
    explicit SqliteError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class SqliteFile {
public:
    enum Mode {
        OpenExisting, // read and write; a missing file is an error
        ReadOnly,     // a missing file is an error
        Create,       // made when missing
    };
    SqliteFile(const QString& path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs statements that take no values and return no rows.
    void Exec(const QString& sql);
    bool HasTable(const QString& name);
    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteFile& file, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the values to the ? places in order (an invalid or null QVariant binds NULL) and starts
    // the statement afresh.
    void Bind(const QVariantList& values);
    // Steps once: true when a row is there to read.
    bool Next();
    // Steps to the end (a statement without rows).
    void Run();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // The column of the current row as text; NULL reads as an empty text.
    QString Text(int column) const;
    bool IsNull(int column) const;

private:
    SqliteFile& m_file;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN at once; COMMIT on Commit; ROLLBACK when it ends without.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteFile& file);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteFile& m_file;
    bool m_open = true;
};

} // namespace platform::sqlite
