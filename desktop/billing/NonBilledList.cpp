#include "desktop/billing/NonBilledList.h"
#include "desktop/billing/BillingDocuments.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/EntryNotes.h"
#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// The entry columns of the lists, read without joins or sorting: the engine then streams the rows,
// and the names, descriptions and order are added here from small look-up tables.
const QString kEntryColumns = QStringLiteral(
    "SELECT B.ID, B.BILLNO, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.WORKDATE, B.REFERENCE, B.TIMESTART, B.TIMEEND, "
    "B.MINCHARGE, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, B.RATETYPE, B.READYTOBILL, "
    "B.OTRATE, B.BILLSEP, B.BILLTYPE, B.RATEID, B.PROJECTID, B.PROJECTSTAGE FROM BILLING B WHERE B.BILLED <> 1");

// The columns each row gets besides the entry's own, in this order.
const QStringList kAddedColumns{QStringLiteral("NAME"),          QStringLiteral("LINETOTAL"),    QStringLiteral("BILLTYPEDESCR"),
                                QStringLiteral("RATETYPEDESCR"), QStringLiteral("RATEDESCR"),    QStringLiteral("EMPNAME"),
                                QStringLiteral("PROJECTTITLE"),  QStringLiteral("STAGETITLE"),   QStringLiteral("ACTUALVALUE"),
                                QStringLiteral("WEEKNO")};

// Look-ups by a text key or by a number (the project and stage ids).
using Lookup = QHash<QString, QString>;
using IdLookup = QHash<qint64, QString>;

// A look-up's key from a value: a text as the engine compares it (trailing blanks do not count; it
// is taken without a copy of its characters unless it has them), an id as its number.
template <typename Key>
Key keyOf(const QVariant& value);

template <>
QString keyOf<QString>(const QVariant& value)
{
    QString key = value.typeId() == QMetaType::QString ? *static_cast<const QString*>(value.constData()) : value.toString();
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    return key;
}

template <>
qint64 keyOf<qint64>(const QVariant& value)
{
    return value.toLongLong();
}

// The first text of each key of a two-column select.
template <typename Table>
Table readLookup(TfbData& data, Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    Table lookup;
    Query q(data.zynDB, tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const auto key = keyOf<typename Table::key_type>(q.Row()[0]);
        if (!lookup.contains(key))
            lookup.insert(key, q.Row()[1].toString());
    }
    q.Close();
    return lookup;
}

// The texts of the bill types and rate types, made once for every row.
QVariant rateTypeText(int rateType)
{
    static const QVariant texts[]{QStringLiteral("Activity"), QStringLiteral("Expense"), QStringLiteral("Admin")};
    return rateType >= 1 && rateType <= 3 ? texts[rateType - 1] : QVariant();
}

QVariant billTypeText(int billType)
{
    static const QVariant texts[]{NonBillBillTypeText(1), NonBillBillTypeText(2), NonBillBillTypeText(3), NonBillBillTypeText(4)};
    return billType >= 1 && billType <= 4 ? texts[billType - 1] : QVariant();
}

// Activity, admin, expense, then anything else.
int rateTypeRank(int rateType) { return rateType == 1 ? 0 : rateType == 3 ? 1 : rateType == 2 ? 2 : 3; }

template <typename Table>
QVariant textOrNull(const Table& lookup, const QVariant& key)
{
    if (key.isNull())
        return QVariant();
    const auto it = lookup.constFind(keyOf<typename Table::key_type>(key));
    return it == lookup.cend() ? QVariant() : QVariant(*it);
}

// The texts of a column that repeat over the rows (accounts, employees, codes): each distinct text is
// kept once and shared by the rows that hold it, with the text its look-up gives it. Over many rows
// this spares a copy per row of each, which is most of what a long list costs to keep.
class SharedTexts {
public:
    explicit SharedTexts(const Lookup& lookup) : m_lookup(lookup) {}

    // Shares the row's value with the rows before that hold the same text; gives its place among
    // the distinct texts, -1 for NULL.
    int share(QVariant& value)
    {
        if (value.isNull())
            return -1;
        const QString text = value.toString();
        auto it = m_places.constFind(text);
        if (it == m_places.cend()) {
            it = m_places.insert(text, int(m_values.size()));
            m_values.push_back({value, textOrNull(m_lookup, value)});
        } else {
            value = m_values[size_t(*it)].value;
        }
        return *it;
    }
    QVariant lookedUp(int place) const { return place < 0 ? QVariant() : m_values[size_t(place)].lookedUp; }
    // Each place's rank among the texts in their order, a NULL ranked as an empty text.
    std::vector<int> ranks(int* nullRank) const
    {
        QMap<QString, int> order;
        order.insert(QString(), 0);
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            order.insert(it.key(), 0);
        int rank = 0;
        for (int& r : order)
            r = rank++;
        std::vector<int> byPlace(m_values.size());
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            byPlace[size_t(*it)] = order.value(it.key());
        *nullRank = order.value(QString());
        return byPlace;
    }

private:
    struct Kept {
        QVariant value;
        QVariant lookedUp;
    };
    const Lookup& m_lookup;
    QHash<QString, int> m_places;
    std::vector<Kept> m_values;
};

// The order of the list: work date, employee (by the rank of the employee id among the list's),
// rate type (activity, admin, expense, others), bill type, then the entry's id; NULLs first.
struct ListOrder {
    qint64 day;
    int employee;
    int rateType;
    int billType;
    qint64 id;
    size_t row;
    auto operator<=>(const ListOrder&) const = default;
};

// Sorts the rows into the list's order; their employees are given as places among `employees`'
// texts until ranked here.
void sortRows(std::vector<QVariantList>& rows, std::vector<ListOrder>& order, const SharedTexts& employees)
{
    int nullRank = 0;
    const std::vector<int> ranks = employees.ranks(&nullRank);
    for (ListOrder& o : order)
        o.employee = o.employee < 0 ? nullRank : ranks[size_t(o.employee)];
    std::sort(order.begin(), order.end());
    std::vector<QVariantList> sorted;
    sorted.reserve(order.size());
    for (const ListOrder& o : order)
        sorted.push_back(std::move(rows[o.row]));
    rows = std::move(sorted);
}

// A row's line total (QTY x RATE, NULL when either is) and billable value (the line total of a
// billable entry, else 0).
std::pair<QVariant, QVariant> lineTotals(const QVariant& qty, const QVariant& rate, int billType)
{
    QVariant lineTotal;
    if (!qty.isNull() && !rate.isNull()) // a product of two cent amounts has four decimals
        lineTotal = std::round(qty.toDouble() * rate.toDouble() * 10000) / 10000;
    return {lineTotal, QVariant(billType == 1 ? lineTotal.toDouble() : 0.0)};
}

QVariant weekOf(const QDate& date) { return date.isValid() ? QVariant(ReportWeekOfTheYear(date)) : QVariant(); }

qint64 dayOf(const QDate& date) { return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min(); }

int billTypeKey(const QVariant& billType) { return billType.isNull() ? std::numeric_limits<int>::min() : billType.toInt(); }

// Reads the unbilled entries the condition selects, with their names, descriptions, totals, week
// numbers and (notesField) a NOTES field left to be read later; when ordered, by work date, employee,
// rate type and bill type.
EntryRows readEntries(TfbData& data, const QString& condition, const QVariantMap& params, bool notesField, bool ordered = true)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    return platform::firebird::InTransaction(tr, [&] {
        const Lookup customers = readLookup<Lookup>(data, tr, QStringLiteral("SELECT ACCOUNTNR, NAME FROM ACCCUSTOMER ORDER BY ACCOUNTNR"));
        const Lookup employees = readLookup<Lookup>(data, tr, QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS ORDER BY ID"));
        const Lookup activities = readLookup<Lookup>(data, tr, QStringLiteral("SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY"));
        const Lookup expenses = readLookup<Lookup>(data, tr, QStringLiteral("SELECT EXPCODE, EXPDESCRIPTION FROM EXPENSECODE"));
        const Lookup admin = readLookup<Lookup>(data, tr, QStringLiteral("SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE"));
        const IdLookup projects = readLookup<IdLookup>(data, tr, QStringLiteral("SELECT ID, PROJECTTITLE FROM PROJECTS"));
        const IdLookup stages = readLookup<IdLookup>(data, tr, QStringLiteral("SELECT ID, STAGETITLE FROM PROJECTSTAGE"));
        SharedTexts accountTexts(customers), employeeTexts(employees);
        SharedTexts codeTexts[]{SharedTexts(activities), SharedTexts(expenses), SharedTexts(admin)};
        const Lookup noCodes;
        SharedTexts otherCodes(noCodes);

        Query q(data.zynDB, tr, kEntryColumns + condition);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        EntryRows result;
        result.fields = q.FieldNames();
        const auto at = [&result](const char* field) { return int(result.fields.indexOf(QString::fromLatin1(field))); };
        const int account = at("ACCOUNTNR"), empId = at("EMPID"), workDate = at("WORKDATE"), qty = at("QTY"),
                  rate = at("RATE"), rateType = at("RATETYPE"), billType = at("BILLTYPE"), rateId = at("RATEID"),
                  project = at("PROJECTID"), stage = at("PROJECTSTAGE"), id = at("ID");
        result.fields << kAddedColumns;
        if (notesField)
            result.fields << QStringLiteral("NOTES");
        std::vector<ListOrder> order;
        for (; !q.Eof(); q.Next()) {
            QVariantList row;
            row.reserve(result.fields.size()); // the entry's columns and the added ones, grown once
            q.MoveRowTo(row);
            const int type = row[rateType].toInt();
            const int bill = row[billType].toInt();
            const auto [lineTotal, actualValue] = lineTotals(row[qty], row[rate], bill);
            SharedTexts& codes = type >= 1 && type <= 3 ? codeTexts[type - 1] : otherCodes;
            const int customer = accountTexts.share(row[account]);
            const int employee = employeeTexts.share(row[empId]);
            const int code = codes.share(row[rateId]);
            const QDate date = row[workDate].toDate();
            row << accountTexts.lookedUp(customer) << lineTotal << billTypeText(bill) << rateTypeText(type)
                << codes.lookedUp(code) << employeeTexts.lookedUp(employee) << textOrNull(projects, row[project])
                << textOrNull(stages, row[stage]) << actualValue << weekOf(date);
            if (notesField)
                row << QVariant();
            order.push_back({dayOf(date), employee, rateTypeRank(type), billTypeKey(row[billType]), row[id].toLongLong(),
                             result.rows.size()});
            result.rows.push_back(std::move(row));
        }
        q.Close();
        if (ordered) // by keys taken once per row, the employee ids by their rank among the list's
            sortRows(result.rows, order, employeeTexts);
        return result;
    });
}

// What the first screen of the non-billed list waits for: the columns the list is ordered, totalled
// and named by; the other fields are read as rows are shown (readEntries by their ids).
const QString kFirstColumns = QStringLiteral(
    "SELECT B.ID, B.WORKDATE, B.EMPID, B.RATETYPE, B.BILLTYPE, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT "
    "FROM BILLING B WHERE B.BILLED <> 1");
const QStringList kFirstAddedColumns{QStringLiteral("EMPNAME"), QStringLiteral("LINETOTAL"), QStringLiteral("ACTUALVALUE"),
                                     QStringLiteral("WEEKNO"), QStringLiteral("BILLTYPEDESCR"), QStringLiteral("RATETYPEDESCR")};
const QStringList kLaterColumns{
    QStringLiteral("BILLNO"),      QStringLiteral("EXTREF"),      QStringLiteral("ACCOUNTNR"), QStringLiteral("REFERENCE"),
    QStringLiteral("TIMESTART"),   QStringLiteral("TIMEEND"),     QStringLiteral("MINCHARGE"), QStringLiteral("BRFDESCR"),
    QStringLiteral("READYTOBILL"), QStringLiteral("OTRATE"),      QStringLiteral("BILLSEP"),   QStringLiteral("RATEID"),
    QStringLiteral("PROJECTID"),   QStringLiteral("PROJECTSTAGE"), QStringLiteral("NAME"),     QStringLiteral("RATEDESCR"),
    QStringLiteral("PROJECTTITLE"), QStringLiteral("STAGETITLE"), QStringLiteral("NOTES")};

// Entries by id, so many at a time; a shorter list repeats its last id (one statement serves all).
constexpr size_t kIdsAtOnce = 256;
// More entries than this are read in one pass over the list.
constexpr size_t kInOnePass = 2048;

EntryRows readFirstColumns(TfbData& data)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    return platform::firebird::InTransaction(tr, [&] {
        const Lookup employees = readLookup<Lookup>(data, tr, QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS ORDER BY ID"));
        SharedTexts employeeTexts(employees);
        Query q(data.zynDB, tr, kFirstColumns);
        q.ExecQuery();
        EntryRows result;
        result.fields = q.FieldNames();
        const int entryColumns = int(result.fields.size());
        result.fields << kFirstAddedColumns << kLaterColumns;
        std::vector<ListOrder> order;
        for (; !q.Eof(); q.Next()) {
            QVariantList row;
            row.reserve(entryColumns + kFirstAddedColumns.size()); // the later fields come with their reads
            q.MoveRowTo(row);
            // In the order of kFirstColumns.
            const QDate date = row[1].toDate();
            const int type = row[3].toInt();
            const int bill = row[4].toInt();
            const int employee = employeeTexts.share(row[2]);
            const auto [lineTotal, actualValue] = lineTotals(row[7], row[8], bill);
            row << employeeTexts.lookedUp(employee) << lineTotal << actualValue << weekOf(date) << billTypeText(bill)
                << rateTypeText(type);
            order.push_back({dayOf(date), employee, rateTypeRank(type), billTypeKey(row[4]), row[0].toLongLong(),
                             result.rows.size()});
            result.rows.push_back(std::move(row));
        }
        q.Close();
        sortRows(result.rows, order, employeeTexts);
        return result;
    });
}

// Runs a select in a read transaction and keeps its rows.
EntryRows readRows(TfbData& data, const QString& sql, const QVariantMap& params)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    return platform::firebird::InTransaction(tr, [&] {
        Query q(data.zynDB, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        EntryRows result;
        result.fields = q.FieldNames();
        for (; !q.Eof(); q.Next()) {
            QVariantList row;
            row.reserve(result.fields.size());
            q.MoveRowTo(row);
            result.rows.push_back(std::move(row));
        }
        q.Close();
        return result;
    });
}

template <typename Work>
int inWriteTransaction(TfbData& data, Work&& work)
{
    Transaction tr(data.zynDB, TransactionKind::Write);
    tr.StartWithLockTimeout(kBillingLockTimeout);
    return platform::firebird::InTransaction(tr, [&] { return work(tr); });
}

// A change of one column of an entry that is still unbilled: a billed entry keeps what it was billed with.
const QString kSetUnbilled = QStringLiteral("UPDATE BILLING SET %1 = :VALUE WHERE ID = :ID AND BILLED <> 1");

bool isFlag(const QString& field) { return field == QLatin1String("READYTOBILL") || field == QLatin1String("BILLSEP"); }

bool isEditable(const QString& field)
{
    return isFlag(field) || field == QLatin1String("QTY") || field == QLatin1String("RATE") ||
           field == QLatin1String("TERMSPAYMENT");
}

} // namespace

QString NonBillBillTypeText(int billType)
{
    switch (billType) {
    case 1: return QStringLiteral("Billable");
    case 2: return QStringLiteral("Not Chargeable");
    case 3: return QStringLiteral("Do Not Bill");
    case 4: return QStringLiteral("Correction");
    default: return {};
    }
}

NonBilledList::NonBilledList(TfbData& data) : m_data(data) {}

EntryRows NonBilledList::LoadNonBilled() { return readEntries(m_data, QString(), {}, true); }

EntryRows NonBilledList::LoadNonBilledFirst()
{
    m_later.clear();
    return readFirstColumns(m_data);
}

const QStringList& NonBilledList::LaterFields() { return kLaterColumns; }

std::vector<QVariant> NonBilledList::LoadLater(const QString& field, const std::vector<qint64>& ids)
{
    if (field == QLatin1String("NOTES"))
        return LoadNotes(ids);
    std::vector<qint64> missing;
    for (const qint64 id : ids)
        if (!m_later.contains(id))
            missing.push_back(id);
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    const auto keep = [this](const EntryRows& rows) {
        std::vector<int> places;
        for (const QString& f : kLaterColumns)
            places.push_back(rows.indexOf(f));
        const int id = rows.indexOf(QStringLiteral("ID"));
        for (const QVariantList& row : rows.rows) {
            QVariantList later;
            later.reserve(qsizetype(places.size()));
            for (const int p : places)
                later << (p >= 0 ? row[p] : QVariant());
            m_later.insert(row[id].toLongLong(), std::move(later));
        }
    };
    if (missing.size() > kInOnePass) {
        keep(readEntries(m_data, QString(), {}, false, false));
    } else {
        QStringList placeholders;
        for (size_t i = 0; i < kIdsAtOnce; ++i)
            placeholders << QStringLiteral(":I%1").arg(i);
        const QString byIds = QStringLiteral(" AND B.ID IN (%1)").arg(placeholders.join(QStringLiteral(", ")));
        for (size_t first = 0; first < missing.size(); first += kIdsAtOnce) {
            QVariantMap params;
            for (size_t i = 0; i < kIdsAtOnce; ++i)
                params.insert(QStringLiteral("I%1").arg(i), missing[std::min(first + i, missing.size() - 1)]);
            keep(readEntries(m_data, byIds, params, false, false));
        }
    }
    // An entry billed since the list was read has none; it is not asked for again.
    for (const qint64 id : missing)
        if (!m_later.contains(id))
            m_later.insert(id, QVariantList());
    const int f = int(kLaterColumns.indexOf(field));
    std::vector<QVariant> values;
    values.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto it = m_later.constFind(id);
        values.push_back(f >= 0 && it != m_later.cend() && f < it->size() ? it->at(f) : QVariant());
    }
    return values;
}

std::vector<QVariant> NonBilledList::LoadNotes(const std::vector<qint64>& ids)
{
    return ReadEntryNotes(platform::firebird::Reader(m_data.zynDB, m_data.TransRead), ids, QStringLiteral("NOTES"),
                          {QStringLiteral(" WHERE B.BILLED <> 1"), {}});
}

EntryRows NonBilledList::LoadClient(const QString& account)
{
    return readEntries(m_data, QStringLiteral(" AND B.ACCOUNTNR = :ACCOUNT"), {{QStringLiteral("ACCOUNT"), account}}, false);
}

EntryRows NonBilledList::LoadClientNotes(const QString& account)
{
    return readRows(m_data,
                    QStringLiteral("SELECT N.ID, N.NOTES, N.WORKTXT FROM BILLINGNOTES N JOIN BILLING B ON B.ID = N.ID "
                                   "WHERE B.ACCOUNTNR = :ACCOUNT AND B.BILLED <> 1 ORDER BY N.ID"),
                    {{QStringLiteral("ACCOUNT"), account}});
}

EntryRows NonBilledList::LoadCustomer(const QString& account)
{
    return readRows(m_data, QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"),
                    {{QStringLiteral("ACCOUNT"), account}});
}

void NonBilledList::SetEntryValue(qint64 id, const QString& field, const QVariant& value)
{
    if (!isEditable(field))
        throw std::invalid_argument("The field " + field.toStdString() + " of an entry cannot be changed here");
    inWriteTransaction(m_data, [&](Transaction& tr) {
        Query update(tr.database(), tr, kSetUnbilled.arg(field));
        update.SetParam(QStringLiteral("VALUE"), value);
        update.SetParam(QStringLiteral("ID"), id);
        update.ExecQuery();
        if (update.RowsAffected() == 0)
            throw std::runtime_error("The entry was billed or deleted since the list was read. Refresh the list.");
        return 1;
    });
}

QList<qint64> NonBilledList::SetFlag(const QList<qint64>& ids, const QString& field, bool on)
{
    if (!isFlag(field))
        throw std::invalid_argument(field.toStdString() + " is no flag of an entry");
    QList<qint64> changed;
    inWriteTransaction(m_data, [&](Transaction& tr) {
        Query update(tr.database(), tr, kSetUnbilled.arg(field));
        for (qint64 id : ids) {
            update.SetParam(QStringLiteral("VALUE"), on ? 1 : 0);
            update.SetParam(QStringLiteral("ID"), id);
            update.ExecQuery();
            if (update.RowsAffected() > 0)
                changed << id;
        }
        return int(changed.size());
    });
    return changed;
}

int NonBilledList::ApplyMonthlyHourRates(const QString& account)
{
    struct Group {
        QString empId, rateId;
        int otRate = 0;
        QDate month;
        double hours = 0;
    };
    return inWriteTransaction(m_data, [&](Transaction& tr) {
        QList<Group> groups;
        {
            Query q(tr.database(), tr,
                    QStringLiteral("SELECT EMPID, RATEID, COALESCE(OTRATE, 0), EXTRACT(YEAR FROM WORKDATE), "
                                   "EXTRACT(MONTH FROM WORKDATE), SUM(QTY) FROM BILLING "
                                   "WHERE ACCOUNTNR = :ACCOUNT AND BILLTYPE = 1 AND RATETYPE = 1 AND BILLED <> 1 "
                                   "GROUP BY 1, 2, 3, 4, 5"));
            q.SetParam(QStringLiteral("ACCOUNT"), account);
            for (q.ExecQuery(); !q.Eof(); q.Next())
                groups.append({q.Fields(0).AsString(), q.Fields(1).AsString(), int(q.Fields(2).AsInt64()),
                               QDate(int(q.Fields(3).AsInt64()), int(q.Fields(4).AsInt64()), 1), q.Fields(5).AsDouble()});
        }
        Query update(tr.database(), tr,
                     QStringLiteral("UPDATE BILLING SET RATE = :RATE, TERMSPAYMENT = 0 WHERE ACCOUNTNR = :ACCOUNT "
                                    "AND EMPID = :EMPID AND RATEID = :RATEID AND RATETYPE = 1 AND COALESCE(OTRATE, 0) = :OTRATE "
                                    "AND BILLED <> 1 AND WORKDATE BETWEEN :DATEFROM AND :DATETO AND RATE >= :RATE"));
        int count = 0;
        for (const Group& g : groups) {
            const double rate = GetActivityRateForHours(g.rateId, g.empId, account, g.otRate == 1, g.hours);
            if (rate == 0)
                continue;
            update.SetParam(QStringLiteral("RATE"), rate);
            update.SetParam(QStringLiteral("ACCOUNT"), account);
            update.SetParam(QStringLiteral("EMPID"), g.empId);
            update.SetParam(QStringLiteral("RATEID"), g.rateId);
            update.SetParam(QStringLiteral("OTRATE"), g.otRate);
            update.SetParam(QStringLiteral("DATEFROM"), g.month);
            update.SetParam(QStringLiteral("DATETO"), g.month.addMonths(1).addDays(-1));
            update.ExecQuery();
            count += int(update.RowsAffected());
        }
        return count;
    });
}

} // namespace desktop
