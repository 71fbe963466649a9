/*
 * Wraps the SQLite C API so that destructors release the handles and failures in opening,
 * preparing, binding and stepping throw SqliteError. SqliteFile owns the connection;
 * SqliteStatement and SqliteTransaction keep a reference to it and must end before it does. A
 * statement is prepared on construction, filled by Bind and stepped by Next or Run, and a new Bind
 * starts it again. fail reads its text from the connection, so it has to follow the failed call
 * directly.
 */
#include "platform/sqlite/SqliteFile.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace platform::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw SqliteError(what + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

SqliteFile::SqliteFile(const QString& path, Mode mode) : m_path(path)
{
    // The open itself would make an empty database of a missing file.
    if (mode != Create && !QFileInfo(path).isFile())
        throw SqliteError(QStringLiteral("The file does not exist: ") + path);
    int flags = mode == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its text has to be copied
        // before the close, and the close done here, because the destructor does not run when the
        // constructor throws.
        const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        throw SqliteError(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + text);
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteFile::~SqliteFile() { sqlite3_close(m_db); }

// Several statements may stand in sql. The first failure ends the run, and those before it keep
// their effect unless a transaction is open.
void SqliteFile::Exec(const QString& sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db, m_path);
}

bool SqliteFile::HasTable(const QString& name)
{
    SqliteStatement q(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.Bind({name});
    return q.Next();
}

SqliteStatement::SqliteStatement(SqliteFile& file, const QString& sql) : m_file(file)
{
    if (sqlite3_prepare_v2(file.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(file.handle(), file.path());
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

void SqliteStatement::Bind(const QVariantList& values)
{
    // A statement that was stepped refuses new values until it is reset. Clearing makes places
    // beyond the end of values NULL instead of keeping the previous row's; a value too many fails
    // as out of range.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as text is gone before the statement
            // is stepped.
            rc = sqlite3_bind_text(m_stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            fail(m_file.handle(), m_file.path());
    }
}

bool SqliteStatement::Next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_file.handle(), m_file.path());
}

void SqliteStatement::Run()
{
    while (Next()) {
    }
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

QString SqliteStatement::ColumnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

QString SqliteStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

// Ask before Text: once a column was converted, the type SQLite reports for it is undefined.
bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// Takes the write lock here, so a database locked by another writer shows up now, after up to 5000
// ms of waiting, and not at the first write.
SqliteTransaction::SqliteTransaction(SqliteFile& file) : m_file(file) { file.Exec(QStringLiteral("BEGIN IMMEDIATE")); }

SqliteTransaction::~SqliteTransaction()
{
    if (m_open)
        sqlite3_exec(m_file.handle(), "ROLLBACK", nullptr, nullptr, nullptr); // nothing to report from a destructor
}

void SqliteTransaction::Commit()
{
    m_file.Exec(QStringLiteral("COMMIT"));
    // Reached only if COMMIT succeeded; otherwise the destructor still rolls back.
    m_open = false;
}

} // namespace platform::sqlite
