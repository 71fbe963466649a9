#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/FbError.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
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
    QHash<QString, QHash<QString, ReadTable>> lookups; // by the look-up's text, then by its values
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
template <typename Params>
ReadTable RatingScope::fact(Fact which, const QString& first, const QString& second, const QString& sql, Params params)
{
    Memo* memo = open();
    LastFact* last = memo ? &memo->last[int(which)] : nullptr;
    if (last && last->holds(first, second))
        return last->rows;
    ReadTable rows = RatingLookup(sql, params());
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

// The look-up's values, each with its name, type and whether it is NULL, as one key, written in
// place into a key sized once.
QString valuesKey(const QVariantMap& params)
{
    QVarLengthArray<KeyValue, 8> values;
    qsizetype size = 0;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        values.append(keyValue(it.value()));
        size += 3 + it.key().size() + kNumberUnits + (values.back().isNumber ? kNumberUnits : values.back().text.size());
    }
    QString key(size, Qt::Uninitialized);
    QChar* out = key.data();
    qsizetype i = 0;
    for (auto it = params.cbegin(); it != params.cend(); ++it, ++i) {
        const QVariant& value = it.value();
        *out++ = QChar(0x1e);
        out = std::copy(it.key().cbegin(), it.key().cend(), out);
        *out++ = QChar(0x1f);
        out = putNumber(out, value.typeId());
        *out++ = QChar(value.isNull() ? u'0' : u'1');
        const KeyValue& v = values[i];
        out = v.isNumber ? putNumber(out, v.number) : std::copy(v.text.cbegin(), v.text.cend(), out);
    }
    return key;
}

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

ReadTable RatingLookup(const QString& sql, const QVariantMap& params)
{
    RatingScope::Memo* memo = RatingScope::open();
    if (!memo)
        return CoreReads().All(sql, params);
    QHash<QString, ReadTable>& byValues = memo->lookups[sql];
    const QString key = valuesKey(params);
    const auto found = byValues.constFind(key);
    if (found != byValues.cend())
        return *found;
    ReadTable rows = CoreReads().All(sql, params);
    byValues.insert(key, rows);
    return rows;
}

ReadTable ActivityFacts(const QString& activityCode)
{
    return RatingScope::fact(RatingScope::Fact::Activity, activityCode, QString(),
                QStringLiteral("SELECT BILLTYPE, TAXCODE, CALLOUT FROM ACTIVITY WHERE ACTIVITYCODE = :CODE"),
                [&] { return QVariantMap{{QStringLiteral("CODE"), activityCode}}; });
}

ReadTable CustomerFacts(const QString& account)
{
    return RatingScope::fact(RatingScope::Fact::Customer, account, QString(),
                QStringLiteral("SELECT C.RATEID, C.NOOTHRS, C.TERMCODE, T.ID AS TERMID, T.TERMPERCENT FROM ACCCUSTOMER C"
                               " LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE WHERE C.ACCOUNTNR = :ACCOUNT"),
                [&] { return QVariantMap{{QStringLiteral("ACCOUNT"), account}}; });
}

ReadTable GroupRateFacts(const QString& activityCode, const QString& account)
{
    return RatingScope::fact(RatingScope::Fact::GroupRate, activityCode, account,
                QStringLiteral("SELECT FIRST 1 R.RATE, R.OTRATE, R.MINCHARGE, R.CHARGEUNIT, R.OVERRIDE,"
                               " R.BILLSEPERATE, R.TERMCODE, T.ID AS TERMID, T.TERMPERCENT FROM ACCCUSTOMER C"
                               " JOIN ACTIVITYRATE R ON R.RATEID = C.RATEID"
                               " LEFT JOIN TERMCODES T ON T.ID = COALESCE(R.TERMCODE, 0)"
                               " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND R.ACTIVITYCODE = :CODE"
                               " ORDER BY R.ID"),
                [&] { return QVariantMap{{QStringLiteral("ACCOUNT"), account}, {QStringLiteral("CODE"), activityCode}}; });
}

} // namespace desktop
