/*
 * Builds connection strings from one ConnectionSettings for three targets: SQL Server through OLE
 * DB, SQL Server through FreeTDS, and a file database through ODBC. The two syntaxes escape
 * differently, so OLE DB values go through OleDbValue and ODBC values through ConnectValue; the
 * two must not be swapped.
 */
#include "ledger_palladium/core/ConnectionStrings.h"

#include "platform/odbc/ODBCConnection.h"

#include <QStringList>

namespace palladium {

namespace {

// Without quotes a semicolon would end the value early and outer blanks could be lost. Inner
// double quotes are doubled, so a;b"c becomes "a;b""c".
QString OleDbValue(const QString& value)
{
    const bool quoted = value.contains(';') || value.contains('"') || value.contains('\'') || value.trimmed() != value;
    if (!quoted)
        return value;
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return '"' + inner + '"';
}

QString Attribute(const QString& key, const QString& value) { return key + '=' + value; }

} // namespace

// Port 1433 is the SQL Server default and is left out; db1 with port 1500 gives db1,1500.
QString ServerText(const ConnectionSettings& settings)
{
    const QString server = settings.server.trimmed();
    if (QString::number(settings.port) == QLatin1String("1433"))
        return server;
    return server + ',' + QString::number(settings.port);
}

QString OleDbConnectionString(const ConnectionSettings& settings)
{
    return QStringList{Attribute("Provider", "SQLOLEDB"),
                       Attribute("Persist Security Info", "False"),
                       Attribute("Application Name", "ZYN Palladium"),
                       Attribute("User ID", OleDbValue(settings.user)),
                       Attribute("Server", OleDbValue(ServerText(settings))),
                       Attribute("Password", OleDbValue(settings.password)),
                       Attribute("Connect timeout", "30"),
                       Attribute("Connection timeout", "90"),
                       Attribute("Initial Catalog", OleDbValue(settings.companyDB))}
        .join(';');
}

QString FreeTdsConnectionString(const ConnectionSettings& settings, const QString& driver)
{
    using platform::odbc::ConnectValue;
    // The port has its own key here, so the server goes in without the comma form of ServerText.
    QStringList parts{Attribute("DRIVER", '{' + driver + '}'), Attribute("Server", ConnectValue(settings.server.trimmed()))};
    if (settings.port != 0)
        parts << Attribute("Port", QString::number(settings.port));
    parts << Attribute("Database", ConnectValue(settings.companyDB)) << Attribute("UID", ConnectValue(settings.user))
          << Attribute("PWD", ConnectValue(settings.password)) << Attribute("APP", "ZYN Palladium")
          << Attribute("Encryption", "require") << Attribute("ClientCharset", "UTF-8")
          << Attribute("LoginTimeout", "30");
    return parts.join(';');
}

QString FileDatabaseConnectionString(const ConnectionSettings& settings, const QString& driver)
{
    // The two-argument arg fills both places in one pass, so a %2 inside the driver name is not
    // replaced, as it would be with chained calls.
    return QStringLiteral("DRIVER={%1};Database=%2").arg(driver, platform::odbc::ConnectValue(settings.companyDB));
}

} // namespace palladium
