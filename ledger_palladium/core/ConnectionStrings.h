#pragma once
#include <QString>

namespace palladium {

// The five connection settings an object is given (sqlServer, sqlPortNo, sqlUsername,
// sqlPassword, sqlCompanyDB).
struct ConnectionSettings {
    QString server;
    int port = 0;
    QString user;
    QString password;
    QString companyDB;

    bool operator==(const ConnectionSettings&) const = default;
};

// The server text of both builders: the trimmed server, and "," with the port unless it is 1433.
QString ServerText(const ConnectionSettings& settings);

// The ledger's OLE DB connection string (SQLOLEDB). A value holding ";", a quote or blanks around
// it is written in double quotes with inner double quotes doubled. The password is not kept
// after the connect ("Persist Security Info=False").
QString OleDbConnectionString(const ConnectionSettings& settings);

// The connect string for the FreeTDS ODBC driver `driver`: the trimmed server and the port as
// separate keys (no port when it was never put), values in braces where one could end its
// attribute, encryption required, UTF-8 texts and a log-in time-out of 30 seconds.
QString FreeTdsConnectionString(const ConnectionSettings& settings, const QString& driver);

// The connect string for a file database through `driver` (the SQLite ODBC driver in tests):
// the company database setting names the file.
QString FileDatabaseConnectionString(const ConnectionSettings& settings, const QString& driver);

} // namespace palladium
