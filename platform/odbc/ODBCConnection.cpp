/*
 * Opens an ODBC connection, lists the tables and columns behind it and runs SQL on it, turning
 * ODBC return codes into diagnostics. The connection holds the environment and connection handles;
 * each statement allocates its own handle from them and keeps a plain pointer back, so it must be
 * destroyed before its connection. Statement failures go through Fail, which reports on the
 * connection and then throws, while a failed connect is reported and answered with an empty
 * string. ConnectDriver sets the path and table file name that ListTables reads. A statement goes
 * through Prepare, BindParameter and Execute, or ExecDirect alone, before Fetch fills the current
 * row.
 */
#include "platform/odbc/ODBCConnection.h"

#include "platform/odbc/ODBCLink.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <sql.h>
#include <sqlext.h>

namespace platform::odbc {

namespace {

// SQL_SUCCESS_WITH_INFO counts as success, so a text cut to fit its buffer passes this test as
// well.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// The pointer leads into the array's own storage, so callers keep the array in a named variable
// until the ODBC call returns. The non-const reference rules out temporaries.
SQLCHAR* Chars(QByteArray& bytes) { return reinterpret_cast<SQLCHAR*>(bytes.data()); }

// Reads only the first diagnostic record. Without a handle or a record the result stays as
// constructed, which Diagnose relies on to move on to the next handle.
ODBCDiagnostic DiagnosticOf(SQLSMALLINT type, SQLHANDLE handle)
{
    ODBCDiagnostic d;
    if (!handle)
        return d;
    // An SQLSTATE has five characters; the sixth byte holds the terminator.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1025] = {};
    SQLSMALLINT length = 0;
    if (!Ok(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        return d;
    d.state = QString::fromLatin1(reinterpret_cast<const char*>(state));
    d.nativeCode = native;
    d.message = QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed();
    return d;
}

bool IsPlainIdentifier(const QString& name)
{
    // Letters are Unicode letters, so a name with accents passes, while "2024", "a b" and the
    // empty name do not.
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == '_'))
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == '_'))
            return false;
    }
    return true;
}

// The value of `key` in a driver's attribute list whose separators became ";".
int FileUsageOf(const QString& attributes)
{
    // With "FileUsage=1;SQLLevel=0" the key is at 0, "=" at 9 and ";" at 11, so one character is
    // taken from position 10 and the result is 1. A missing key, a missing "=" or a value that is
    // no number gives -1.
    const qsizetype at = attributes.indexOf(QLatin1String("FileUsage"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    const qsizetype equals = attributes.indexOf('=', at);
    if (equals < 0)
        return -1;
    const qsizetype end = attributes.indexOf(';', equals);
    bool ok = false;
    // A length of -1 makes mid() take the rest of the text, for an entry that is last in the list
    // and has no ";" after it.
    const int usage = attributes.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed().toInt(&ok);
    return ok ? usage : -1;
}

} // namespace

QString ConnectValue(const QString& value)
{
    // Not every driver reads braces (the SQLite driver does not), so only a value that could end
    // its attribute or lose its blanks gets them.
    const bool plain = !value.contains(';') && !value.startsWith('{') && value.trimmed() == value;
    if (plain)
        return value;
    // The value a;b} becomes {a;b}}}: the doubled brace stands for one inside the value and the
    // last one closes it.
    QString braced = value;
    braced.replace(QLatin1String("}"), QLatin1String("}}"));
    return '{' + braced + '}';
}

// ---------------------------------------------------------------------------------------------

TODBCConnection::TODBCConnection(TODBCFieldCollection* fields, const QString& user, const QString& password)
    : m_fields(fields), m_user(user), m_password(password)
{
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
        throw EODBCError(QStringLiteral("Cannot allocate ODBC handle"));
    // The version must be set before a connection handle is allocated; the driver manager refuses
    // the allocation otherwise.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        // The destructor does not run when a constructor throws, so the environment is freed by
        // hand here.
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        throw EODBCError(QStringLiteral("Cannot allocate ODBC connection"));
    }
}

TODBCConnection::~TODBCConnection()
{
    if (m_connected) {
        // Work not committed is rolled back: a driver refuses to disconnect inside a transaction.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
    }
    // The connection handle goes first, because an environment cannot be freed while a connection
    // is still allocated in it.
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// Looks from the most specific handle to the most general and stops at the first that has a
// record. Call it right after the failing call, since the next ODBC call on a handle clears its
// diagnostics. Without a statement the search starts at the connection.
ODBCDiagnostic TODBCConnection::Diagnose(void* statement) const
{
    ODBCDiagnostic d = DiagnosticOf(SQL_HANDLE_STMT, statement);
    if (d.IsEmpty())
        d = DiagnosticOf(SQL_HANDLE_DBC, m_dbc);
    if (d.IsEmpty())
        d = DiagnosticOf(SQL_HANDLE_ENV, m_env);
    return d;
}

int TODBCConnection::Report(const ODBCDiagnostic& diagnostic)
{
    m_last = diagnostic;
    // A connection made without a field collection, or whose collection has no owner, only records
    // the diagnostic in m_last.
    if (m_fields && m_fields->Owner())
        m_fields->Owner()->ReportODBCError(diagnostic);
    return diagnostic.nativeCode;
}

int TODBCConnection::ReportError() { return Report(Diagnose()); }

// The part begins with ";", so it can only follow another attribute. A password without a user is
// left out altogether.
QString TODBCConnection::CredentialsPart() const
{
    if (m_user.isEmpty())
        return {};
    return QStringLiteral(";UID=") + ConnectValue(m_user) + QStringLiteral(";PWD=") + ConnectValue(m_password);
}

QString TODBCConnection::DriverConnect(const QString& connectString)
{
    // A connection handle carries one connection at a time, so the earlier one is closed before
    // the handle is used again. ConnectDriver can call this twice in a row with different strings.
    if (m_connected) {
        SQLDisconnect(m_dbc);
        m_connected = false;
    }
    QByteArray in = Utf8(connectString);
    SQLCHAR out[1025] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, Chars(in), SQLSMALLINT(in.size()), out, sizeof out,
                                          &outLength, SQL_DRIVER_NOPROMPT);
    // The empty string is how ConnectDriver and ConnectDataSource recognise a failure; nothing is
    // thrown here.
    if (!Ok(rc)) {
        ReportError();
        return {};
    }
    m_connected = true;
    return QString::fromUtf8(reinterpret_cast<const char*>(out));
}

// A failed query gives an empty text, which TablesAccessible takes as "no" and QuoteIdentifier
// takes as "no quote character".
QString TODBCConnection::GetInfoText(unsigned short infoType)
{
    SQLCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!Ok(SQLGetInfo(m_dbc, infoType, text, sizeof text, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

bool TODBCConnection::TablesAccessible() { return GetInfoText(SQL_ACCESSIBLE_TABLES) == QLatin1String("Y"); }

QString TODBCConnection::DBMSName() { return GetInfoText(SQL_DBMS_NAME); }

QString TODBCConnection::QuoteIdentifier(const QString& name)
{
    // A driver that does not support quoted identifiers answers with a single blank, which
    // trimming turns into the empty case below.
    const QString quote = GetInfoText(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    if (quote.isEmpty()) {
        if (!IsPlainIdentifier(name))
            throw EODBCError(QStringLiteral("The driver cannot quote the name \"%1\"").arg(name));
        return name;
    }
    QString inner = name;
    // With the quote character " the name a"b becomes "a""b", so a quote inside the name cannot
    // end it early.
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

void TODBCConnection::ListTables()
{
    m_names.clear();
    // When the driver does not promise access to all tables, the file chosen in ConnectDriver is
    // put first, so it is offered even if the catalog listing fails or leaves it out.
    if (!TablesAccessible() && !m_tableFileName.isEmpty())
        m_names << m_tableFileName;
    TODBCStatement st(this);
    QByteArray catalog = Utf8(m_path);
    QByteArray type("TABLE");
    // A null catalog means no restriction by catalog, while an empty string would ask for tables
    // that have none. The type "TABLE" keeps views and system tables out.
    const SQLRETURN rc = SQLTables(st.m_stmt, m_path.isEmpty() ? nullptr : Chars(catalog),
                                   m_path.isEmpty() ? 0 : SQLSMALLINT(catalog.size()), nullptr, 0, nullptr, 0,
                                   Chars(type), SQLSMALLINT(type.size()));
    if (!Ok(rc)) {
        st.ReportError();
        return;
    }
    // Index 2 is the third column of the SQLTables result, TABLE_NAME; the two before it are the
    // catalog and the schema.
    while (st.Fetch(true))
        m_names << st.Value(2).toString();
}

// Names, and the field collection when filling, are cleared before the table is queried, so a name
// that cannot be quoted or a failed Prepare raises an exception and leaves no columns of an
// earlier table behind.
void TODBCConnection::ListColumns(const QString& table, bool fill)
{
    m_names.clear();
    const bool filling = fill && m_fields;
    if (filling)
        m_fields->Clear();
    TODBCStatement st(this);
    // The query is prepared but not executed: the driver can describe the result columns from the
    // prepared statement, so no rows are read.
    st.Prepare(QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table));
    for (const ODBCColumn& column : st.Columns()) {
        m_names << column.name;
        if (filling) {
            TODBCField& field = m_fields->Add();
            field.FieldName = column.name;
            field.DatatypeIdx = column.sqlType;
            field.Size = qint16(column.size);
        }
    }
}

int TODBCConnection::DriverFileUsage(const QString& driver)
{
    SQLCHAR description[256];
    SQLCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Each call starts again with SQL_FETCH_FIRST, so the search does not depend on where an
    // earlier enumeration stopped.
    while (Ok(SQLDrivers(m_env, direction, description, sizeof description, &descriptionLength, attributes,
                         sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(description));
        if (name.compare(driver, Qt::CaseInsensitive) != 0)
            continue;
        // The reported length is that of the whole list, even if it did not fit, so it is limited
        // to the 4095 bytes the buffer can hold besides its terminator.
        QByteArray list(reinterpret_cast<const char*>(attributes), qMin<int>(attributesLength, sizeof attributes - 1));
        // The driver manager separates the entries with NUL characters; as ";" they can be
        // searched as one text by FileUsageOf.
        list.replace('\0', ';');
        return FileUsageOf(QString::fromUtf8(list));
    }
    return -1;
}

// A driver that is not installed, or whose file usage is neither 1 nor 2, ends the call without a
// connection attempt or a report, leaving Names() empty.
void TODBCConnection::ConnectDriver(const QString& driver, const QString& databaseFile)
{
    m_names.clear();
    const int usage = DriverFileUsage(driver);
    if (usage == 1) {
        // For "/data/customers.dbf" the path is "/data" and the table file name "customers.dbf":
        // with one file per table, the directory plays the part of the database.
        const QFileInfo file(databaseFile);
        m_tableFileName = file.fileName();
        m_path = file.path();
    } else if (usage == 2) {
        m_path = databaseFile;
        m_tableFileName.clear();
    } else {
        return;
    }
    const QString head = QStringLiteral("DRIVER=") + ConnectValue(driver) + ';' + m_databaseKeyword + '=';
    QString result = DriverConnect(head + ConnectValue(m_path) + CredentialsPart());
    // Some drivers want the file itself instead of its directory, so the full name is tried
    // second. The first failure has already been reported by then, even if this attempt succeeds.
    if (usage == 1 && result.isEmpty())
        result = DriverConnect(head + ConnectValue(databaseFile) + CredentialsPart());
    if (result.isEmpty())
        return;
    // Without a file name, as for "/data/", no single table was chosen; the pattern "%" makes
    // ListTables match every catalog.
    if (usage == 1 && m_tableFileName.isEmpty())
        m_path = QStringLiteral("%");
    // A chosen table file is the only name offered; the other tables in its directory are not
    // listed.
    if (usage == 1 && !m_tableFileName.isEmpty())
        m_names << m_tableFileName;
    else
        ListTables();
}

// Neither m_path nor m_tableFileName is set here, so on a new connection object ListTables runs
// without a catalog restriction.
void TODBCConnection::ConnectDataSource(const QString& dataSource, const QString& databaseFile)
{
    QString connect = QStringLiteral("DSN=") + ConnectValue(dataSource);
    // An attribute given in the connect string takes precedence over the same one stored in the
    // data source.
    if (!databaseFile.isEmpty())
        connect += ';' + m_databaseKeyword + '=' + ConnectValue(databaseFile);
    if (!DriverConnect(connect + CredentialsPart()).isEmpty())
        ListTables();
}

// The time-out applies to connecting, so it has to be set before DriverConnect.
void TODBCConnection::SetLoginTimeout(int seconds)
{
    SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}

// With auto-commit off, statements gather in a transaction until Commit or Rollback. Switching it
// on again commits a transaction that is still open.
void TODBCConnection::SetAutoCommit(bool on)
{
    const SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!Ok(rc)) {
        const ODBCDiagnostic d = Diagnose();
        Report(d);
        throw EODBCError(QStringLiteral("The transaction mode could not be set"), d);
    }
}

void TODBCConnection::Commit()
{
    if (!Ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT))) {
        // The diagnostic is fetched once, before it is reported, so that the report and the
        // exception carry the same record.
        const ODBCDiagnostic d = Diagnose();
        Report(d);
        throw EODBCError(QStringLiteral("The transaction could not be committed"), d);
    }
}

void TODBCConnection::Rollback()
{
    if (!Ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK))) {
        const ODBCDiagnostic d = Diagnose();
        Report(d);
        throw EODBCError(QStringLiteral("The transaction could not be rolled back"), d);
    }
}

// ---------------------------------------------------------------------------------------------

struct TODBCStatement::Parameter {
    QByteArray data;
    // The byte length of the value, or SQL_NULL_DATA. The driver is given the address of this
    // field and reads it at execution, not at binding.
    SQLLEN indicator = 0;
    // An empty text or byte string is a value of length 0, not NULL: the driver gets a buffer for it
    // (drivers read a missing buffer as NULL).
    char empty[1] = {0};
    SQLPOINTER buffer() { return data.isEmpty() ? static_cast<SQLPOINTER>(empty) : static_cast<SQLPOINTER>(data.data()); }
};

TODBCStatement::TODBCStatement(TODBCConnection* connection) : m_connection(connection)
{
    if (!m_connection)
        throw EODBCError(QStringLiteral("ODBC connection is not assigned"));
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->Handle(), &m_stmt))) {
        m_stmt = nullptr;
        throw EODBCError(QStringLiteral("Cannot allocate statement handle"));
    }
    if (const int seconds = m_connection->QueryTimeout(); seconds > 0) {
        try {
            SetQueryTimeout(seconds);
        } catch (...) {
            // The destructor will not run after this exception, so the handle is freed here. Fail
            // has already read the diagnostic from it.
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
            m_stmt = nullptr;
            throw;
        }
    }
}

void TODBCStatement::SetQueryTimeout(int seconds)
{
    if (!Ok(SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0)))
        Fail(QStringLiteral("The statement's time-out cannot be set"));
}

TODBCStatement::~TODBCStatement()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

int TODBCStatement::ReportError() { return m_connection->Report(m_connection->Diagnose(m_stmt)); }

// Every failed statement call ends here: the diagnostic is read first, while it still belongs to
// that call, then recorded and shown, then thrown with the text.
void TODBCStatement::Fail(const QString& text)
{
    const ODBCDiagnostic d = m_connection->Diagnose(m_stmt);
    m_connection->Report(d);
    throw EODBCError(text, d);
}

void TODBCStatement::ExecDirect(const QString& sql)
{
    m_described = false;
    QByteArray text = Utf8(sql);
    const SQLRETURN rc = SQLExecDirect(m_stmt, Chars(text), SQLINTEGER(text.size()));
    // SQL_NO_DATA is no error: an UPDATE or DELETE that matches no row returns it.
    if (!Ok(rc) && rc != SQL_NO_DATA)
        Fail(QStringLiteral("SQLExecDirect failed"));
}

void TODBCStatement::Prepare(const QString& sql)
{
    m_described = false;
    m_parameters.clear();
    // The driver still holds the addresses of the values just released, so the bindings must be
    // dropped before anything can execute with them.
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    QByteArray text = Utf8(sql);
    if (!Ok(SQLPrepare(m_stmt, Chars(text), SQLINTEGER(text.size()))))
        Fail(QStringLiteral("SQLPrepare failed"));
}

// Copies the value into a Parameter that the statement owns until the number is bound again,
// Prepare is called or the statement ends. The caller's variant may go at once, but later changes
// to it are not seen; bind again before the next Execute.
void TODBCStatement::BindParameter(int number, const QVariant& value)
{
    if (number < 1)
        throw EODBCError(QStringLiteral("Parameter numbers start at 1"));
    // Numbers may be bound in any order: binding 3 first makes three slots and leaves the first
    // two empty.
    if (m_parameters.size() < size_t(number))
        m_parameters.resize(number);
    auto p = std::make_unique<Parameter>();
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    if (value.isNull()) {
        // The types set above still go with a NULL, which is sent as a VARCHAR of size 1 without a
        // buffer.
        p->indicator = SQL_NULL_DATA;
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short: {
            // The listed integer types and booleans are widened to 64 bits, so one C type serves
            // them all; 19 is the number of decimal digits a BIGINT can have. An unsigned 64-bit
            // value is not among the cases and is bound as text.
            const qint64 v = value.toLongLong();
            p->data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            columnSize = 19;
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double v = value.toDouble();
            p->data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            columnSize = 15;
            break;
        }
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            SQL_DATE_STRUCT v{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
            p->data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_TYPE_DATE;
            sqlType = SQL_TYPE_DATE;
            columnSize = 10;
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime t = value.toDateTime();
            const QDate d = t.date();
            const QTime tm = t.time();
            // The fraction counts nanoseconds: 250 ms becomes 250000000. The size 23 is the length
            // of "yyyy-mm-dd hh:mm:ss.fff", with its three decimals given in digits.
            SQL_TIMESTAMP_STRUCT v{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()),
                                   SQLUSMALLINT(tm.hour()), SQLUSMALLINT(tm.minute()), SQLUSMALLINT(tm.second()),
                                   SQLUINTEGER(tm.msec()) * 1000000u};
            p->data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            columnSize = 23;
            digits = 3;
            break;
        }
        case QMetaType::QByteArray:
            p->data = value.toByteArray();
            cType = SQL_C_BINARY;
            // Larger values are declared as the long type, since many databases limit the length
            // of the plain one. The text case below does the same from its own threshold, counted
            // in UTF-8 bytes, not characters.
            sqlType = p->data.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            columnSize = qMax<SQLULEN>(1, p->data.size());
            break;
        default:
            // Everything without a case of its own, times of day included, travels as the text
            // QVariant makes of it.
            p->data = Utf8(value.toString());
            sqlType = p->data.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
            // An empty text still declares size 1, because drivers can refuse a column size of 0;
            // the indicator of 0 carries the real length.
            columnSize = qMax<SQLULEN>(1, p->data.size());
            break;
        }
        p->indicator = p->data.size();
    }
    const SQLRETURN rc = SQLBindParameter(m_stmt, SQLUSMALLINT(number), SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                          digits, p->indicator == SQL_NULL_DATA ? nullptr : p->buffer(),
                                          p->data.size(), &p->indicator);
    // The driver keeps pointers into the Parameter, so it is held through a unique_ptr: growing
    // the vector moves the pointer but not the object. An earlier value for this number is
    // released only now, after the new one has been bound.
    m_parameters[number - 1] = std::move(p);
    if (!Ok(rc))
        Fail(QStringLiteral("SQLBindParameter failed"));
}

void TODBCStatement::Execute()
{
    m_described = false;
    // Closes the result of an earlier execution, without which the statement could not run again.
    // The prepared text and the bound parameters stay, and it does nothing when no cursor is open.
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    const SQLRETURN rc = SQLExecute(m_stmt);
    if (!Ok(rc) && rc != SQL_NO_DATA)
        Fail(QStringLiteral("SQLExecute failed"));
}

int TODBCStatement::ColumnCount()
{
    SQLSMALLINT count = 0;
    if (!Ok(SQLNumResultCols(m_stmt, &count)))
        return -1;
    return count;
}

// Describes the result once and keeps the answer until the statement is prepared or executed again
// or its cursor is closed. The reference leads to the member itself, so its contents change with
// the next description. A statement without a result gives an empty list.
const std::vector<ODBCColumn>& TODBCStatement::Columns()
{
    if (m_described)
        return m_columns;
    m_columns.clear();
    const int count = ColumnCount();
    if (count < 0)
        Fail(QStringLiteral("SQLNumResultCols failed"));
    for (int i = 1; i <= count; ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!Ok(SQLDescribeCol(m_stmt, SQLUSMALLINT(i), name, sizeof name, &nameLength, &type, &size, &digits, &nullable)))
            Fail(QStringLiteral("SQLDescribeCol failed"));
        m_columns.push_back({QString::fromUtf8(reinterpret_cast<const char*>(name)), type, qint64(size)});
    }
    // Set only after all columns are described, so a call that failed halfway starts afresh the
    // next time.
    m_described = true;
    return m_columns;
}

int TODBCStatement::ColumnIndex(const QString& name)
{
    const auto& columns = Columns();
    // When several columns share a name, the first one wins.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant TODBCStatement::NamedValue(const QString& name)
{
    const int i = ColumnIndex(name);
    if (i < 0)
        throw EODBCError(QStringLiteral("The result has no column \"%1\"").arg(name));
    // The index comes from the description but the value from the last fetched row, so before the
    // first Fetch at() throws std::out_of_range.
    return m_row.at(i);
}

// Fixed-size types are fetched in one call into a matching C type; texts, bytes and types without
// a case are collected in pieces. SQLGetData fills the indicator with the length or the NULL mark,
// so it is checked before a value is used.
QVariant TODBCStatement::ReadColumn(int number, int sqlType, bool asText)
{
    SQLLEN indicator = 0;
    auto get = [&](SQLSMALLINT cType, void* target, SQLLEN size) {
        const SQLRETURN rc = SQLGetData(m_stmt, SQLUSMALLINT(number), cType, target, size, &indicator);
        if (!Ok(rc) && rc != SQL_NO_DATA)
            Fail(QStringLiteral("SQLGetData failed"));
        return rc;
    };
    if (!asText) {
        switch (sqlType) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: {
            qint64 v = 0;
            get(SQL_C_SBIGINT, &v, 0);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            // NUMERIC and DECIMAL pass through a double as well, so digits beyond its precision
            // are lost; reading with asText keeps the driver's own text.
            double v = 0;
            get(SQL_C_DOUBLE, &v, 0);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case SQL_TYPE_DATE:
        case SQL_DATE: {
            SQL_DATE_STRUCT v{};
            get(SQL_C_TYPE_DATE, &v, 0);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(QDate(v.year, v.month, v.day));
        }
        case SQL_TYPE_TIME:
        case SQL_TIME: {
            SQL_TIME_STRUCT v{};
            get(SQL_C_TYPE_TIME, &v, 0);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(QTime(v.hour, v.minute, v.second));
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT v{};
            get(SQL_C_TYPE_TIMESTAMP, &v, 0);
            if (indicator == SQL_NULL_DATA)
                return {};
            // Nanoseconds are cut to milliseconds: 123456789 gives 123.
            return QDateTime(QDate(v.year, v.month, v.day),
                             QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000u)));
        }
        default:
            break;
        }
    }
    const bool binary = !asText && (sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY);
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
    // The driver ends each piece of text with a NUL, which takes a byte of the chunk but is not
    // part of the value; bytes have none.
    const SQLLEN terminator = binary ? 0 : 1;
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const SQLRETURN rc = get(cType, chunk, sizeof chunk);
        // Reached when the previous piece already completed the value but came with a warning, so
        // the loop asked once more.
        if (rc == SQL_NO_DATA)
            break;
        if (indicator == SQL_NULL_DATA)
            return {};
        const SQLLEN room = SQLLEN(sizeof chunk) - terminator;
        // The indicator tells how much was left before this call, not how much was copied. A text
        // of 10000 bytes reports 10000, 5905 and 1810, and the pieces taken are 4095, 4095 and
        // 1810. SQL_NO_TOTAL means the driver does not know the rest, and the chunk counts as
        // full.
        const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
        bytes.append(chunk, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    if (binary)
        return bytes;
    // Decoded only when complete, because a chunk may end in the middle of a UTF-8 character.
    return QString::fromUtf8(bytes);
}

bool TODBCStatement::Fetch(bool asText)
{
    const auto& columns = Columns();
    const SQLRETURN rc = SQLFetch(m_stmt);
    // The row read last stays in m_row after the end of the result.
    if (rc == SQL_NO_DATA)
        return false;
    if (!Ok(rc))
        Fail(QStringLiteral("SQLFetch failed"));
    m_row.clear();
    // Columns are read from left to right, because many drivers allow SQLGetData only in rising
    // order.
    for (size_t i = 0; i < columns.size(); ++i)
        m_row.push_back(ReadColumn(int(i) + 1, columns[i].sqlType, asText));
    return true;
}

// For a SELECT many drivers give -1 instead of a count; the number is dependable for INSERT,
// UPDATE and DELETE.
qint64 TODBCStatement::RowCount()
{
    SQLLEN count = 0;
    if (!Ok(SQLRowCount(m_stmt, &count)))
        Fail(QStringLiteral("SQLRowCount failed"));
    return count;
}

// Drops the pending rows but keeps the prepared text and its parameters, so Execute can follow
// directly.
void TODBCStatement::CloseCursor()
{
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    m_described = false;
}

} // namespace platform::odbc
