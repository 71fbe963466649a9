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

QString rateTypeText(int rateType)
{
    switch (rateType) {
    case 1: return QStringLiteral("Activity");
    case 2: return QStringLiteral("Expense");
    case 3: return QStringLiteral("Admin");
    default: return {};
    }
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

// Reads the unbilled entries the condition selects, with their names, descriptions, totals, week
// numbers and (notesField) a NOTES field left to be read later, by work date, employee, rate type and
// bill type.
EntryRows readEntries(TfbData& data, const QString& condition, const QVariantMap& params, bool notesField)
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
        for (; !q.Eof(); q.Next()) {
            QVariantList row;
            row.reserve(result.fields.size()); // the entry's columns and the added ones, grown once
            q.MoveRowTo(row);
            const int type = row[rateType].toInt();
            const int bill = row[billType].toInt();
            QVariant lineTotal;
            if (!row[qty].isNull() && !row[rate].isNull()) // a product of two cent amounts has four decimals
                lineTotal = std::round(row[qty].toDouble() * row[rate].toDouble() * 10000) / 10000;
            const Lookup* codes = type == 1 ? &activities : type == 2 ? &expenses : type == 3 ? &admin : nullptr;
            const QDate date = row[workDate].toDate();
            row << textOrNull(customers, row[account]) << lineTotal
                << (NonBillBillTypeText(bill).isEmpty() ? QVariant() : QVariant(NonBillBillTypeText(bill)))
                << (rateTypeText(type).isEmpty() ? QVariant() : QVariant(rateTypeText(type)))
                << (codes ? textOrNull(*codes, row[rateId]) : QVariant()) << textOrNull(employees, row[empId])
                << textOrNull(projects, row[project]) << textOrNull(stages, row[stage])
                << QVariant(bill == 1 ? lineTotal.toDouble() : 0.0)
                << (date.isValid() ? QVariant(ReportWeekOfTheYear(date)) : QVariant());
            if (notesField)
                row << QVariant();
            result.rows.push_back(std::move(row));
        }
        q.Close();
        // Ordered by keys taken once per row, the employee ids by their rank among the list's.
        QMap<QString, int> employeeRanks;
        for (const QVariantList& row : result.rows)
            employeeRanks.insert(row[empId].toString(), 0);
        int rank = 0;
        for (int& r : employeeRanks)
            r = rank++;
        std::vector<ListOrder> order;
        order.reserve(result.rows.size());
        for (size_t r = 0; r < result.rows.size(); ++r) {
            const QVariantList& row = result.rows[r];
            const QDate date = row[workDate].toDate();
            order.push_back({date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min(),
                             employeeRanks.value(row[empId].toString()), rateTypeRank(row[rateType].toInt()),
                             row[billType].isNull() ? std::numeric_limits<int>::min() : row[billType].toInt(),
                             row[id].toLongLong(), r});
        }
        std::sort(order.begin(), order.end());
        std::vector<QVariantList> sorted;
        sorted.reserve(order.size());
        for (const ListOrder& o : order)
            sorted.push_back(std::move(result.rows[o.row]));
        result.rows = std::move(sorted);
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
        Query update(tr.database(), tr, QStringLiteral("UPDATE BILLING SET %1 = :VALUE WHERE ID = :ID").arg(field));
        update.SetParam(QStringLiteral("VALUE"), value);
        update.SetParam(QStringLiteral("ID"), id);
        update.ExecQuery();
        return int(update.RowsAffected());
    });
}

int NonBilledList::SetFlag(const QList<qint64>& ids, const QString& field, bool on)
{
    if (!isFlag(field))
        throw std::invalid_argument(field.toStdString() + " is no flag of an entry");
    return inWriteTransaction(m_data, [&](Transaction& tr) {
        Query update(tr.database(), tr, QStringLiteral("UPDATE BILLING SET %1 = :VALUE WHERE ID = :ID").arg(field));
        int count = 0;
        for (qint64 id : ids) {
            update.SetParam(QStringLiteral("VALUE"), on ? 1 : 0);
            update.SetParam(QStringLiteral("ID"), id);
            update.ExecQuery();
            count += int(update.RowsAffected());
        }
        return count;
    });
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
