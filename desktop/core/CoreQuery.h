#pragma once
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"

#include <QVariantMap>

namespace desktop {

// Runs a select of the core routines in the data module's read transaction with its :NAME values
// bound, and hands the query, on its first row, to read; the transaction is ended again when this
// call started it, so no read holds a transaction open longer than it needs.
template <typename Read>
auto ReadCoreQuery(const QString& sql, const QVariantMap& params, Read&& read)
{
    TfbData& data = fbData();
    platform::firebird::Transaction& tr = data.TransRead;
    const bool started = !tr.InTransaction();
    try {
        auto result = [&] {
            platform::firebird::Query q(data.zynDB, tr, sql);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                q.SetParam(it.key(), it.value());
            q.ExecQuery();
            return read(q);
        }();
        if (started)
            tr.Commit();
        return result;
    } catch (...) {
        if (started && tr.InTransaction())
            tr.Rollback();
        throw;
    }
}

} // namespace desktop
