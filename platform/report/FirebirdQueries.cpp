#include "platform/report/FirebirdQueries.h"

#include "platform/firebird/Query.h"
#include "platform/report/ReportError.h"

#include <exception>

namespace platform::report {

std::unique_ptr<Dataset> FirebirdQueryProvider::OpenQuery(const DatabaseDef*, const QueryDef& query,
                                                          const QVariantMap& parameters)
{
    try {
        firebird::Query q(m_database, m_transaction, query.sql);
        for (const QString& name : q.ParamNames()) {
            if (!parameters.contains(name))
                throw ReportError(QStringLiteral("The query %1 uses the parameter :%2, which the template does not define")
                                      .arg(query.name, name));
            q.SetParam(name, parameters.value(name));
        }
        q.ExecQuery();
        std::unique_ptr<Dataset> rows = ReadRows(query, q);
        q.Close();
        return rows;
    } catch (const ReportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ReportError(QStringLiteral("The query %1 failed: %2").arg(query.name, QString::fromUtf8(e.what())));
    }
}

std::unique_ptr<Dataset> FirebirdQueryProvider::ReadRows(const QueryDef&, firebird::Query& q)
{
    auto rows = std::make_unique<MemoryTable>(q.FieldNames());
    for (; !q.Eof(); q.Next())
        rows->AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    return rows;
}

} // namespace platform::report
