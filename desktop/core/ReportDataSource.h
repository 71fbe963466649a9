#pragma once
// The ODBC data source "ZYN719_FB" through which an external report writer reaches the company
// database. Every connect writes it into the user's data sources, with the connection's client
// library, database and user name and never a password (the report writer asks for it).
#include <QByteArray>
#include <QString>

namespace desktop {

inline const QString kReportDataSourceName = QStringLiteral("ZYN719_FB");
inline const QString kFirebirdOdbcDriver = QStringLiteral("Firebird/InterBase(r) driver");

struct ReportDataSourceConnection {
    QString clientLibrary;
    QString database;
    QString user;
};

// The data source's attributes, each ended by a NUL. The driver's library is not among them: the
// driver manager finds it from the driver's description.
QByteArray ReportDataSourceAttributes(const ReportDataSourceConnection& connection);

// Registers the data source after each connect. Adding fails when it exists, so the existing one is
// configured then; when that fails too the user is told. When the driver is not installed the user
// is told once, the first time, and the log-in goes on.
class ReportDataSourceRegistration {
public:
    explicit ReportDataSourceRegistration(QString driver = kFirebirdOdbcDriver) : m_driver(std::move(driver)) {}

    void Register(const ReportDataSourceConnection& connection);

private:
    QString m_driver;
    bool m_missingDriverReported = false;
};

} // namespace desktop
