/*
 * Registers ODBC data sources in the user's entries and reads a table or a statement into a row
 * sink. The setters only store what a read needs; the reading happens in Execute, reached directly
 * or through SetActive and Loaded. Execute opens a connection that shares the link's field
 * collection, lets it fill an empty collection, runs the statement and leaves the sink to
 * ReadRows. Changing the driver, data source or table drops the fields and the active flag, so
 * chosen fields have to be added after those setters.
 */
#include "platform/odbc/ODBCLink.h"

#include "maker/zynTaskDialog.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace platform::odbc {

namespace {

struct Attribute {
    QString key, value;
};

// "key=value\0key=value\0" into pairs; bare keywords are left out.
std::vector<Attribute> ParseAttributes(const QByteArray& attributes)
{
    std::vector<Attribute> out;
    // The NUL that ends the last attribute yields an empty final part, which the "=" test drops.
    for (const QByteArray& part : attributes.split('\0')) {
        const qsizetype equals = part.indexOf('=');
        // Only the first "=" separates, so "A=b=c" gives key "A" and value "b=c". A part that
        // starts with "=" has no key and is skipped too.
        if (equals <= 0)
            continue;
        out.push_back({QString::fromUtf8(part.left(equals)).trimmed(), QString::fromUtf8(part.mid(equals + 1))});
    }
    return out;
}

bool DataSourceExists(const QString& dsn)
{
    char value[16] = {};
    const QByteArray section = dsn.toUtf8();
    // Any entry of the section will do; the driver line is always there.
    SQLSetConfigMode(ODBC_USER_DSN);
    // Only whether something was found matters, so a short buffer is enough for a long driver
    // path.
    const int length = SQLGetPrivateProfileString(section.constData(), "Driver", "", value, sizeof value, "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return length > 0;
}

// Writes the user's data-source entry: the section, its driver, then each attribute.
bool WriteDataSource(const QString& driver, const QByteArray& attributes, bool adding)
{
    const std::vector<Attribute> parsed = ParseAttributes(attributes);
    QString dsn;
    // When DSN is given more than once, the last one names the section.
    for (const Attribute& a : parsed) {
        if (a.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            dsn = a.value.trimmed();
    }
    if (dsn.isEmpty() || !SQLValidDSN(dsn.toUtf8().constData()) || !TODBCLink::DriverInstalled(driver))
        return false;
    // One comparison serves both calls: adding needs the name to be free, configuring needs it to
    // exist.
    if (DataSourceExists(dsn) == adding)
        return false;
    // A line break would end the entry's line and let a value add keys of its own (a driver
    // library to load, for one).
    for (const Attribute& a : parsed)
        if (a.key.contains(u'\n') || a.key.contains(u'\r') || a.value.contains(u'\n') || a.value.contains(u'\r'))
            return false;
    // The mode holds for the whole process, so every refusal comes before this line and the single
    // exit below sets it back.
    SQLSetConfigMode(ODBC_USER_DSN);
    const QByteArray section = dsn.toUtf8();
    // Configuring leaves the section and its driver line in place, so keys that the attributes
    // don't name keep their values.
    bool ok = !adding || SQLWriteDSNToIni(section.constData(), driver.toUtf8().constData());
    for (const Attribute& a : parsed) {
        if (!ok || a.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            continue;
        ok = SQLWritePrivateProfileString(section.constData(), a.key.toUtf8().constData(),
                                          a.value.toUtf8().constData(), "odbc.ini");
    }
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return ok;
}

} // namespace

QString ODBCErrorText(const ODBCDiagnostic& diagnostic)
{
    // The unsigned cast keeps a minus sign out of the hex text: 26 gives "001A", -1 gives
    // "FFFFFFFF".
    const QString code = QString::number(quint32(diagnostic.nativeCode), 16).toUpper().rightJustified(4, '0');
    return QStringLiteral("ODBC error in state : ") + diagnostic.state + '\r' + QStringLiteral("Error code : ") + code +
           '\r' + QStringLiteral("Error message : ") + diagnostic.message;
}

TODBCLink::TODBCLink() : m_fields(this) {}

bool TODBCLink::DriverInstalled(const QString& driver)
{
    char list[8192] = {};
    WORD length = 0;
    if (!SQLGetInstalledDrivers(list, sizeof list, &length))
        return false;
    // The list is a run of NUL-ended names closed by an empty one, which stops the loop.
    for (const char* name = list; *name; name += qstrlen(name) + 1) {
        if (driver.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TODBCLink::AddDataSource(const QString& driver, const QByteArray& attributes)
{
    return WriteDataSource(driver, attributes, true);
}

bool TODBCLink::ConfigureDataSource(const QString& driver, const QByteArray& attributes)
{
    return WriteDataSource(driver, attributes, false);
}

QString TODBCLink::Version()
{
    const quint32 v = GetVersionNumber();
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

void TODBCLink::Reset()
{
    // During loading the properties may arrive in any order, so a later one must not wipe fields
    // or the active flag already set.
    if (m_loading)
        return;
    m_active = false;
    m_fields.Clear();
}

void TODBCLink::SetDataSource(const QString& value)
{
    Reset();
    m_dataSource = value;
}

void TODBCLink::SetDriver(const QString& value)
{
    Reset();
    m_driver = value;
}

void TODBCLink::SetTable(const QString& value)
{
    Reset();
    m_table = value;
}

void TODBCLink::SetActive(bool active)
{
    m_active = active;
    if (active && !m_loading)
        Execute();
}

void TODBCLink::Loaded()
{
    m_loading = false;
    if (m_active)
        Execute();
}

void TODBCLink::ReportODBCError(const ODBCDiagnostic& diagnostic)
{
    if (m_showErrors)
        maker::ShowTaskMessage(QString(), QString(), ODBCErrorText(diagnostic), maker::cbOK, maker::tiError, 0);
    if (m_onError)
        m_onError(this, diagnostic.state, diagnostic.message, diagnostic.nativeCode);
}

QString TODBCLink::Statement(TODBCConnection& connection) const
{
    if (m_sql.isEmpty())
        return QStringLiteral("SELECT * FROM ") + connection.QuoteIdentifier(m_table);
    QString sql;
    // The blank before each line keeps words apart where lines meet: "SELECT A" and "FROM T" give
    // " SELECT A FROM T".
    for (const QString& line : m_sql)
        sql += ' ' + line;
    return sql;
}

void TODBCLink::Execute()
{
    // The table is required even when a statement is set, because the field list is read from it.
    if (!m_sink || (m_driver.isEmpty() && m_dataSource.isEmpty()) || m_databaseFile.isEmpty() || m_table.isEmpty())
        return;
    // The destructor puts the state back to Idle on each way out, an exception from the statement
    // included.
    struct Reading {
        State& state;
        explicit Reading(State& s) : state(s) { state = TODBCLink::Reading; }
        ~Reading() { state = TODBCLink::Idle; }
    } reading(m_state);

    // Declared before the statement, so it outlives the statement that uses it.
    TODBCConnection connection(&m_fields, m_user, m_password);
    connection.SetDatabaseKeyword(m_databaseKeyword);
    // The driver wins when a data source is set as well.
    if (!m_driver.isEmpty())
        connection.ConnectDriver(m_driver, m_databaseFile);
    else
        connection.ConnectDataSource(m_dataSource, m_databaseFile);
    if (!connection.Connected())
        return;
    if (m_fields.Count() == 0)
        connection.ListColumns(m_table, true);

    TODBCStatement statement(&connection);
    statement.ExecDirect(Statement(connection));
    ReadRows(statement);
}

void TODBCLink::ReadRows(TODBCStatement& statement)
{
    const std::vector<ODBCColumn> columns = statement.Columns();
    const int fieldCount = m_fields.Count();
    if (fieldCount == 0)
        return;
    // Cleared only now that the statement has run, so a failure before this point leaves the
    // sink's old rows.
    m_sink->Clear();
    const bool bySql = !m_sql.isEmpty();
    QStringList captions;
    if (bySql) {
        for (const ODBCColumn& c : columns)
            captions << (m_showFields ? c.name : QString());
    } else {
        for (int f = 0; f < fieldCount; ++f) {
            TODBCField& field = m_fields[f];
            field.boundColumn = 0;
            // The match is exact, case included. The number is stored from 1 so that 0 can mean
            // unbound: a match at index 1 is stored as 2 and read back with Value(1).
            for (size_t i = 0; i < columns.size(); ++i) {
                if (columns[i].name == field.FieldName)
                    field.boundColumn = int(i) + 1;
            }
            captions << (m_showFields && field.boundColumn ? field.Caption() : QString());
        }
    }
    m_sink->SetColumns(captions);
    while (statement.Fetch(true)) {
        QStringList values;
        if (bySql) {
            for (size_t i = 0; i < columns.size(); ++i)
                values << statement.Value(int(i)).toString();
        } else {
            for (int f = 0; f < fieldCount; ++f) {
                const int column = m_fields[f].boundColumn;
                // An unbound field still adds an empty text, which keeps the row as wide as the
                // captions.
                values << (column ? statement.Value(column - 1).toString() : QString());
            }
        }
        m_sink->AddRow(values);
    }
    for (int f = 0; f < fieldCount; ++f)
        m_fields[f].boundColumn = 0;
}

} // namespace platform::odbc
