#pragma once
#include "platform/odbc/ODBCConnection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The ODBC link component: registers data sources and reads a table or a statement of an ODBC
// source into a row sink (a grid, a list, a model).
//
//   TODBCLink link;
//   link.SetDriver("SQLite3 ODBC Driver");        // or SetDataSource("Accounts")
//   link.SetDatabasefile("/data/ledger.db");
//   link.SetTable("Customer List");               // quoted for the driver, blanks allowed
//   link.SetSink(&rows);                          // any TODBCRowSink
//   link.SetActive(true);                         // reads; errors go to OnODBCError / a message
namespace platform::odbc {

class TODBCLink;

// A column the link shows.
struct TODBCField {
    QString FieldName;   // result column name
    QString DisplayName; // caption; empty: the column name
    qint16 Size = 0;     // the column size the driver describes
    int DatatypeIdx = 0; // the driver's SQL type code
    bool Key = false;
    int boundColumn = 0; // result column bound while reading (1-based), 0 = none

    QString Caption() const { return DisplayName.isEmpty() ? FieldName : DisplayName; }
};

class TODBCFieldCollection {
public:
    explicit TODBCFieldCollection(TODBCLink* owner = nullptr) : m_owner(owner) {}
    TODBCLink* Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    TODBCField& Add() { return m_items.emplace_back(); }
    TODBCField& operator[](int i) { return m_items.at(i); }
    const TODBCField& operator[](int i) const { return m_items.at(i); }
    void Clear() { m_items.clear(); }

private:
    TODBCLink* m_owner;
    std::vector<TODBCField> m_items;
};

// Where the link writes what it read: captions first (empty texts when captions are not
// shown), then the rows, each value as the driver's text.
class TODBCRowSink {
public:
    virtual ~TODBCRowSink() = default;
    virtual void Clear() = 0;
    virtual void SetColumns(const QStringList& captions) = 0;
    virtual void AddRow(const QStringList& values) = 0;
};

using TODBCErrorEvent = std::function<void(TODBCLink* sender, const QString& odbcstate, const QString& odbcmsg, int errcode)>;

class TODBCLink {
public:
    enum State { Reading = 0, Idle = 5 };

    TODBCLink();

    // Registers a data source of `driver` in the user's data sources. `attributes` are
    // "keyword=value" texts each ended by a NUL; "DSN" names it, a bare keyword (such as
    // "SAVEDSN") is ignored. Adding fails when the driver is not installed, no DSN is named or a
    // data source of that name exists; configuring fails when none exists. Both fail when a
    // keyword or value holds a line break. Failure shows only in the result.
    static bool AddDataSource(const QString& driver, const QByteArray& attributes);
    static bool ConfigureDataSource(const QString& driver, const QByteArray& attributes);
    // True when a driver of that description is installed (compared without regard to case).
    static bool DriverInstalled(const QString& driver);

    bool Active() const { return m_active; }
    // True reads the data (Execute), unless the link is being loaded.
    void SetActive(bool active);
    // Loading: property changes keep Active and Fields; Loaded applies Active again.
    void BeginLoading() { m_loading = true; }
    void Loaded();

    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList& sql) { m_sql = sql; }
    QString DataSource() const { return m_dataSource; }
    void SetDataSource(const QString& value);
    QString Driver() const { return m_driver; }
    void SetDriver(const QString& value);
    QString Table() const { return m_table; }
    void SetTable(const QString& value);
    QString Databasefile() const { return m_databaseFile; }
    void SetDatabasefile(const QString& value) { m_databaseFile = value; }
    // The connect-string key for the database file ("DBQ" unless the driver reads another).
    void SetDatabaseKeyword(const QString& keyword) { m_databaseKeyword = keyword; }
    TODBCRowSink* Sink() const { return m_sink; }
    void SetSink(TODBCRowSink* sink) { m_sink = sink; }
    TODBCFieldCollection& Fields() { return m_fields; }
    bool ShowFields() const { return m_showFields; }
    void SetShowFields(bool on) { m_showFields = on; }
    bool ShowErrors() const { return m_showErrors; }
    void SetShowErrors(bool on) { m_showErrors = on; }
    void SetUserID(const QString& user) { m_user = user; }
    void SetAuthentication(const QString& password) { m_password = password; }
    void SetOnODBCError(TODBCErrorEvent handler) { m_onError = std::move(handler); }
    State CurrentState() const { return m_state; }

    static quint32 GetVersionNumber() { return 0x00040000; }
    static QString Version();

    // Reads the table or the statement into the sink (when a sink, a driver or data source, a
    // database file and a table are set).
    void Execute();

    // Called by the connection for every ODBC error: the message box when ShowErrors, then
    // OnODBCError.
    void ReportODBCError(const ODBCDiagnostic& diagnostic);

private:
    void Reset();
    QString Statement(TODBCConnection& connection) const;
    void ReadRows(TODBCStatement& statement);

    bool m_active = false;
    bool m_loading = false;
    QStringList m_sql;
    QString m_dataSource, m_driver, m_table, m_databaseFile, m_user, m_password;
    QString m_databaseKeyword = QStringLiteral("DBQ");
    TODBCRowSink* m_sink = nullptr;
    TODBCFieldCollection m_fields;
    bool m_showFields = false;
    bool m_showErrors = false;
    TODBCErrorEvent m_onError;
    State m_state = Idle;
};

// The text the link shows for an ODBC error.
QString ODBCErrorText(const ODBCDiagnostic& diagnostic);

} // namespace platform::odbc
