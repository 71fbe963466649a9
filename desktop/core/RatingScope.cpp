#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "platform/firebird/FbError.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>

namespace desktop {

using platform::firebird::FbError;
using platform::firebird::ReadTable;
using platform::firebird::Transaction;

namespace {

// The last answer of one of the facts, by the texts that asked for it.
struct LastFact {
    QString first, second;
    ReadTable rows;
    bool kept = false;

    // A null text is apart from an empty one, as the look-up binds them (NULL and '').
    static bool same(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }
    bool holds(const QString& a, const QString& b) const { return kept && same(first, a) && same(second, b); }
};

} // namespace

struct RatingScope::Memo {
    TfbData& data;
    std::vector<QHash<QString, ReadTable>> lookups;     // by the look-up's slot, then by its values
    bool startedTransaction = false;
    LastFact last[int(Fact::GroupRate) + 1];            // by Fact
};

RatingScope::Memo* RatingScope::open()
{
    const RatingScope* scope = fbData().openRatingScope;
    return scope ? scope->m_memo.get() : nullptr;
}

// A fact by one or two texts: the open scope's last answer of that fact when it was asked by the same
// texts, else through RatingLookup (which keeps it for the scope as every look-up).
ReadTable RatingScope::fact(Fact which, const QString& first, const QString& second, const RatingQuery& query,
                            std::initializer_list<QVariant> values)
{
    Memo* memo = open();
    LastFact* last = memo ? &memo->last[int(which)] : nullptr;
    if (last && last->holds(first, second))
        return last->rows;
    ReadTable rows = RatingLookup(query, values);
    if (last)
        *last = LastFact{first, second, rows, true};
    return rows;
}

namespace {

// A number as four fixed-width code units: no text formatting, and no two numbers alike.
constexpr qsizetype kNumberUnits = 4;

QChar* putNumber(QChar* out, qint64 n)
{
    for (int shift = 48; shift >= 0; shift -= 16)
        *out++ = QChar(char16_t((quint64(n) >> shift) & 0xffff));
    return out;
}

// How a value goes into a key: most kinds as a number (integers, flags and day numbers as they are,
// other numbers by their bits), a text as it is, anything else as its text.
struct KeyValue {
    bool isNumber = false;
    qint64 number = 0;
    QString text;
};

KeyValue keyValue(const QVariant& value)
{
    if (value.isNull())
        return {true, 0, {}};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return {true, value.toLongLong(), {}};
    case QMetaType::Double:
        return {true, std::bit_cast<qint64>(value.toDouble()), {}};
    case QMetaType::QDate:
        return {true, value.toDate().toJulianDay(), {}};
    default:
        return {false, 0, value.toString()};
    }
}

// The look-up's values, each with its type and whether it is NULL, as one key, written in place into a
// key sized once; a text goes with its length, so that no two lists of values give one key.
QString valuesKey(std::span<const QVariant> values)
{
    QVarLengthArray<KeyValue, 8> kept;
    qsizetype size = 0;
    for (const QVariant& value : values) {
        kept.append(keyValue(value));
        size += kNumberUnits + 1 + kNumberUnits + (kept.back().isNumber ? 0 : kept.back().text.size());
    }
    QString key(size, Qt::Uninitialized);
    QChar* out = key.data();
    for (qsizetype i = 0; i < qsizetype(values.size()); ++i) {
        const QVariant& value = values[size_t(i)];
        const KeyValue& v = kept[i];
        out = putNumber(out, value.typeId());
        *out++ = QChar(value.isNull() ? u'0' : u'1');
        out = putNumber(out, v.isNumber ? v.number : v.text.size());
        out = std::copy(v.text.cbegin(), v.text.cend(), out);
    }
    return key;
}

// The look-up read with its values bound to its names: every row, or the first alone.
ReadTable read(const RatingQuery& query, std::span<const QVariant> values)
{
    QVariantMap params;
    for (qsizetype i = 0; i < query.names().size(); ++i)
        params.insert(query.names()[i], values[size_t(i)]);
    const platform::firebird::Reader reads = CoreReads();
    return query.rows() == RatingQuery::FirstRow ? reads.FirstRow(query.sql(), params) : reads.All(query.sql(), params);
}

// Each look-up's own slot, in the order they are made.
std::atomic<int> nextSlot{0};

} // namespace

RatingScope::RatingScope()
{
    TfbData& data = fbData();
    if (data.openRatingScope)
        return;
    auto memo = std::make_unique<Memo>(Memo{data, {}, false, {}});
    if (!data.TransRead.InTransaction()) {
        data.TransRead.Start();
        memo->startedTransaction = true;
    }
    m_memo = std::move(memo);
    data.openRatingScope = this;
}

RatingScope::~RatingScope()
{
    if (!m_memo)
        return;
    m_memo->data.openRatingScope = nullptr;
    if (!m_memo->startedTransaction)
        return;
    Transaction& tr = m_memo->data.TransRead;
    if (!tr.InTransaction())
        return;
    try {
        tr.Commit();
    } catch (const FbError&) {
        try {
            tr.Rollback();
        } catch (const FbError&) {
            // only reads ran in it; the handle is released either way
        }
    }
}

RatingQuery::RatingQuery(QString sql, QStringList names, Rows rows)
    : m_sql(std::move(sql)), m_names(std::move(names)), m_rows(rows), m_slot(nextSlot++)
{
}

WeekdayQueries::WeekdayQueries(const QString& sql, const QStringList& names, RatingQuery::Rows rows)
{
    for (int weekday = 1; weekday <= 7; ++weekday)
        m_days.emplace_back(sql.arg(QStringLiteral("DAY0%1").arg(weekday)), names, rows);
}

const RatingQuery& WeekdayQueries::day(int weekday) const
{
    if (weekday < 1 || weekday > 7)
        throw maker::EZYNError(QStringLiteral("There is no weekday %1").arg(weekday));
    return m_days[size_t(weekday - 1)];
}

ReadTable RatingLookup(const RatingQuery& query, std::span<const QVariant> values)
{
    if (qsizetype(values.size()) != query.names().size())
        throw maker::EZYNError(QStringLiteral("A rating look-up was given %1 values for %2 names").arg(values.size()).arg(query.names().size()));
    RatingScope::Memo* memo = RatingScope::open();
    if (!memo)
        return read(query, values);
    if (size_t(query.slot()) >= memo->lookups.size())
        memo->lookups.resize(size_t(query.slot()) + 1);
    QHash<QString, ReadTable>& byValues = memo->lookups[size_t(query.slot())];
    QString key = valuesKey(values);
    const auto found = byValues.constFind(key);
    if (found != byValues.cend())
        return *found;
    ReadTable rows = read(query, values);
    byValues.insert(std::move(key), rows);
    return rows;
}

ReadTable ActivityFacts(const QString& activityCode)
{
    static const RatingQuery query(QStringLiteral("SELECT BILLTYPE, TAXCODE, CALLOUT FROM ACTIVITY WHERE ACTIVITYCODE = :CODE"),
                                   {QStringLiteral("CODE")}, RatingQuery::FirstRow);
    return RatingScope::fact(RatingScope::Fact::Activity, activityCode, QString(), query, {activityCode});
}

ReadTable CustomerFacts(const QString& account)
{
    static const RatingQuery query(QStringLiteral("SELECT C.RATEID, C.NOOTHRS, C.TERMCODE, T.ID AS TERMID, T.TERMPERCENT FROM ACCCUSTOMER C"
                                                  " LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE WHERE C.ACCOUNTNR = :ACCOUNT"),
                                   {QStringLiteral("ACCOUNT")}, RatingQuery::FirstRow);
    return RatingScope::fact(RatingScope::Fact::Customer, account, QString(), query, {account});
}

ReadTable GroupRateFacts(const QString& activityCode, const QString& account)
{
    static const RatingQuery query(QStringLiteral("SELECT FIRST 1 R.RATE, R.OTRATE, R.MINCHARGE, R.CHARGEUNIT, R.OVERRIDE,"
                                                  " R.BILLSEPERATE, R.TERMCODE, T.ID AS TERMID, T.TERMPERCENT FROM ACCCUSTOMER C"
                                                  " JOIN ACTIVITYRATE R ON R.RATEID = C.RATEID"
                                                  " LEFT JOIN TERMCODES T ON T.ID = COALESCE(R.TERMCODE, 0)"
                                                  " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND R.ACTIVITYCODE = :CODE"
                                                  " ORDER BY R.ID"),
                                   {QStringLiteral("ACCOUNT"), QStringLiteral("CODE")}, RatingQuery::FirstRow);
    return RatingScope::fact(RatingScope::Fact::GroupRate, activityCode, account, query, {account, activityCode});
}

} // namespace desktop
