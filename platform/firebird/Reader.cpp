/*
 * Runs selects to the end inside Together and hands back values that outlive the query. The
 * single-row reads go through First, while All walks every row itself; a ReadTable then answers
 * look-ups by row and column from memory.
 */
#include "platform/firebird/Reader.h"
#include "platform/firebird/FbError.h"

namespace platform::firebird {

Field ReadTable::field(int row, const QString& column) const
{
    qsizetype index = m_names.indexOf(column); // the names are upper case, as most callers spell them
    if (index < 0)
        index = m_names.indexOf(column.toUpper());
    if (index < 0)
        throw FbError(QStringLiteral("Field \"%1\" not found among: %2").arg(column, m_names.join(QStringLiteral(", "))));
    return field(row, static_cast<int>(index));
}

// value() gives an empty name for a column out of range, so the bounds test can come after it.
Field ReadTable::field(int row, int column) const
{
    const QString name = m_names.value(column);
    if (row < 0 || row >= size() || column < 0 || column >= m_names.size())
        return Field(name, QVariant());
    return Field(name, (*m_rows)[static_cast<size_t>(row)][static_cast<size_t>(column)]);
}

// A key that the statement lacks throws in SetParam; a placeholder without a key is reported by
// ExecQuery.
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

// The query lives inside the lambda, so its cursor is closed before Together commits a transaction
// it started.
ReadTable Reader::All(const QString& sql, const QVariantMap& params) const
{
    return Together([&] {
        Query q(m_database, m_transaction, sql);
        bind(q, params);
        std::vector<std::vector<QVariant>> rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows.push_back(q.Row());
        return ReadTable(q.FieldNames(), std::move(rows));
    });
}

ReadTable Reader::FirstRow(const QString& sql, const QVariantMap& params) const
{
    return First(sql, params, [](const Query& q) {
        std::vector<std::vector<QVariant>> rows;
        if (!q.Eof())
            rows.push_back(q.Row());
        return ReadTable(q.FieldNames(), std::move(rows));
    });
}

// At most one row is fetched, however many the select would give.
bool Reader::Any(const QString& sql, const QVariantMap& params) const
{
    return First(sql, params, [](const Query& q) { return !q.Eof(); });
}

} // namespace platform::firebird
