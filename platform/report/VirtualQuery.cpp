/*
 * Copies rows of report datasets into a private in-memory SQLite database, runs the query's SQL
 * over them and hands the rows back as a MemoryTable. RunVirtualQuery drives it: it opens the
 * Connection, attaches the schemas the links name, has CopyTable build the tables, then lets
 * PrepareSelect compile the SQL and reads the result through Column. The tables must be built
 * before PrepareSelect, because that installs an authorizer which refuses CREATE and INSERT on the
 * same connection. Failures in SQLite are turned into ReportError.
 */
#include "platform/report/VirtualQuery.h"

#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QSet>
#include <sqlite3.h>

namespace platform::report {

namespace {

class Connection {
public:
    Connection()
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            throw ReportError(QStringLiteral("Virtual query: SQLite could not open its memory database"));
    }
    // sqlite3_close refuses while a statement is still unfinalized, so a Statement has to be
    // destroyed before its Connection.
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return m_db; }

    void Execute(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied into a QString before being freed, and
            // the throw comes last.
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            throw ReportError(QStringLiteral("Virtual query: %1").arg(message));
        }
    }

    // sqlite3_errmsg describes the latest call on the connection, so this has to run straight
    // after the call that failed.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Virtual query: %1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    // Prepares the first statement of the text; `rest`, when given, receives what follows it, trimmed.
    Statement(Connection& connection, const QString& sql, QByteArray* rest = nullptr) : m_connection(connection)
    {
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(connection.Handle(), utf8.constData(), utf8.size(), &m_stmt, &tail) != SQLITE_OK)
            connection.Fail(QStringLiteral("the SQL cannot be prepared"));
        // The tail points into utf8, which dies with this constructor, so the remainder is copied:
        // "SELECT 1; -- x" leaves "-- x".
        if (rest)
            *rest = QByteArray(tail, utf8.constData() + utf8.size() - tail).trimmed();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Handle() const { return m_stmt; }

    bool Step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // SQLITE_DONE is the normal end, both for a SELECT out of rows and for a finished INSERT.
        if (rc != SQLITE_DONE)
            m_connection.Fail(QStringLiteral("the SQL failed"));
        return false;
    }

private:
    Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};

// Makes a name usable as an SQL identifier whatever characters it holds, by doubling inner quotes:
// a"b becomes "a""b".
QString Quote(const QString& name)
{
    QString n = name;
    n.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void Bind(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    // Tested before the type, so that a null date or string is stored as SQL NULL and not as empty
    // text.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QDate: {
        // Dates as ISO text keep their order and compare with 'yyyy-mm-dd' literals.
        const QByteArray text = v.toDate().toString(Qt::ISODate).toUtf8();
        // The text dies at the end of this case but is read at the later step, so SQLITE_TRANSIENT
        // makes SQLite take its own copy.
        sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        // Year first and zero-padded, as in 2024-03-05 14:07:09, so text order is time order;
        // milliseconds are dropped.
        const QByteArray text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

// The type comes from the value in the current row, not from the column, so one column may yield
// different types. SQLite has no date type, so a date stored by Bind comes back as a string.
QVariant Column(sqlite3_stmt* stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, index));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)),
                                          sqlite3_column_bytes(stmt, index)));
    }
}

// Lets a statement read the linked tables and call SQLite's functions; every other action (writes,
// ATTACH and DETACH, PRAGMA, schema changes, transactions) is refused while it is prepared.
int ReadOnlyAuthorizer(void*, int action, const char*, const char* name, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // SQLite passes the function's name in the second string argument. The comparison ignores
    // case, as SQL function names do.
    case SQLITE_FUNCTION:
        return name && qstricmp(name, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// Prepares the template's SQL under the authorizer, which stays on the connection from here on: one
// statement that reads and returns rows. Statements the authorizer never sees (VACUUM) return no
// rows and are refused by that rule.
std::unique_ptr<Statement> PrepareSelect(Connection& db, const VirtualQueryDef& query)
{
    auto refuse = [&query](const QString& why) {
        return ReportError(QStringLiteral("Virtual query %1: %2 (only one SELECT over the linked tables may run)").arg(query.name, why));
    };
    // From here CREATE, INSERT, ATTACH and BEGIN fail on this connection, so the tables must
    // already be filled.
    sqlite3_set_authorizer(db.Handle(), ReadOnlyAuthorizer, nullptr);
    QByteArray rest;
    std::unique_ptr<Statement> statement;
    bool more = false;
    try {
        // Blanks or comments alone compile to a null handle. With "SELECT 1; SELECT 2" the rest is
        // "SELECT 2", whose handle is not null, so the query is refused; a rest that fails to
        // compile throws and is refused below.
        statement = std::make_unique<Statement>(db, query.sql, &rest);
        // what follows the first statement may be blanks and comments only
        more = Statement(db, QString::fromUtf8(rest)).Handle() != nullptr;
    } catch (const ReportError& e) {
        throw refuse(QString::fromUtf8(e.what()));
    }
    if (more)
        throw refuse(QStringLiteral("the SQL holds more than one statement"));
    // Empty SQL prepares without error but gives a null handle, so that is tested before the
    // handle is used.
    if (!statement->Handle() || !sqlite3_stmt_readonly(statement->Handle()) || sqlite3_column_count(statement->Handle()) == 0)
        throw refuse(QStringLiteral("the SQL is not a SELECT"));
    return statement;
}

void CopyTable(Connection& db, Dataset* source, const QString& schema, const QString& table)
{
    const QString target = (schema.isEmpty() ? QString() : Quote(schema) + QLatin1Char('.')) + Quote(table);
    const QStringList fields = source ? source->FieldNames() : QStringList();
    QStringList columns;
    for (const QString& f : fields)
        columns << Quote(f);
    // SQLite needs at least one column, so a null source or one without fields gets an empty table
    // with the single column "_".
    if (columns.isEmpty()) {
        db.Execute(QStringLiteral("CREATE TABLE %1 (\"_\")").arg(target));
        return;
    }
    // The columns have no declared type, so SQLite converts nothing on insert: the text 007 stays
    // text and integers stay integers.
    db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(target, columns.join(QLatin1Char(','))));
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    // One transaction spans all the inserts, which spares SQLite a commit per row.
    db.Execute(QStringLiteral("BEGIN"));
    Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(target, marks.join(QLatin1Char(','))));
    // The source cannot be null here, since that case returned above. The loop moves the dataset's
    // current row.
    for (bool ok = source->First(); ok; ok = source->Next()) {
        // SQLite numbers parameters from 1, the dataset its fields from 0.
        for (int i = 0; i < fields.size(); ++i)
            Bind(insert.Handle(), i + 1, source->Value(i));
        insert.Step();
        // Without the reset the next Bind would be rejected, and COMMIT would find the insert
        // still in progress.
        sqlite3_reset(insert.Handle());
    }
    db.Execute(QStringLiteral("COMMIT"));
}

} // namespace

std::unique_ptr<MemoryTable> RunVirtualQuery(const VirtualQueryDef& query,
                                             const std::function<Dataset*(const QString&)>& findDataset)
{
    // Declared before the statement, so it is destroyed after it, as closing requires; the copied
    // tables vanish with it.
    Connection db;
    QSet<QString> schemas;
    for (const QString& line : query.dataLinks) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() < 3)
            throw ReportError(QStringLiteral("Virtual query %1: the data link \"%2\" needs source|schema|table").arg(query.name, line));
        const QString schema = fields[1].trimmed();
        // SQLite ignores case in schema names, so links naming Sales and sales share one attached
        // database; a second ATTACH would fail.
        if (!schema.isEmpty() && !schemas.contains(schema.toLower())) {
            db.Execute(QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(Quote(schema)));
            schemas.insert(schema.toLower());
        }
        CopyTable(db, findDataset(fields[0].trimmed()), schema, fields[2].trimmed());
    }
    const std::unique_ptr<Statement> statement = PrepareSelect(db, query);
    Statement& select = *statement;
    const int count = sqlite3_column_count(select.Handle());
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(select.Handle(), i));
    auto result = std::make_unique<MemoryTable>(names);
    while (select.Step()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(Column(select.Handle(), i));
        result->AppendRow(row);
    }
    return result;
}

} // namespace platform::report
