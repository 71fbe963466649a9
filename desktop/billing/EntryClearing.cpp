/*
 * Reads unbilled time and expense rows into ClearEntry values and sets BILLED to 1 on rows that
 * should leave that list. LoadActivityAndExpenses supplies the ids; the caller picks from them and
 * hands them to ClearEntries. ClearAdmin needs no list, as its UPDATE finds the rows by date range
 * itself. Both writes go through inWriteTransaction, so a call changes all its rows or none.
 * Nothing is remembered between calls, so a list loaded earlier has to be read again after a
 * clearing.
 */
#include "desktop/billing/EntryClearing.h"
#include "desktop/billing/BillingDocuments.h"

#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// The left joins keep an entry whose customer or employee has no matching row; its name is then
// null. Both dates are included, and the closing B.ID gives entries of one employee and day a
// fixed order.
const QString kLoadSQL = QStringLiteral(
    "SELECT B.ID, B.BILLNO, B.REFERENCE, B.ACCOUNTNR, C.NAME, B.EXTREF, B.EMPID, U.FULLNAME, B.WORKDATE, B.BILLTYPE, "
    "B.RATETYPE, B.TIMESTART, B.TIMEEND, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.BRFDESCR "
    "FROM BILLING B LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
    "WHERE B.WORKDATE BETWEEN :DATEFROM AND :DATETO AND B.BILLED = 0 AND B.RATETYPE IN (1, 2) "
    "ORDER BY B.EMPID, B.WORKDATE, B.ID");

// A null column stays null, so a missing time is not mistaken for midnight.
Nullable<QTime> timeOf(const Query& q, const QString& column)
{
    const auto field = q.FieldByName(column);
    return field.IsNull() ? Nullable<QTime>() : Nullable<QTime>(field.AsTime());
}

ClearEntry readEntry(const Query& q)
{
    // Text is trimmed here, so codes and names carry no padding blanks into the list.
    auto text = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsString().trimmed(); };
    auto number = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsDouble(); };
    ClearEntry e;
    e.id = q.FieldByName(QStringLiteral("ID")).AsInt64();
    e.billNo = text("BILLNO");
    e.reference = text("REFERENCE");
    e.account = text("ACCOUNTNR");
    e.accountName = text("NAME");
    e.externalRef = text("EXTREF");
    e.empId = text("EMPID");
    e.empName = text("FULLNAME");
    e.workDate = q.FieldByName(QStringLiteral("WORKDATE")).AsDate();
    e.billType = int(q.FieldByName(QStringLiteral("BILLTYPE")).AsInt64());
    e.rateType = int(q.FieldByName(QStringLiteral("RATETYPE")).AsInt64());
    e.timeStart = timeOf(q, QStringLiteral("TIMESTART"));
    e.timeEnd = timeOf(q, QStringLiteral("TIMEEND"));
    e.hours = number("HOURS");
    e.hoursNoCharge = number("HOURSNOCHARGE");
    e.qty = number("QTY");
    e.rate = number("RATE");
    e.brief = text("BRFDESCR");
    return e;
}

// Runs the work in one write transaction, committed when it returns, rolled back when it throws.
template <typename Work>
int inWriteTransaction(TfbData& data, Work&& work)
{
    // The lock timeout has to be given at the start, before the work touches a row, and the work's
    // return value becomes the count given to the caller.
    Transaction tr(data.zynDB, TransactionKind::Write);
    tr.StartWithLockTimeout(kBillingLockTimeout);
    return platform::firebird::InTransaction(tr, [&] { return work(tr); });
}

} // namespace

QString ClearBillTypeText(int billType)
{
    switch (billType) {
    case 1:
        return QStringLiteral("Billable");
    case 2:
        return QStringLiteral("Do Not Charge");
    case 3:
        return QStringLiteral("Do Not Bill");
    default:
        // An unlisted type gives an empty text instead of an error.
        return {};
    }
}

EntryClearing::EntryClearing(TfbData& data) : m_data(data) {}

QList<ClearEntry> EntryClearing::LoadActivityAndExpenses(const QDate& from, const QDate& to)
{
    return CoreReads().First(kLoadSQL, {{QStringLiteral("DATEFROM"), from}, {QStringLiteral("DATETO"), to}}, [](Query& q) {
        QList<ClearEntry> entries;
        for (; !q.Eof(); q.Next())
            entries.append(readEntry(q));
        return entries;
    });
}

int EntryClearing::ClearEntries(const QList<qint64>& ids)
{
    return inWriteTransaction(m_data, [&ids](Transaction& tr) {
        // One statement serves the whole list, with only the id changing per run. The count adds
        // up what each run matched, so an id without a row adds 0.
        Query update(tr.database(), tr, QStringLiteral("UPDATE BILLING SET BILLED = 1 WHERE ID = :ID"));
        int count = 0;
        for (qint64 id : ids) {
            update.SetParam(QStringLiteral("ID"), id);
            update.ExecQuery();
            count += int(update.RowsAffected());
        }
        return count;
    });
}

int EntryClearing::ClearAdmin(const QDate& from, const QDate& to)
{
    return inWriteTransaction(m_data, [&](Transaction& tr) {
        // COALESCE and TRIM make a null account and a blank one both count as no customer. Rate
        // type 3 keeps this apart from the entries of types 1 and 2 that LoadActivityAndExpenses
        // lists.
        Query update(tr.database(), tr,
                     QStringLiteral("UPDATE BILLING SET BILLED = 1 WHERE BILLED <> 1 AND COALESCE(TRIM(ACCOUNTNR), '') = '' "
                                    "AND RATETYPE = 3 AND WORKDATE BETWEEN :DATEFROM AND :DATETO"));
        update.SetParam(QStringLiteral("DATEFROM"), from);
        update.SetParam(QStringLiteral("DATETO"), to);
        update.ExecQuery();
        return int(update.RowsAffected());
    });
}

} // namespace desktop
