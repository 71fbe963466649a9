#include "desktop/billing/NonBilledList.h"
#include "desktop/billing/BillingDocuments.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"

#include <stdexcept>
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

QString listSql(bool withNotes, const QString& where)
{
    return QStringLiteral(
               "SELECT B.ID, B.BILLNO, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.WORKDATE, B.REFERENCE, B.TIMESTART, B.TIMEEND, "
               "B.MINCHARGE, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, B.RATETYPE, "
               "B.READYTOBILL, B.OTRATE, B.BILLSEP, B.BILLTYPE, B.RATEID, C.NAME, B.QTY * B.RATE AS LINETOTAL, "
               "CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' "
               "WHEN 4 THEN 'Correction' END AS BILLTYPEDESCR, "
               "CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END AS RATETYPEDESCR, "
               "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN X.EXPDESCRIPTION WHEN 3 THEN AD.DESCRIPTION "
               "END AS RATEDESCR, U.FULLNAME AS EMPNAME, P.PROJECTTITLE, S.STAGETITLE, "
               "CASE WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE%1 "
               "FROM BILLING B LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
               "LEFT JOIN ACTIVITY A ON B.RATETYPE = 1 AND A.ACTIVITYCODE = B.RATEID "
               "LEFT JOIN EXPENSECODE X ON B.RATETYPE = 2 AND X.EXPCODE = B.RATEID "
               "LEFT JOIN ADMINCODE AD ON B.RATETYPE = 3 AND AD.ADMINCODE = B.RATEID "
               "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
               "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE%2 "
               "WHERE B.BILLED <> 1%3 "
               "ORDER BY B.WORKDATE, B.EMPID, CASE B.RATETYPE WHEN 1 THEN 0 WHEN 3 THEN 1 ELSE 2 END, B.BILLTYPE, B.ID")
        .arg(withNotes ? QStringLiteral(", N.NOTES") : QString(),
             withNotes ? QStringLiteral(" LEFT JOIN BILLINGNOTES N ON N.ID = B.ID") : QString(), where);
}

// Runs a select in a read transaction and keeps its rows; with weekNumbers each row also gets WEEKNO.
EntryRows readRows(TfbData& data, const QString& sql, const QVariantMap& params, bool weekNumbers)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    return platform::firebird::InTransaction(tr, [&] {
        Query q(data.zynDB, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        EntryRows result;
        result.fields = q.FieldNames();
        const int workDate = result.fields.indexOf(QStringLiteral("WORKDATE"));
        if (weekNumbers)
            result.fields << QStringLiteral("WEEKNO");
        for (; !q.Eof(); q.Next()) {
            QVariantList row(q.Row().begin(), q.Row().end());
            if (weekNumbers) {
                const QDate date = row.value(workDate).toDate();
                row << (date.isValid() ? QVariant(ReportWeekOfTheYear(date)) : QVariant());
            }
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

EntryRows NonBilledList::LoadNonBilled() { return readRows(m_data, listSql(true, QString()), {}, true); }

EntryRows NonBilledList::LoadClient(const QString& account)
{
    return readRows(m_data, listSql(false, QStringLiteral(" AND B.ACCOUNTNR = :ACCOUNT")),
                    {{QStringLiteral("ACCOUNT"), account}}, true);
}

EntryRows NonBilledList::LoadClientNotes(const QString& account)
{
    return readRows(m_data,
                    QStringLiteral("SELECT N.ID, N.NOTES, N.WORKTXT FROM BILLINGNOTES N JOIN BILLING B ON B.ID = N.ID "
                                   "WHERE B.ACCOUNTNR = :ACCOUNT AND B.BILLED <> 1 ORDER BY N.ID"),
                    {{QStringLiteral("ACCOUNT"), account}}, false);
}

EntryRows NonBilledList::LoadCustomer(const QString& account)
{
    return readRows(m_data, QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"),
                    {{QStringLiteral("ACCOUNT"), account}}, false);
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
