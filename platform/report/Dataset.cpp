/*
 * Looks up fields by name and keeps an in-memory table that can be sorted and walked row by row.
 * Rows are held at the width of the field list, which lets sorting and reading index them by
 * field. First, Next and Value share one position, which equals the row count once the walk is
 * past the end.
 */
#include "platform/report/Dataset.h"

#include "platform/report/ReportError.h"

#include <algorithm>

namespace platform::report {

namespace {

// Nulls come before values and equal each other; values that QVariant can't order are compared as
// text.
int CompareValues(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull();
    const bool bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return QString::compare(a.toString(), b.toString());
}

} // namespace

int Dataset::FieldIndex(const QString& name) const
{
    const QStringList fields = FieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void MemoryTable::SetFields(const QStringList& fields)
{
    m_fields = fields;
    // Old rows were cut to the old field list, so they can't stay.
    m_rows.clear();
    m_position = 0;
}

void MemoryTable::AppendRow(const QVariantList& values)
{
    // Extra values are dropped: with two fields, (1, 2, 3) is stored as (1, 2).
    QVariantList row = values.mid(0, m_fields.size());
    while (row.size() < m_fields.size())
        row.append(QVariant());
    m_rows.push_back(std::move(row));
}

void MemoryTable::Sort(const QString& orderBy)
{
    struct Key {
        int field;
        bool descending;
    };
    // The keys are all resolved before sorting, so an unknown field leaves the rows in their
    // order.
    std::vector<Key> keys;
    for (const QString& part : orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const int field = FieldIndex(words.value(0));
        if (field < 0)
            throw ReportError(QStringLiteral("Sort: the table has no field \"%1\"").arg(words.value(0)));
        keys.push_back({field, words.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), [&keys](const QVariantList& a, const QVariantList& b) {
        for (const Key& k : keys) {
            const int c = CompareValues(a[k.field], b[k.field]);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        // Rows equal in every key keep their order.
        return false;
    });
    m_position = 0;
}

bool MemoryTable::First()
{
    m_position = 0;
    return !m_rows.empty();
}

bool MemoryTable::Next()
{
    if (m_position < m_rows.size())
        ++m_position;
    return m_position < m_rows.size();
}

QVariant MemoryTable::Value(int field) const
{
    if (m_position >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[m_position][field];
}

} // namespace platform::report
