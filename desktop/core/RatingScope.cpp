#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/FbError.h"

#include <QHash>

namespace desktop {

using platform::firebird::FbError;
using platform::firebird::ReadTable;
using platform::firebird::Transaction;

struct RatingScope::Memo {
    TfbData& data;
    QHash<QString, QHash<QString, ReadTable>> lookups; // by the look-up's text, then by its values
    bool startedTransaction = false;
};

namespace {

// A number as four fixed-width code units: no text formatting, and no two numbers alike.
void appendNumber(QString& key, qint64 n)
{
    for (int shift = 48; shift >= 0; shift -= 16)
        key += QChar(char16_t((quint64(n) >> shift) & 0xffff));
}

// The look-up's values, each with its name and type, as one key.
QString valuesKey(const QVariantMap& params)
{
    QString key;
    key.reserve(48 * params.size()); // built in place, without growing on the way
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QVariant& value = it.value();
        key += QChar(0x1e);
        key += it.key();
        key += QChar(0x1f);
        appendNumber(key, value.typeId());
        if (value.isNull())
            key += QLatin1String("NULL");
        else if (value.typeId() == QMetaType::QDate) // its day number: no text formatting for the many dates
            appendNumber(key, value.toDate().toJulianDay());
        else
            key += value.toString();
    }
    return key;
}

} // namespace

RatingScope::RatingScope()
{
    TfbData& data = fbData();
    if (data.openRatingScope)
        return;
    auto memo = std::make_unique<Memo>(Memo{data, {}, false});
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
    RatingScope* scope = fbData().openRatingScope;
    RatingScope::Memo* memo = scope ? scope->m_memo.get() : nullptr;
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
    return RatingLookup(QStringLiteral("SELECT BILLTYPE, TAXCODE, CALLOUT FROM ACTIVITY WHERE ACTIVITYCODE = :CODE"),
                        {{QStringLiteral("CODE"), activityCode}});
}

ReadTable CustomerFacts(const QString& account)
{
    return RatingLookup(QStringLiteral("SELECT C.RATEID, C.NOOTHRS, C.TERMCODE, T.ID AS TERMID, T.TERMPERCENT FROM ACCCUSTOMER C"
                                       " LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE WHERE C.ACCOUNTNR = :ACCOUNT"),
                        {{QStringLiteral("ACCOUNT"), account}});
}

} // namespace desktop
