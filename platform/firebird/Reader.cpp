#include "platform/firebird/Reader.h"
#include "platform/firebird/FbError.h"

namespace platform::firebird {

void Reader::bind(Query& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
}

void Reader::rollbackQuietly() const
{
    try {
        m_transaction.Rollback();
    } catch (const FbError&) {
        // the read's own failure is what the caller hears of; the transaction handle is gone either way
    }
}

Field Reader::Value(const QString& sql, const QVariantMap& params) const
{
    return First(sql, params, [](const Query& q) { return q.Fields(0); });
}

bool Reader::Any(const QString& sql, const QVariantMap& params) const
{
    return First(sql, params, [](const Query& q) { return !q.Eof(); });
}

} // namespace platform::firebird
