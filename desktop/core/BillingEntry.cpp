/*
 * Maps rows of BILLING to BillingEntry records and back through a single column table, which pairs
 * each column name with a getter and a setter for its member. The select list, the insert and
 * update statements, the parameter binding and the reading of rows are all derived from that
 * table, so a column added there reaches all of them. Reading matches columns by name and leaves
 * absent ones at their defaults; writing binds every column marked as written, whether it was
 * changed or not. The write functions run in the caller's transaction and do not commit.
 */
#include "desktop/core/BillingEntry.h"

#include "platform/firebird/Dataset.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <algorithm>
#include <cmath>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// Maps the value type inside a Nullable to its column type at compile time. Whatever has no branch
// of its own ends up as Timestamp, which is meant for QDateTime, so a member of a new type needs a
// branch here first.
template <typename T>
constexpr BillingColumnType typeOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return BillingColumnType::Text;
    else if constexpr (std::is_same_v<T, int>)
        return BillingColumnType::Integer;
    else if constexpr (std::is_same_v<T, qint64>)
        return BillingColumnType::Key;
    else if constexpr (std::is_same_v<T, double>)
        return BillingColumnType::Money;
    else if constexpr (std::is_same_v<T, bool>)
        return BillingColumnType::Flag;
    else if constexpr (std::is_same_v<T, QDate>)
        return BillingColumnType::Date;
    else if constexpr (std::is_same_v<T, QTime>)
        return BillingColumnType::Time;
    else
        return BillingColumnType::Timestamp;
}

// The column of one member: its type comes from the member's.
template <auto Member>
BillingColumn column(const char* name, bool written = true)
{
    using Value = std::remove_cvref_t<decltype(std::declval<BillingEntry>().*Member)>;
    // Separates ID, a bare qint64, from the Nullable members. PROJECTID is a Nullable<qint64>, so
    // it takes the other branch and can still be NULL, although its type is Key as well.
    if constexpr (std::is_same_v<Value, qint64>) {
        // The lambdas capture nothing, since Member is a template argument, and so convert to the
        // plain function pointers of BillingColumn. An ID read as NULL becomes 0, the mark of an
        // entry without a key.
        return {QLatin1String(name), BillingColumnType::Key, written,
                [](const BillingEntry& e) { return QVariant(e.*Member); },
                [](BillingEntry& e, const QVariant& v) { e.*Member = v.toLongLong(); }};
    } else {
        using T = decltype(std::declval<Value>().value());
        return {QLatin1String(name), typeOf<T>(), written, [](const BillingEntry& e) { return (e.*Member).toVariant(); },
                [](BillingEntry& e, const QVariant& v) { e.*Member = Value::fromVariant(v); }};
    }
}

// The rows of a result set by name: index of each column of the table, -1 where the set has none.
std::vector<int> indexesOf(const QStringList& names)
{
    std::vector<int> indexes;
    for (const BillingColumn& c : BillingColumns()) {
        // The result runs parallel to BillingColumns(). For a set returning QTY and ID, in that
        // order, the entry for ID is 1, the one for QTY is 0 and BILLNO gets -1.
        const auto at = std::find_if(names.cbegin(), names.cend(),
                                     [&](const QString& n) { return n.compare(c.name, Qt::CaseInsensitive) == 0; });
        indexes.push_back(at == names.cend() ? -1 : static_cast<int>(at - names.cbegin()));
    }
    return indexes;
}

// Shared by both ReadBillingEntry functions; valueAt fetches the value at a position in names,
// which hides how a Query and a Dataset differ.
template <typename ValueAt>
BillingEntry fromRow(const QStringList& names, ValueAt valueAt)
{
    BillingEntry e;
    const std::vector<BillingColumn>& columns = BillingColumns();
    const std::vector<int> indexes = indexesOf(names);
    // Result columns unknown to the table are ignored. Table columns missing from the result keep
    // their defaults, so an entry read from a partial select must not be saved: the update would
    // set the columns that were not read to NULL.
    for (size_t i = 0; i < columns.size(); ++i)
        if (indexes[i] >= 0)
            columns[i].set(e, valueAt(indexes[i]));
    return e;
}

// Leaves out the four stamps and, on request, ID: of the 39 columns 35 remain with the key and 34
// without it.
QStringList writtenNames(bool withKey)
{
    QStringList names;
    for (const BillingColumn& c : BillingColumns())
        if (c.written && (withKey || c.name != QLatin1String("ID")))
            names << c.name;
    return names;
}

// Keeps the order of names, so that the column list and the VALUES list correspond: ID and QTY
// become :ID and :QTY.
QStringList placeholders(const QStringList& names)
{
    QStringList params;
    for (const QString& n : names)
        params << QLatin1Char(':') + n;
    return params;
}

// Binds every written column of a statement built from writtenNames(); `withKey` says whether ID is among them.
void bindWritten(Query& q, const BillingEntry& e, bool withKey)
{
    // This condition has to stay the same as in writtenNames(); otherwise a parameter of the
    // statement would stay unbound, or a value would be set for one it doesn't have.
    for (const BillingColumn& c : BillingColumns())
        if (c.written && (withKey || c.name != QLatin1String("ID")))
            q.SetParam(c.name, c.get(e));
}

// The statement passed in has to use exactly the parameters :ID, :NOTES and :WORKTXT.
void writeNotes(Transaction& tr, const QString& sql, qint64 id, const QString& notes, const QString& workText)
{
    Query q(tr.database(), tr, sql);
    q.SetParam(QStringLiteral("ID"), id);
    q.SetParam(QStringLiteral("NOTES"), notes);
    q.SetParam(QStringLiteral("WORKTXT"), workText);
    q.ExecQuery();
}

} // namespace

// 06:00 is 21600000 ms and gives 0.25. An invalid time gives 0 just as midnight does, so the
// difference between the two is lost here.
TDateTime DayFraction(const QTime& time) { return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0; }

QTime TimeOfDay(TDateTime value)
{
    // Rounded to the millisecond first, so that a sum such as 22:00 + 2 hours that falls a hair short
    // of 1.0 is midnight, not 23:59:59.999.
    constexpr qint64 day = 86400000;
    // The remainder of a negative number is negative in C++, hence the added day and the second
    // remainder. For -0.25 the steps are -21600000, then 64800000, which is 18:00; for 1.0 the
    // result is 0, midnight.
    const qint64 ms = ((std::llround(value * day) % day) + day) % day;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

const std::vector<BillingColumn>& BillingColumns()
{
    using E = BillingEntry;
    // Built on the first call and never changed afterwards, so pointers and references to its
    // elements stay valid. A false as second argument keeps a column out of every write while it
    // is still read.
    static const std::vector<BillingColumn> columns{
        column<&E::ID>("ID"),
        column<&E::BILLNO>("BILLNO"),
        column<&E::EXTREF>("EXTREF"),
        column<&E::ACCOUNTNR>("ACCOUNTNR"),
        column<&E::EMPID>("EMPID"),
        column<&E::RATEID>("RATEID"),
        column<&E::WORKDATE>("WORKDATE"),
        column<&E::SHOWBILL>("SHOWBILL"),
        column<&E::BILLTYPE>("BILLTYPE"),
        column<&E::BILLCODE>("BILLCODE"),
        column<&E::BILLABLE>("BILLABLE"),
        column<&E::BILLED>("BILLED"),
        column<&E::REFERENCE>("REFERENCE"),
        column<&E::PROJECTID>("PROJECTID"),
        column<&E::PROJECTSTAGE>("PROJECTSTAGE"),
        column<&E::TIMESTART>("TIMESTART"),
        column<&E::TIMEEND>("TIMEEND"),
        column<&E::MINCHARGE>("MINCHARGE"),
        column<&E::HOURS>("HOURS"),
        column<&E::HOURSNOCHARGE>("HOURSNOCHARGE"),
        column<&E::QTY>("QTY"),
        column<&E::RATE>("RATE"),
        column<&E::TAXCODE>("TAXCODE"),
        column<&E::TERMSPAYMENT>("TERMSPAYMENT"),
        column<&E::BRFDESCR>("BRFDESCR"),
        column<&E::IMGSIGN>("IMGSIGN"),
        column<&E::CREATEDON>("CREATEDON", false),
        column<&E::CREATEDBY>("CREATEDBY", false),
        column<&E::UPDATEDON>("UPDATEDON", false),
        column<&E::UPDATEDBY>("UPDATEDBY", false),
        column<&E::RATETYPE>("RATETYPE"),
        column<&E::READYTOBILL>("READYTOBILL"),
        column<&E::OTRATE>("OTRATE"),
        column<&E::BILLSEP>("BILLSEP"),
        column<&E::BILLUNDONE>("BILLUNDONE"),
        column<&E::CONTRACTTIME>("CONTRACTTIME"),
        column<&E::QTYWOFF>("QTYWOFF"),
        column<&E::RATEWOFF>("RATEWOFF"),
        column<&E::COMPAID>("COMPAID"),
    };
    return columns;
}

const BillingColumn* FindBillingColumn(const QString& name)
{
    const auto& columns = BillingColumns();
    const auto at = std::find_if(columns.cbegin(), columns.cend(),
                                 [&](const BillingColumn& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    return at == columns.cend() ? nullptr : &*at;
}

// Includes the stamps, unlike writtenNames(), because they are read although they are never
// written.
const QString& BillingSelectList()
{
    static const QString list = [] {
        QStringList names;
        for (const BillingColumn& c : BillingColumns())
            names << c.name;
        return names.join(QStringLiteral(", "));
    }();
    return list;
}

BillingEntry ReadBillingEntry(const Query& query)
{
    if (query.Eof())
        throw FbError(QStringLiteral("There is no current BILLING row to read"));
    return fromRow(query.FieldNames(), [&](int i) { return query.Fields(i).Value(); });
}

BillingEntry ReadBillingEntry(const Dataset& dataset)
{
    if (dataset.IsEmpty())
        throw FbError(QStringLiteral("There is no current BILLING row to read"));
    const QStringList names = dataset.FieldNames();
    // A Dataset is read by field name, so the position is turned back into its name first.
    return fromRow(names, [&](int i) { return dataset.FieldByName(names[i]).Value(); });
}

std::optional<BillingEntry> FindBillingEntry(Transaction& tr, qint64 id)
{
    Query q(tr.database(), tr, QStringLiteral("SELECT %1 FROM BILLING WHERE ID = :ID").arg(BillingSelectList()));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    // Tested here because ReadBillingEntry raises on an empty result, whereas a missing row is a
    // normal answer for this function.
    if (q.Eof())
        return std::nullopt;
    return ReadBillingEntry(q);
}

void InsertBillingEntry(Transaction& tr, BillingEntry& entry)
{
    static const QString withKey = [] {
        const QStringList names = writtenNames(true);
        return QStringLiteral("INSERT INTO BILLING (%1) VALUES (%2)").arg(names.join(", "), placeholders(names).join(", "));
    }();
    // Leaves ID out of the column list so that the database supplies it, and RETURNING hands the
    // new key back with the same statement.
    static const QString drawingKey = [] {
        const QStringList names = writtenNames(false);
        return QStringLiteral("INSERT INTO BILLING (%1) VALUES (%2) RETURNING ID").arg(names.join(", "), placeholders(names).join(", "));
    }();
    Query q(tr.database(), tr, entry.ID == 0 ? drawingKey : withKey);
    bindWritten(q, entry, entry.ID != 0);
    q.ExecQuery();
    // From here on the entry carries its key. To insert it once more as a further row, the caller
    // has to set ID back to 0, or the same key would be used again.
    if (entry.ID == 0)
        entry.ID = q.Fields(0).AsInt64();
}

bool UpdateBillingEntry(Transaction& tr, const BillingEntry& entry)
{
    static const QString sql = [] {
        QStringList sets;
        for (const QString& n : writtenNames(false))
            sets << n + QStringLiteral(" = :") + n;
        return QStringLiteral("UPDATE BILLING SET %1 WHERE ID = :ID").arg(sets.join(", "));
    }();
    Query q(tr.database(), tr, sql);
    // ID is not in the SET list, but the WHERE clause needs it, so it is bound here although the
    // names were built without it.
    bindWritten(q, entry, true);
    q.ExecQuery();
    return q.RowsAffected() > 0;
}

// Binds ID as it stands, even 0, and returns no key, so a new row that needs a key drawn for it
// goes through InsertBillingEntry.
void SaveBillingEntry(Transaction& tr, const BillingEntry& entry)
{
    static const QString sql = [] {
        const QStringList names = writtenNames(true);
        return QStringLiteral("UPDATE OR INSERT INTO BILLING (%1) VALUES (%2) MATCHING (ID)")
            .arg(names.join(", "), placeholders(names).join(", "));
    }();
    Query q(tr.database(), tr, sql);
    bindWritten(q, entry, true);
    q.ExecQuery();
}

// The id has to be known already: for a new entry call InsertBillingEntry first, since entry.ID is
// 0 until then.
void InsertBillingNotes(Transaction& tr, qint64 id, const QString& notes, const QString& workText)
{
    writeNotes(tr, QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, :NOTES, :WORKTXT)"), id, notes, workText);
}

void SaveBillingNotes(Transaction& tr, qint64 id, const QString& notes, const QString& workText)
{
    writeNotes(tr, QStringLiteral("UPDATE OR INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, :NOTES, :WORKTXT) MATCHING (ID)"),
               id, notes, workText);
}

} // namespace desktop
