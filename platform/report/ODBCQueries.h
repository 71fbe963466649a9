#pragma once
#include "platform/report/Report.h"

#include <map>
#include <memory>

namespace platform::odbc {
class TODBCConnection;
} // namespace platform::odbc

namespace platform::report {

// Opens the template's "odbc" queries through the ODBC link. The database's `server` names the
// data source, `path` (when set) the database file, `user` the user; the password comes from the
// program, never from the template. Every :NAME of the SQL takes the template parameter of that
// name (bound, never spliced). Each data source (with its file and user) is connected once per
// provider, so detail
// queries that open again for every master row reuse it.
class ODBCQueryProvider : public QueryProvider {
public:
    explicit ODBCQueryProvider(const QString& password = {});
    ~ODBCQueryProvider() override;
    // The connect-string key for the database file ("DBQ" unless the driver reads another).
    void SetDatabaseKeyword(const QString& keyword) { m_databaseKeyword = keyword; }

    std::unique_ptr<Dataset> OpenQuery(const DatabaseDef* database, const QueryDef& query,
                                       const QVariantMap& parameters) override;

private:
    odbc::TODBCConnection& Connection(const DatabaseDef& database, const QueryDef& query);

    QString m_password;
    QString m_databaseKeyword = QStringLiteral("DBQ");
    std::map<QString, std::unique_ptr<odbc::TODBCConnection>> m_connections;
};

} // namespace platform::report
