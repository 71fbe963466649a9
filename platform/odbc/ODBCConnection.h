#pragma once
#include "platform/odbc/ODBCError.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// A connection to an ODBC data source through the unixODBC driver manager, and statements on it.
//
//   TODBCConnection connection(nullptr, user, password);   // raises EODBCError when ODBC is missing
//   if (connection.DriverConnect("DSN=Ledger").isEmpty())  // "" on failure, reported through ReportError
//       return;
//   TODBCStatement st(&connection);
//   st.Prepare("SELECT NAME FROM CUSTOMERS WHERE CODE = ?");
//   st.BindParameter(1, code);                             // values are always bound, never spliced
//   st.Execute();                                          // raises EODBCError with the driver's message
//   while (st.Fetch())
//       names << st.Value(0).toString();
//
// Texts travel as UTF-8 through the narrow ODBC calls.
namespace platform::odbc {

class TODBCFieldCollection;

// A result column as the driver describes it.
struct ODBCColumn {
    QString name;
    int sqlType = 0;  // the driver's SQL type code
    qint64 size = 0;  // the column size the driver describes
};

class TODBCConnection {
public:
    // Allocates the environment and the connection ("Cannot allocate ODBC handle",
    // "Cannot allocate ODBC connection"). `fields` is the owning link's field collection: errors
    // are shown through that link, and ListColumns with fill adds to it.
    explicit TODBCConnection(TODBCFieldCollection* fields = nullptr, const QString& user = {},
                             const QString& password = {});
    ~TODBCConnection();
    TODBCConnection(const TODBCConnection&) = delete;
    TODBCConnection& operator=(const TODBCConnection&) = delete;

    // Connects without any prompt; returns the completed connect string the driver gives back,
    // "" after a failure (reported). The completed string can hold the password: do not log it.
    QString DriverConnect(const QString& connectString);
    bool Connected() const { return m_connected; }

    // True when the driver says every listed table can be read.
    bool TablesAccessible();
    // Fills Names() with the tables in the catalog Path().
    void ListTables();
    // Fills Names() with the columns of `table`; with `fill` also the field collection.
    void ListColumns(const QString& table, bool fill);
    // The installed driver's file usage: 0 (server), 1 (a file per table), 2 (a file per
    // database); -1 when no driver has that description or it states none.
    int DriverFileUsage(const QString& driver);
    // Connects a file database through a driver by its file usage, then lists its tables.
    void ConnectDriver(const QString& driver, const QString& databaseFile);
    // Connects through a data source (with a database file when given), then lists its tables.
    void ConnectDataSource(const QString& dataSource, const QString& databaseFile);
    // Reports the pending error of the connection (see TODBCStatement::ReportError); returns the
    // native code.
    int ReportError();

    const QStringList& Names() const { return m_names; }
    QString Path() const { return m_path; }
    QString TableFileName() const { return m_tableFileName; }
    // The connect-string key that names the database file: "DBQ" unless the driver reads
    // another (the SQLite driver reads "Database").
    void SetDatabaseKeyword(const QString& keyword) { m_databaseKeyword = keyword; }
    QString DatabaseKeyword() const { return m_databaseKeyword; }
    // The connect-string part for the user and password ("" without a user).
    QString CredentialsPart() const;

    // For programs that run their own statements.
    void SetLoginTimeout(int seconds);
    // The time every statement made on this connection afterwards may run before the driver
    // cancels it and it fails ("query timeout"); 0 waits for ever.
    void SetQueryTimeout(int seconds) { m_queryTimeout = seconds; }
    int QueryTimeout() const { return m_queryTimeout; }
    // `name` quoted with the driver's quote character (inner quotes doubled). A driver without
    // one gets the name as it is when it is a plain identifier; any other name is refused.
    QString QuoteIdentifier(const QString& name);
    QString DBMSName();
    void SetAutoCommit(bool on);
    void Commit();
    void Rollback();
    // The diagnostic of the last error reported on this connection or its statements.
    const ODBCDiagnostic& LastDiagnostic() const { return m_last; }

    // Reporting shared with the statements: records `diagnostic`, shows it through the owning
    // link and returns its native code.
    int Report(const ODBCDiagnostic& diagnostic);
    ODBCDiagnostic Diagnose(void* statement = nullptr) const;
    void* Handle() const { return m_dbc; }

private:
    QString GetInfoText(unsigned short infoType);

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    bool m_connected = false;
    TODBCFieldCollection* m_fields;
    QString m_user;
    QString m_password;
    QStringList m_names;
    QString m_path;
    QString m_tableFileName;
    QString m_databaseKeyword = QStringLiteral("DBQ");
    ODBCDiagnostic m_last;
    int m_queryTimeout = 0;
};

// A value of the connect string: in braces (inner "}" doubled) when it holds a ";", starts with
// "{" or has blanks around it, so that it cannot end its attribute or add another; as it is
// otherwise.
QString ConnectValue(const QString& value);

class TODBCStatement {
public:
    // "ODBC connection is not assigned" without a connection, "Cannot allocate statement handle".
    // The statement takes the connection's query timeout.
    explicit TODBCStatement(TODBCConnection* connection);
    ~TODBCStatement();
    TODBCStatement(const TODBCStatement&) = delete;
    TODBCStatement& operator=(const TODBCStatement&) = delete;

    // Runs `sql` at once; a failure is reported and raises "SQLExecDirect failed".
    void ExecDirect(const QString& sql);
    // Prepares `sql` with "?" placeholders; then BindParameter (numbers from 1) and Execute.
    // Failures raise EODBCError carrying the driver's diagnostic.
    void Prepare(const QString& sql);
    void BindParameter(int number, const QVariant& value);
    void Execute();
    // This statement's query timeout (see TODBCConnection::SetQueryTimeout).
    void SetQueryTimeout(int seconds);
    // Result columns, -1 on error.
    int ColumnCount();
    const std::vector<ODBCColumn>& Columns();
    // Reads the next row; false when no row came back. Values are typed by the column's SQL
    // type (integers, doubles, dates, date-times, bytes, texts); with `asText` every value is
    // the driver's text of it. NULL is a null QVariant.
    bool Fetch(bool asText = false);
    QVariant Value(int column) const { return m_row.at(column); }
    // Index of the column `name` (any letter case), -1 when there is none.
    int ColumnIndex(const QString& name);
    QVariant NamedValue(const QString& name);
    qint64 RowCount();
    void CloseCursor();
    // Reports the pending error of the statement, its connection or environment.
    int ReportError();

private:
    friend class TODBCConnection; // lists tables through the statement's handle
    struct Parameter;
    [[noreturn]] void Fail(const QString& text);
    QVariant ReadColumn(int number, int sqlType, bool asText);

    TODBCConnection* m_connection;
    void* m_stmt = nullptr;
    std::vector<std::unique_ptr<Parameter>> m_parameters;
    std::vector<ODBCColumn> m_columns;
    bool m_described = false;
    std::vector<QVariant> m_row;
};

} // namespace platform::odbc
