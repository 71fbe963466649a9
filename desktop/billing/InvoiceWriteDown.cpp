/*
 * Bills a customer's ready entries at a total that may differ from their recorded value, spreading
 * the difference over groups of one employee and one rate. The calls build on each other:
 * LoadEntries fills the list, EnterAmounts sums the ready part, the amount setters fix the new
 * total, BuildRateGroups derives new hours or rates, and Finish writes and outputs the bill.
 * Finish reads the entries again in its own transaction and matches them to the groups, so a rate
 * changed in between stops the run. Until the user confirms the finished output, nothing is
 * committed.
 */
#include "desktop/billing/InvoiceWriteDown.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/Rating.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace desktop {

using maker::RoundStepwise;
using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// The CASE on the rate type picks the description, because one code could exist in more than one
// of the three code tables. ACTUALVALUE is 0 unless the bill type is 1, so other entries add
// nothing to the selected sum. Within a day and employee, rate type 3 sorts between 1 and 2. The
// column order is fixed, since readEntry reads by position.
const QString kEntriesSQL = QStringLiteral(
    "SELECT B.ID, B.READYTOBILL, B.BILLNO, B.WORKDATE, B.EMPID, U.FULLNAME, B.RATETYPE, B.RATEID, "
    "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION WHEN 3 THEN M.DESCRIPTION END AS RATEDESCR, "
    "B.BILLTYPE, B.BRFDESCR, B.QTY, B.RATE, CASE WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE "
    "FROM BILLING B LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
    "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
    "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
    "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID "
    "WHERE B.ACCOUNTNR = :ACCOUNT AND B.WORKDATE <= :UPTO AND B.BILLED <> 1 "
    "ORDER BY B.WORKDATE, B.EMPID, CASE B.RATETYPE WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END, B.BILLTYPE, B.ID");

// a / b, or 0 where it cannot be computed.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

bool sameRate(double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); }

// Only these entries are grouped and adjusted. A ready entry of another bill type still joins the
// document, with its values untouched.
bool billedByGroups(const WriteDownEntry& e) { return e.readyToBill && e.billType == 1; }

// The indexes follow the SELECT list of kEntriesSQL; a column added in the middle there shifts all
// those after it here.
WriteDownEntry readEntry(const Query& q)
{
    WriteDownEntry e;
    e.id = q.Fields(0).AsInt64();
    e.readyToBill = q.Fields(1).AsInteger() == 1;
    e.timesheetNr = q.Fields(2).AsString();
    e.workDate = q.Fields(3).AsDate();
    e.empId = q.Fields(4).AsString();
    e.empName = q.Fields(5).AsString();
    e.rateType = q.Fields(6).AsInteger();
    e.rateId = q.Fields(7).AsString();
    e.rateDescr = q.Fields(8).AsString();
    e.billType = q.Fields(9).AsInteger();
    e.brief = q.Fields(10).AsString();
    e.qty = q.Fields(11).AsDouble();
    e.rate = q.Fields(12).AsDouble();
    e.actualValue = q.Fields(13).AsDouble();
    return e;
}

} // namespace

QStringList WriteDownMethodItems()
{
    return {QStringLiteral("Write down / up billable hours"), QStringLiteral("Write down / up billable rate"),
            QStringLiteral("Leave original billings")};
}

InvoiceWriteDown::InvoiceWriteDown(TfbData& data) : invoiceDate(QDate::currentDate()), m_data(data) {}

// LoadEntries passes no transaction; Finish passes its write transaction, so the rows it adjusts
// are read in the same transaction that updates them.
QList<WriteDownEntry> InvoiceWriteDown::readEntries(Transaction* within) const
{
    return CoreReads(within).First(kEntriesSQL, {{QStringLiteral("ACCOUNT"), account.trimmed()}, {QStringLiteral("UPTO"), upTo}},
                                   [](Query& q) {
                                       QList<WriteDownEntry> rows;
                                       for (; !q.Eof(); q.Next())
                                           rows.append(readEntry(q));
                                       return rows;
                                   });
}

// Replaces the whole list, so row indexes taken before the call no longer hold.
bool InvoiceWriteDown::LoadEntries()
{
    entries = readEntries(nullptr);
    return !entries.isEmpty();
}

// The rows are indexes into entries and must come from the current list. All flags are written in
// one transaction, and the list in memory follows only after the commit, so a failed write leaves
// it unchanged.
void InvoiceWriteDown::SetReadyToBill(const QList<int>& rows, bool ready)
{
    Transaction tr(m_data.zynDB, platform::firebird::TransactionKind::Write);
    Query q(m_data.zynDB, tr, QStringLiteral("UPDATE BILLING SET READYTOBILL = :READY WHERE ID = :ID"));
    for (int row : rows) {
        q.SetParam(QStringLiteral("READY"), ready ? 1 : 0);
        q.SetParam(QStringLiteral("ID"), entries.at(row).id);
        q.ExecQuery();
    }
    tr.Commit();
    for (int row : rows)
        entries[row].readyToBill = ready;
}

void InvoiceWriteDown::EnterAmounts(bool backFromFinal)
{
    // The sum is built from scratch, since ready flags may have changed since the last visit.
    m_selected = 0;
    for (const WriteDownEntry& e : entries)
        if (e.readyToBill)
            m_selected += e.actualValue;
    invoiceDate = QDate::currentDate();
    // Coming back keeps the adjustment and moves the total: with -100 entered and the selection
    // grown from 1000 to 1200, the new total becomes 1100.
    if (backFromFinal) {
        SetAdjustment(m_adjustment);
        return;
    }
    SetAdjustment(0);
    // On a first visit the fixed fee sets both amounts: 1000 selected and a fee of 800 give an
    // adjustment of -200.
    SetNewTotal(GetCustomerFixedFee(account.trimmed()));
}

// This and SetNewTotal are two ways into the same pair; each derives the other value, so the new
// total stays the selected sum plus the adjustment. With 1000 selected, -150 gives 850.
void InvoiceWriteDown::SetAdjustment(double adjustment)
{
    m_adjustment = Cents(adjustment);
    m_newTotal = Cents(m_selected + m_adjustment);
}

void InvoiceWriteDown::SetNewTotal(double total)
{
    m_newTotal = Cents(total);
    m_adjustment = Cents(m_newTotal - m_selected);
}

bool InvoiceWriteDown::AcceptAmounts() const
{
    // Only a total of exactly zero is refused; a negative one passes.
    if (m_newTotal != 0)
        return true;
    maker::ShowTaskMessage(QString(), QString(),
                           QStringLiteral("There is nothing to invoice, please do not use this as a way to clear billings"),
                           maker::cbOK, maker::tiInformation, 0);
    return false;
}

// Each group gets the part of the new total that its old value had in the selected sum. Take 1000
// selected, 800 new, and a group of 10 hours at 60: it held 60 percent, so its share is 480.
// Writing down hours gives 8 hours at 60, writing down the rate gives 10 hours at 48. Leaving the
// billings keeps 10 at 60. Run it again after any change to the entries, amounts or method, as the
// groups do not follow by themselves.
void InvoiceWriteDown::BuildRateGroups()
{
    groups.clear();
    for (const WriteDownEntry& e : entries) {
        if (!billedByGroups(e))
            continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const RateGroup& g) {
            return g.empId == e.empId.trimmed() && sameRate(g.oldRate, e.rate);
        });
        if (it == groups.end()) {
            groups.append({e.empId.trimmed(), 0, 0, e.rate});
            // Appending may move the list's storage, so the iterator is taken afresh.
            it = std::prev(groups.end());
        }
        it->hours += e.qty;
        it->oldTotal = it->hours * it->oldRate;
    }
    // A stable sort keeps one employee's groups in the order in which their rates first appeared.
    std::stable_sort(groups.begin(), groups.end(), [](const RateGroup& a, const RateGroup& b) { return a.empId < b.empId; });
    QStringList keptWhole;
    for (RateGroup& g : groups) {
        const double S = m_selected, N = m_newTotal, H = g.hours, R = g.oldRate;
        // With nothing selected the ratio gives 0 instead of dividing by zero, and each share is
        // then 0.
        g.ratePercent = RoundStepwise(ratio(H * R, S) * 100, 4, 3);
        g.hourPercent = 0;
        g.newRate = R;
        g.newHours = H;
        const double share = N / 100 * g.ratePercent;
        // Hours can add up to zero when entries cancel out, such as 5 and -5. At 100 percent,
        // adjustEntry leaves each quantity as it was.
        if (method == wdHours && H == 0) {
            // Nothing to spread the share over: the group stays as it is.
            g.hourPercent = 100;
            keptWhole << QStringLiteral("%1 at %2").arg(g.empId, QLocale().toString(R, 'f', 2));
        } else if (method == wdHours) {
            // The share is first turned into a rate over the old hours, then into hours at the old
            // rate: 480 / 10 = 48, and 48 * 10 / 60 = 8 hours, which is 80 percent. adjustEntry
            // applies that percentage to each entry.
            const double r = RoundStepwise(share / H, 4, 2);
            g.newHours = RoundStepwise(ratio(r * H, R), 4, 2);
            g.hourPercent = RoundStepwise(ratio(g.newHours, H) * 100, 4, 3);
        } else if (method == wdRate) {
            g.newRate = RoundStepwise(ratio(share, H), 4, 2);
        }
        g.newTotal = RoundStepwise(g.newRate * g.newHours, 4, 2);
    }
    if (!keptWhole.isEmpty())
        maker::ShowTaskMessage(QString(), QStringLiteral("No hours to write down"),
                               QStringLiteral("These rate groups have no hours, so their hours cannot be written down; "
                                              "their entries keep their values:")
                                   + kTwoLines + keptWhole.join(QStringLiteral("\r")),
                               maker::cbOK, maker::tiInformation, 0);
}

// A total typed by hand changes the rate and leaves the hours: 450 over 10 hours gives 45. Without
// hours the rate stays. The rate is not rounded here; adjustEntry does that.
void InvoiceWriteDown::SetGroupNewTotal(int group, double total)
{
    RateGroup& g = groups[group];
    g.newTotal = total;
    if (g.hours != 0)
        g.newRate = total / g.hours;
}

// Uses the same test as the grouping, so an unchanged entry finds its own group. The pointer leads
// into groups and holds only until that list changes; null means no group has this employee and
// rate.
const RateGroup* InvoiceWriteDown::FindRateGroup(const QString& empId, double rate) const
{
    for (const RateGroup& g : groups)
        if (g.empId == empId.trimmed() && sameRate(g.oldRate, rate))
            return &g;
    return nullptr;
}

// Stores the new rate and the write-offs; the entry's own quantity is not changed. Reductions are
// negative. For 5 hours at 60 in a group cut to 80 percent, q is 4, the quantity write-off -1 and
// the value write-off -60. In a group whose rate drops to 48 instead, the quantity write-off is 0
// and the value write-off 5 * 48 - 5 * 60 = -60. A missing group throws, which undoes the whole
// run.
void InvoiceWriteDown::adjustEntry(DocumentWriter& writer, const WriteDownEntry& e)
{
    const RateGroup* group = FindRateGroup(e.empId, e.rate);
    if (!group)
        throw maker::EZYNError(QStringLiteral("The entries of %1 at the rate %2 have changed since the rate groups were worked "
                                              "out. Please go back a page and try again.")
                                   .arg(e.empId.trimmed(), QLocale().toString(e.rate, 'f', 2)));
    const double o = e.rate;
    const double n = Cents(group->newRate);
    const double h = Cents(group->hourPercent);
    const double q = RoundStepwise(e.qty / 100 * h, 4, 2);
    double qtyWriteOff = 0;
    double rateWriteOff = 0;
    if (method == wdHours) {
        qtyWriteOff = Cents(q - e.qty);
        rateWriteOff = RoundStepwise(n * q - n * e.qty, 4, 2);
    } else if (method == wdRate) {
        rateWriteOff = RoundStepwise(n * e.qty - o * e.qty, 4, 2);
    }
    // Worked out on the value after the write-down, so it follows the reduced bill; entries that
    // are not activities get 0.
    const double terms = e.rateType == kRateActivity ? CalcTermsPayment(e.rateId, account.trimmed(), n * (e.qty + qtyWriteOff)) : 0;
    Query& update = writer.Prepared(QStringLiteral("wd.adjust"),
                                    QStringLiteral("UPDATE BILLING SET RATE = :RATE, QTYWOFF = :QTYWOFF, RATEWOFF = :RATEWOFF, "
                                                   "TERMSPAYMENT = :TERMS WHERE ID = :ID"));
    update.SetParam(QStringLiteral("RATE"), n);
    update.SetParam(QStringLiteral("QTYWOFF"), qtyWriteOff);
    update.SetParam(QStringLiteral("RATEWOFF"), rateWriteOff);
    update.SetParam(QStringLiteral("TERMS"), terms);
    update.SetParam(QStringLiteral("ID"), e.id);
    update.ExecQuery();
}

QString InvoiceWriteDown::billEntries(DocumentWriter& writer)
{
    // Every ready entry of the account, whatever its date: one flagged elsewhere joins the document
    // as it stands.
    Query& ready = writer.Prepared(QStringLiteral("wd.ready"),
                                   QStringLiteral("SELECT ID FROM BILLING WHERE ACCOUNTNR = :ACCOUNT AND READYTOBILL = 1 AND "
                                                  "BILLED <> 1 ORDER BY BILLTYPE, RATEID, ID"));
    ready.SetParam(QStringLiteral("ACCOUNT"), account.trimmed());
    // All ids are collected and the cursor closed first, because marking entries billed below
    // changes the very column this SELECT filters on.
    QList<qint64> ids;
    for (ready.ExecQuery(); !ready.Eof(); ready.Next())
        ids << ready.Fields(0).AsInt64();
    ready.Close();
    if (ids.isEmpty())
        throw maker::EZYNError(QStringLiteral("No billing records to generate"));

    // Drawn only once there is something to bill, and used for every row.
    const QString number = writer.DrawNumber(NumberingRun::WriteDown);
    for (qint64 id : ids) {
        DocumentRow row{id, number, invoiceDate, kDocInvoice, 0, QString()};
        row.invoiceType = 2;
        row.adjustTotal = m_adjustment;
        // Each row carries the amounts of the whole document, so adding them up over the rows
        // would count them repeatedly.
        row.billTotal = m_selected;
        row.newTotal = m_newTotal;
        row.freeText = freeText;
        writer.InsertDocumentRow(row);
        writer.MarkEntryBilled(id);
        writer.UpdateProjectActuals(id, +1);
    }
    return number;
}

// The report variables must be set before Document produces the bill. This runs before the commit,
// so the user can judge the result before confirming.
void InvoiceWriteDown::output(DocumentOutput& documents, OutputPorts& ports, const QString& number)
{
    SetReportVarFloat(&ports.report, QStringLiteral("BILLVALUE"), m_selected);
    SetReportVarFloat(&ports.report, QStringLiteral("BILLADJUST"), m_adjustment);
    SetReportVarFloat(&ports.report, QStringLiteral("BILLNEW"), m_newTotal);
    ports.report.SetVariable(QStringLiteral("SUMMARY"), summary ? QStringLiteral("True") : QStringLiteral("False"));
    documents.ClaimFiles({number});
    documents.Document(number, account.trimmed(), kRecTypeBill, attachmentGroup.value_or(0));
    documents.Finish();
}

bool InvoiceWriteDown::Finish(OutputPorts ports, const MailContext& mail)
{
    // Both are reset first, so a bill number from an earlier run cannot remain. The method returns
    // false for a declined question as well as for a failed run; m_started tells them apart.
    m_billNo.clear();
    m_started = false;
    if (!AskYes(QString(), QStringLiteral("This will create the selected bill dated ")
                               + QLocale().toString(invoiceDate, QLocale::ShortFormat) + kTwoLines
                               + QStringLiteral("Do you wish to continue")))
        return false;

    m_started = true;
    bool committed = false;
    PrintedInstead printedInstead;
    {
        // The inner block ends this transaction before the list is reloaded and the closing
        // messages appear.
        Transaction TransBilling(m_data.zynDB, platform::firebird::TransactionKind::Write);
        try {
            DocumentWriter writer(TransBilling);
            DocumentOutput documents(writer, ports, destination);
            documents.Start(kFreeTextBillLayout);
            writer.ClaimCounters();
            // The rows are read afresh, so write-offs are computed from current quantities.
            // Adjusting comes before billEntries, whose SELECT takes every ready entry, including
            // those outside the groups.
            for (const WriteDownEntry& e : readEntries(&TransBilling))
                if (billedByGroups(e))
                    adjustEntry(writer, e);
            const QString number = billEntries(writer);
            output(documents, ports, number);
            // The question is asked with the transaction still open. Answering no throws into the
            // same handler as a failure, so the document rows, adjusted rates and billed marks are
            // all rolled back.
            if (!AskYes(QString(), QStringLiteral("Bill has been created, are you happy to confirm bill creation")))
                throw maker::EZYNError(QStringLiteral("Billing aborted by user"));
            TransBilling.Commit();
            // The output is told, and the number published, only once the bill is really stored.
            documents.Committed();
            m_billNo = number;
            committed = true;
            printedInstead = documents.PrintedForWantOfAddress();
        } catch (const std::exception& e) {
            // Rolling back is tried only while a transaction is open, so the handler can go on to
            // show the original error.
            if (TransBilling.InTransaction())
                TransBilling.Rollback();
            maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), QStringLiteral("Operation Aborted") + kTwoLines + FailureText(e),
                                   maker::cbOK, maker::tiError, 0);
        }
    }
    ports.pdf.Options().showDialog = true;
    TellPrintedForWantOfAddress(printedInstead);
    // Reached after success and failure alike: billed entries drop out of the list, while after a
    // rollback it shows the stored values again.
    LoadEntries();
    OfferQueuedEmails(saveEmlLocal, mail);
    return committed;
}

} // namespace desktop
