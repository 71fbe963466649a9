/*
 * Turns the unbilled entries of the ticked accounts into numbered bills, prints them and keeps
 * them only if the user agrees. Load fills the account list; Create then does everything inside
 * one write transaction: it locks the counters, writes every document, outputs them and asks for
 * confirmation. CreateAccountBill splits the entries of one account into documents and records
 * each in m_written, which drives the output step. Failures and cancels inside the transaction are
 * thrown as exceptions to one handler in Create, which rolls back. The summary list and the
 * e-mails come after the transaction has ended.
 */
#include "desktop/billing/BillRun.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/MasterData.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QLocale>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// Sets the hourglass for its lifetime.
class BusyCursor {
public:
    // Only a reference to the function is kept, so the function must outlive this object; Create
    // passes the one inside its ports parameter, which does.
    explicit BusyCursor(const std::function<void(bool)>& set) : m_set(set)
    {
        if (m_set)
            m_set(true);
    }
    ~BusyCursor()
    {
        // Running this in the destructor switches the hourglass off on every way out of the block,
        // exceptions included.
        if (m_set)
            m_set(false);
    }

private:
    const std::function<void(bool)>& m_set;
};

} // namespace

BillRun::BillRun(TfbData& data) : billDate(QDate::currentDate()), m_data(data) {}

QList<AttachmentGroup> ReadAttachmentGroups()
{
    // COALESCE makes a group whose BLOCKED is NULL count as unblocked.
    return CoreReads().First(QStringLiteral("SELECT SUBID, DETAILS FROM EMLATTACHMENT WHERE MAINID = -1 AND "
                                        "COALESCE(BLOCKED, 0) = 0 ORDER BY DETAILS"),
                         {}, [](Query& q) {
                             QList<AttachmentGroup> groups;
                             for (; !q.Eof(); q.Next())
                                 groups.append({q.Fields(0).AsInt64(), q.Fields(1).AsString()});
                             return groups;
                         });
}

void BillRun::Load()
{
    // Emptied before the read, so that a failing query leaves no outdated rows behind that could
    // still be ticked and billed.
    accounts.clear();
    // BILLVALUE adds up only billable entries of bill type 1 outside contract time, yet the WHERE
    // clause picks accounts by any unbilled entry. An account with nothing but other entries is
    // therefore listed with value 0. The optional condition ends in a blank because GROUP BY
    // follows it directly.
    const QString sql =
        QStringLiteral("SELECT B.ACCOUNTNR, C.NAME, SUM(CASE WHEN B.BILLABLE = 1 AND B.BILLTYPE = 1 AND "
                       "COALESCE(B.CONTRACTTIME, 0) = 0 THEN B.RATE * B.QTY ELSE 0 END) AS BILLVALUE "
                       "FROM BILLING B JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR WHERE B.BILLED <> 1 %1"
                       "GROUP BY B.ACCOUNTNR, C.NAME ORDER BY B.ACCOUNTNR")
            .arg(readyToBillOnly ? QStringLiteral("AND B.READYTOBILL = 1 ") : QString());
    accounts = CoreReads().First(sql, {}, [](Query& q) {
        QList<BillAccount> rows;
        for (; !q.Eof(); q.Next()) {
            BillAccount row;
            row.account = q.Fields(0).AsString();
            row.name = q.Fields(1).AsString();
            row.value = q.Fields(2).AsDouble();
            rows.append(row);
        }
        return rows;
    });
}

QList<BillRun::Entry> BillRun::unbilledEntries(DocumentWriter& writer, const QString& account) const
{
    // The two forms of the query need different keys, because Prepared returns the statement first
    // stored under a key and ignores the text of later calls.
    Query& q = writer.Prepared(readyToBillOnly ? QStringLiteral("run.readyentries") : QStringLiteral("run.entries"),
                               QStringLiteral("SELECT ID, BILLED, BILLSEP, RATEID, PROJECTID, PROJECTSTAGE, RATETYPE, BILLTYPE, "
                                              "QTY, RATE FROM BILLING WHERE ACCOUNTNR = :ACCOUNT "
                                              "AND BILLED <> 1 %1ORDER BY BILLSEP, BILLTYPE, RATEID")
                                   .arg(readyToBillOnly ? QStringLiteral("AND READYTOBILL = 1 ") : QString()));
    q.SetParam(QStringLiteral("ACCOUNT"), account);
    QList<Entry> entries;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        // Column 4 is PROJECTID, the first of the six consecutive columns that ReadEntryActuals
        // expects; a column added before it must move this index.
        const EntryActuals actuals = ReadEntryActuals(q, 4);
        entries.append({q.Fields(0).AsInt64(), q.Fields(2).AsInteger() == 1, actuals.billType, q.Fields(3).AsString(), actuals});
    }
    // The cursor is closed because the same statement runs again for the next account. The entries
    // are already copied to the list, so marking them billed later cannot disturb the reading.
    q.Close();
    return entries;
}

void BillRun::documentWritten(const QString& number, const BillAccount& account)
{
    // m_first is set once per run and m_last by every document, which gives PrintSummaryList its
    // number range.
    m_last = number;
    if (m_first.isEmpty())
        m_first = number;
    // Holds a pointer into the accounts list, so that list must not be changed or emptied until
    // the documents have been output.
    m_written.append({number, &account});
}

bool BillRun::CreateAccountBill(const BillAccount& account, DocumentWriter& writer)
{
    try {
        const QList<Entry> entries = unbilledEntries(writer, account.account);
        // Leaves before a number is drawn, so an account without entries uses up none. It counts
        // as success; Create notices when the whole run wrote nothing.
        if (entries.isEmpty())
            return true;
        // The entry that opened the current document: a document ends where the separate-bill flag
        // changes, or, among separately billed entries, where both activity and bill type change.
        Entry opener = entries.first();
        QString number = writer.DrawNumber(NumberingRun::BillRun);
        // Records the finished document under its old number before drawing the next one, and
        // makes the given entry the new opener. The last document has no following entry to close
        // it, hence the separate documentWritten after the loop.
        auto finishDocument = [&](const Entry& next) {
            documentWritten(number, account);
            number = writer.DrawNumber(NumberingRun::BillRun);
            opener = next;
        };
        for (const Entry& entry : entries) {
            if (entry.billSep != opener.billSep)
                finishDocument(entry);
            // Cannot close a second document for the same entry: if the flag check above has
            // fired, the opener is this entry and nothing differs. Example with separately billed
            // entries as bill type/activity: 1/A, 1/B, 2/B, 2/C. 1/B differs from 1/A only in
            // activity and stays; 2/B differs in both and opens a new document; 2/C differs from
            // 2/B only in activity and stays. The result is two documents.
            if (entry.billSep && entry.rateId.trimmed() != opener.rateId.trimmed() && entry.billType != opener.billType)
                finishDocument(entry);
            writer.InsertDocumentRow({entry.id, number, billDate, kDocInvoice, account.discount, account.info});
            writer.MarkEntryBilled(entry.id);
            writer.AddProjectActuals(entry.actuals, +1);
        }
        documentWritten(number, account);
        return true;
    } catch (const std::exception& e) {
        // The account is named here, where it is known. The false result makes Create throw, and
        // the rollback happens there, not here.
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Failed to create billing for Account Nr. ") + account.account + kTwoLines + FailureText(e),
                               maker::cbOK, maker::tiError, 0);
        return false;
    }
}

bool BillRun::Create(OutputPorts output, const BillRunPorts& ports)
{
    // Results of the previous run are dropped first, so even a run declined at the first question
    // reports no numbers.
    m_first.clear();
    m_last.clear();
    m_printedInstead = {};
    m_written.clear();
    if (accounts.isEmpty())
        return false;
    if (!AskYes(QString(), QStringLiteral("This will create the selected bills dated ")
                               + QLocale().toString(billDate, QLocale::ShortFormat) + kTwoLines
                               + QStringLiteral("Do you wish to continue")))
        return false;

    bool committed = false;
    {
        // Declared before the transaction and so destroyed after it: the hourglass stays on until
        // the transaction object is gone, and is off before the summary list and the e-mails.
        BusyCursor busy(ports.setBusy);
        Transaction TransBilling(m_data.zynDB, platform::firebird::TransactionKind::Write);
        TransBilling.StartWithLockTimeout(kBillingLockTimeout);
        try {
            // The writer and its prepared statements live inside the try block, so an exception
            // destroys them before the handler rolls the transaction back.
            DocumentWriter writer(TransBilling);
            DocumentOutput documents(writer, output, destination);
            documents.Start(kBillLayout);
            // Has to come before the first DrawNumber, so that no other workstation can draw from
            // the same counters during this run.
            writer.ClaimCounters();
            QList<const BillAccount*> ticked;
            for (const BillAccount& row : accounts)
                if (row.bill)
                    ticked.append(&row);
            // A cancel is thrown instead of returned, so it takes the same path to the rollback as
            // any failure.
            const auto goOn = [&ports](int done, int total, const QString& label) {
                if (ports.progress && !ports.progress(done, total, label))
                    throw maker::EZYNError(QStringLiteral("Billing cancelled by the user"));
            };
            for (int i = 0; i < ticked.size(); ++i) {
                goOn(i, ticked.size(),
                     QStringLiteral("Creating the bills of account %1 (%2 of %3)").arg(ticked[i]->account).arg(i + 1).arg(ticked.size()));
                if (!CreateAccountBill(*ticked[i], writer))
                    throw maker::EZYNError(QStringLiteral("Failed to Create Billing Document"));
            }
            // The list was loaded earlier: another workstation may have billed its entries since.
            if (m_written.isEmpty())
                throw maker::EZYNError(ticked.isEmpty()
                                           ? QStringLiteral("No bills were created: no account is ticked to bill.")
                                           : QStringLiteral("No bills were created: the selected accounts have no unbilled "
                                                            "entries left. They may have been billed on another workstation; "
                                                            "load the customer bills again."));
            // The documents go out once every one is written, and only when none of their files
            // belongs to another document: a refusal leaves nothing written.
            QStringList numbers;
            for (const WrittenDocument& d : m_written)
                numbers << d.number;
            documents.ClaimFiles(numbers);
            for (int i = 0; i < m_written.size(); ++i) {
                const WrittenDocument& d = m_written[i];
                goOn(i, m_written.size(), QStringLiteral("Printing %1 (%2 of %3)").arg(d.number).arg(i + 1).arg(m_written.size()));
                documents.Document(d.number, d.account->account, kRecTypeBill, d.account->attachmentGroup.value_or(0));
            }
            // This last call can still cancel, since nothing has been committed yet.
            goOn(m_written.size(), m_written.size(), QString());
            documents.Finish();
            m_printedInstead = documents.PrintedForWantOfAddress();
            // The question is asked with the transaction open, so the counters stay locked for
            // other workstations until the user answers.
            if (!AskYes(QString(), QStringLiteral("Bills have been created, are you happy to confirm bill creation")))
                throw maker::EZYNError(QStringLiteral("Billing aborted by user"));
            TransBilling.Commit();
            documents.Committed();
            committed = true;
        } catch (const std::exception& e) {
            maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), QStringLiteral("Operation Aborted") + kTwoLines + FailureText(e),
                                   maker::cbOK, maker::tiError, 0);
            // An error may arrive when the transaction is no longer active, and then there is
            // nothing to roll back.
            if (TransBilling.InTransaction())
                TransBilling.Rollback();
            // The documents counted here were rolled back, so they must not be reported as
            // printed.
            m_printedInstead = {};
        }
    }
    // Billed accounts must be loaded again; after a run that left nothing, the list stays as the user
    // typed it (ticks, discounts, narratives, attachment groups) for the next try.
    if (committed)
        accounts.clear();
    output.pdf.Options().showDialog = true;

    if (committed) {
        TellPrintedForWantOfAddress(m_printedInstead);
        // The bills are already committed at this point. A failing summary list only shows a
        // message, and Create still returns true.
        try {
            PrintSummaryList(output);
        } catch (const std::exception& e) {
            maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
        }
    }
    OfferQueuedEmails(saveEmlLocal, ports.mail);
    return committed;
}

void BillRun::PrintSummaryList(OutputPorts output)
{
    platform::report::Report& report = output.report;
    report.Clear();
    QString file = QStringLiteral("SummaryList.fr3");
    QString title = QStringLiteral("Summary List");
    GetReportFile(QStringLiteral("Summary List"), file, title);
    report.LoadFromFile(file);
    report.SetName(title);
    SetReportFullName(&report, file);
    platform::report::MemoryTable summary;
    Transaction read(m_data.zynDB, platform::firebird::TransactionKind::Read);
    // Uses its own read transaction, so it finds the documents only after the run has committed.
    // Entries with a bill type other than 1 or 2 are left out, while the LEFT JOIN keeps entries
    // whose customer record is missing.
    QueryToMemoryTable(m_data.zynDB, read,
                       QStringLiteral("SELECT D.BILLNO, D.BILLDATE, B.ACCOUNTNR, C.NAME, B.WORKDATE, B.EMPID, B.RATETYPE, "
                                      "B.BILLTYPE, B.RATEID, B.BRFDESCR, B.QTY, B.RATE, B.BILLNO AS TSBILLNO "
                                      "FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                                      "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                                      "WHERE D.BILLNO BETWEEN :BILLSTART AND :BILLEND AND B.BILLTYPE IN (1, 2) "
                                      "ORDER BY D.BILLNO, B.WORKDATE, B.EMPID, B.RATETYPE, B.BILLTYPE"),
                       {{QStringLiteral("BILLSTART"), m_first}, {QStringLiteral("BILLEND"), m_last}}, summary);
    report.RegisterDataset(QStringLiteral("dbSummary"), &summary);
    try {
        report.Prepare();
    } catch (...) {
        // The table is a local variable, so the report must let go of it before the exception
        // leaves this method.
        report.UnregisterDataset(QStringLiteral("dbSummary"));
        throw;
    }
    report.UnregisterDataset(QStringLiteral("dbSummary"));
    output.ui.ShowPreview(report);
}

} // namespace desktop
