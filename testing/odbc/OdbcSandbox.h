#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// The ODBC configuration of one test process, in a temporary folder: ODBCSYSINI (drivers and
// system data sources) and ODBCINI (the user's data sources) point there, so a test never
// reads or writes /etc or the user's own files. Made on first use, before any ODBC call.
class OdbcSandbox {
public:
    static OdbcSandbox& Instance();

    QString Folder() const { return m_dir.path(); }
    // Registers the SQLite ODBC driver under `description` through the installer interface,
    // stating `fileUsage` (none when -1). Registering a description again replaces it.
    void RegisterSQLiteDriver(const QString& description, int fileUsage = 2);
    // Removes a data source from the user's and the system's entries, so that a test that made one
    // leaves none behind for the next test of the process.
    void RemoveDataSource(const QString& name);
    // The driver every test uses: "ZYN SQLite3", one file per database.
    static QString SQLiteDriver() { return QStringLiteral("ZYN SQLite3"); }
    // "DRIVER={ZYN SQLite3};Database=file" for a database file.
    static QString SQLiteConnectString(const QString& databaseFile);

private:
    OdbcSandbox();
    QTemporaryDir m_dir;
};

} // namespace testing_support
