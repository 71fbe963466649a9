/*
 * Runs a template's query over ODBC and returns its rows as a table in memory. OpenQuery has the
 * named parameters parsed out of the SQL, gets a connection from Connection, then prepares, binds,
 * executes and fetches to the end. Connections stay in a map the provider owns and are handed out
 * by reference, so they live as long as it does. Driver exceptions leave as ReportError with the
 * query's name.
 */
#include "platform/report/ODBCQueries.h"

#include "platform/firebird/Query.h"
#include "platform/odbc/ODBCConnection.h"
#include "platform/report/ReportError.h"

namespace platform::report {

ODBCQueryProvider::ODBCQueryProvider(const QString& password) : m_password(password) {}

// Defined here because the header only declares TODBCConnection, and the map's unique_ptr needs
// the full type to delete it.
ODBCQueryProvider::~ODBCQueryProvider() = default;

odbc::TODBCConnection& ODBCQueryProvider::Connection(const DatabaseDef& database, const QueryDef& query)
{
    // The line feeds keep the parts apart: server "ab" with path "c" and server "a" with path "bc"
    // would otherwise share a key.
    const QString key = database.server + '\n' + database.path + '\n' + database.user;
    auto found = m_connections.find(key);
    if (found != m_connections.end())
        return *found->second;
    auto connection = std::make_unique<odbc::TODBCConnection>(nullptr, database.user, m_password);
    QString connect = QStringLiteral("DSN=") + odbc::ConnectValue(database.server);
    if (!database.path.isEmpty())
        connect += ';' + m_databaseKeyword + '=' + odbc::ConnectValue(database.path);
    // Throwing before the emplace leaves no entry behind, so the next query for this source tries
    // to connect again.
    if (connection->DriverConnect(connect + connection->CredentialsPart()).isEmpty())
        throw ReportError(QStringLiteral("The query %1 could not connect to the data source \"%2\": %3")
                              .arg(query.name, database.server, connection->LastDiagnostic().message));
    return *m_connections.emplace(key, std::move(connection)).first->second;
}

std::unique_ptr<Dataset> ODBCQueryProvider::OpenQuery(const DatabaseDef* database, const QueryDef& query,
                                                      const QVariantMap& parameters)
{
    if (!database || database->server.trimmed().isEmpty())
        throw ReportError(QStringLiteral("The query %1 needs a database with the name of its ODBC data source").arg(query.name));
    try {
        QStringList names;
        const QString sql = firebird::ParseParams(query.sql, &names);
        odbc::TODBCStatement statement(&Connection(*database, query));
        statement.Prepare(sql);
        // Names count from 0 and ODBC parameters from 1: names[0] is bound to parameter 1.
        for (int i = 0; i < names.size(); ++i) {
            if (!parameters.contains(names[i]))
                throw ReportError(QStringLiteral("The query %1 uses the parameter :%2, which the template does not define")
                                      .arg(query.name, names[i]));
            statement.BindParameter(i + 1, parameters.value(names[i]));
        }
        statement.Execute();
        QStringList columns;
        for (const odbc::ODBCColumn& c : statement.Columns())
            columns << c.name;
        auto rows = std::make_unique<MemoryTable>(columns);
        while (statement.Fetch()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << statement.Value(i);
            rows->AppendRow(row);
        }
        return rows;
    } catch (const odbc::EODBCError& e) {
        throw ReportError(QStringLiteral("The query %1 failed: %2").arg(query.name, e.DriverMessage()));
    }
}

} // namespace platform::report
