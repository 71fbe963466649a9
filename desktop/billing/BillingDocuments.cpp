/*
 * Does the database work behind bills and credit notes: drawing numbers, writing document rows,
 * marking entries billed, keeping project totals and queuing e-mails. All of it runs in the
 * transaction handed to DocumentWriter, and nothing here commits or rolls back; that is left to
 * the caller. ClaimCounters should come before the first DrawNumber, because its lock keeps other
 * runs off the counters. The methods share one store of prepared statements, so a run over many
 * entries prepares each statement once.
 */
#include "desktop/billing/BillingDocuments.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include "maker/ZYNCommon.h"

#include <ibase.h>
#include <cmath>

namespace desktop {

using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// docType does double duty in DrawNumber: it selects the counter to draw from and limits the
// search for an already issued number.
struct NumberMessages {
    int docType;
    const char* noNumber;
    const char* issued; // %1: the number
};

NumberMessages messagesOf(NumberingRun run)
{
    switch (run) {
    case NumberingRun::BillRun:
        return {kDocInvoice, "Failed to retrieve next invoice number ", "Invoice No - %1 has already been issued"};
    case NumberingRun::WriteDown:
        return {kDocInvoice, "Failed to retrieve next invoice number", "Invoice Nr - %1 has already been used"};
    // A reversal takes the return below the switch, which also gives the function a result for any
    // value outside the enum.
    case NumberingRun::Reversal:
        break;
    }
    return {kDocCreditNote, "Failed to get next credit note number", "Credit Note number - %1 already exists"};
}

// The columns of the project actuals by bill type; the other types change no total, but their
// project and stage are still written (and so stamped as updated).
QString actualsOf(int billType)
{
    switch (billType) {
    case 1:
        return QStringLiteral("ACTUALHRS = COALESCE(ACTUALHRS, 0) + :HRS, ACTUALVALUE = COALESCE(ACTUALVALUE, 0) + :VAL");
    case 2:
        return QStringLiteral("NOCHARGEHRS = COALESCE(NOCHARGEHRS, 0) + :HRS, NOCHARGEVALUE = COALESCE(NOCHARGEVALUE, 0) + :VAL");
    case 3:
        return QStringLiteral("NOBILLHRS = COALESCE(NOBILLHRS, 0) + :HRS, NOBILLVALUE = COALESCE(NOBILLVALUE, 0) + :VAL");
    default:
        // An assignment that changes nothing but still updates the row. It holds no parameter, and
        // AddProjectActuals looks for the colon to learn whether hours and value must be bound.
        return QStringLiteral("ID = ID");
    }
}

} // namespace

// The second rounding goes through whole cents because a product may fall just short: 1.15 * 100
// gives 114.99999999999999 in floating point, llround makes it 115, and the division returns 1.15.
// Cutting off the decimals instead would lose a cent.
double Cents(double amount) { return std::llround(maker::RoundHalfUp(amount, -2) * 100) / 100.0; }

// True for the errors that mean another transaction holds or has just changed the row.
// ClaimCounters uses it to tell a busy workstation from a real failure.
bool IsLockWait(const FbError& error)
{
    const long code = error.errorCode();
    return code == isc_lock_timeout || code == isc_lock_conflict || code == isc_deadlock || code == isc_update_conflict;
}

CounterBusyError::CounterBusyError()
    : maker::EZYNError(QStringLiteral("Another workstation is billing: the document numbers are in use until its run "
                                      "is confirmed or cancelled. Please try again in a moment."))
{
}

DocumentWriter::DocumentWriter(Transaction& run) : m_run(run) {}

// Defined here, where Query is a complete type, which deleting the stored statements requires.
DocumentWriter::~DocumentWriter() = default;

// The key alone identifies a statement: sql is used on the first call with that key and ignored
// afterwards. A caller whose text varies must vary the key too. The same Query object comes back
// each time, so a result must be read and closed before its key is used again.
Query& DocumentWriter::Prepared(const QString& key, const QString& sql)
{
    auto& slot = m_statements[key];
    if (!slot)
        slot = std::make_unique<Query>(m_run.database(), m_run, sql);
    return *slot;
}

void DocumentWriter::ClaimCounters()
{
    // Starts the transaction only if the caller has not; BillRun arrives with it already started.
    if (!m_run.InTransaction())
        m_run.StartWithLockTimeout(kBillingLockTimeout);
    // Touching the counters locks the settings row until the run ends; a run of another workstation
    // that holds it makes this wait, at most the lock timeout.
    Query claim(m_run.database(), m_run,
                QStringLiteral("UPDATE SYSTEMOPT SET BILLINGNO = BILLINGNO, CREDITNO = CREDITNO"));
    try {
        claim.ExecQuery();
    } catch (const FbError& error) {
        // Only lock conflicts become the friendly message; any other database error passes through
        // unchanged.
        if (IsLockWait(error))
            throw CounterBusyError();
        throw;
    }
}

// Draws the next number inside the run's transaction. An empty number, or one already found on a
// document of the same type, throws, so the run stops before two documents can share a number.
QString DocumentWriter::DrawNumber(NumberingRun run)
{
    const NumberMessages messages = messagesOf(run);
    const QString number = messages.docType == kDocCreditNote ? GetNextCreditNo(m_run) : GetNextBillingNo(m_run);
    if (number.trimmed().isEmpty())
        throw maker::EZYNError(QString::fromLatin1(messages.noNumber));
    if (NumberIssued(number, messages.docType))
        throw maker::EZYNError(QString::fromLatin1(messages.issued).arg(number));
    return number;
}

bool DocumentWriter::NumberIssued(const QString& number, int docType)
{
    // Both number columns are searched, but only within one document type, so an invoice and a
    // credit note may carry the same number. Rows written earlier in this transaction are found as
    // well.
    Query& q = Prepared(QStringLiteral("issued"),
                         QStringLiteral("SELECT FIRST 1 1 FROM BILLINGDOCS WHERE DOCTYPE = :DOCTYPE AND "
                                        "(BILLNO = :NR OR INVOICENR = :NR)"));
    q.SetParam(QStringLiteral("DOCTYPE"), docType);
    q.SetParam(QStringLiteral("NR"), number);
    q.ExecQuery();
    const bool issued = !q.Eof();
    q.Close();
    return issued;
}

// Adds the row for one entry; a document is the set of rows sharing a BILLNO, and its totals and
// free text are repeated on each of them.
void DocumentWriter::InsertDocumentRow(const DocumentRow& row)
{
    Query& q = Prepared(QStringLiteral("row"),
                         QStringLiteral("INSERT INTO BILLINGDOCS (BILLID, BILLDATE, BILLNO, DOCTYPE, BILLDISCOUNT, BILLINFO, "
                                        "INVOICETYPE, ADJUSTTOTAL, BILLTOTAL, NEWTOTAL, FREETEXT, POSTED, NOTTRANSFER) "
                                        "VALUES (:BILLID, :BILLDATE, :BILLNO, :DOCTYPE, :BILLDISCOUNT, :BILLINFO, :INVOICETYPE, "
                                        ":ADJUSTTOTAL, :BILLTOTAL, :NEWTOTAL, :FREETEXT, :CLOSED, :CLOSED)"));
    q.SetParam(QStringLiteral("BILLID"), row.entryId);
    q.SetParam(QStringLiteral("BILLDATE"), row.billDate);
    q.SetParam(QStringLiteral("BILLNO"), row.billNo);
    q.SetParam(QStringLiteral("DOCTYPE"), row.docType);
    q.SetParam(QStringLiteral("BILLDISCOUNT"), row.discount);
    q.SetParam(QStringLiteral("BILLINFO"), row.info);
    q.SetParam(QStringLiteral("INVOICETYPE"), row.invoiceType.toVariant());
    q.SetParam(QStringLiteral("ADJUSTTOTAL"), row.adjustTotal.toVariant());
    q.SetParam(QStringLiteral("BILLTOTAL"), row.billTotal.toVariant());
    q.SetParam(QStringLiteral("NEWTOTAL"), row.newTotal.toVariant());
    q.SetParam(QStringLiteral("FREETEXT"), row.freeText.toVariant());
    // One parameter fills both POSTED and NOTTRANSFER, so the two flags always start out equal.
    q.SetParam(QStringLiteral("CLOSED"), row.closed ? 1 : 0);
    q.ExecQuery();
}

void DocumentWriter::MarkEntryBilled(qint64 entryId)
{
    // This also takes the entry out of the bill run's selection, which reads only rows with BILLED
    // <> 1.
    Query& q = Prepared(QStringLiteral("billed"), QStringLiteral("UPDATE BILLING SET BILLED = 1 WHERE ID = :ID"));
    q.SetParam(QStringLiteral("ID"), entryId);
    q.ExecQuery();
}

// For callers that have only the entry's ID; the bill run has read the values already and calls
// AddProjectActuals directly. An entry that does not exist is passed over without an error.
void DocumentWriter::UpdateProjectActuals(qint64 entryId, int sign)
{
    Query& entry = Prepared(QStringLiteral("entry"),
                             QStringLiteral("SELECT PROJECTID, PROJECTSTAGE, RATETYPE, BILLTYPE, QTY, RATE FROM BILLING WHERE ID = :ID"));
    entry.SetParam(QStringLiteral("ID"), entryId);
    entry.ExecQuery();
    if (entry.Eof()) {
        entry.Close();
        return;
    }
    const EntryActuals actuals = ReadEntryActuals(entry, 0);
    entry.Close();
    AddProjectActuals(actuals, sign);
}

// Adds the entry to the totals of its project and stage with sign +1 and takes it out with -1. For
// bill type 1 with qty 2.5 and rate 80, +1 raises ACTUALHRS by 2.5 and ACTUALVALUE by 200, and -1
// lowers them by the same amounts. Entries without a project or with a rate type other than 1
// change nothing.
void DocumentWriter::AddProjectActuals(const EntryActuals& entry, int sign)
{
    if (entry.projectId <= 0 || entry.rateType != 1)
        return;

    const QString columns = actualsOf(entry.billType);
    const bool totals = columns.contains(u':');
    const auto bind = [&](Query& q) {
        if (!totals)
            return;
        q.SetParam(QStringLiteral("HRS"), sign * entry.qty);
        q.SetParam(QStringLiteral("VAL"), sign * entry.qty * entry.rate);
    };
    // The SQL text depends on the bill type, so the key must as well. Types without totals share
    // one text and therefore one key.
    const QString kind = totals ? QString::number(entry.billType) : QStringLiteral("stamp");
    Query& project = Prepared(QStringLiteral("project") + kind,
                               QStringLiteral("UPDATE PROJECTS SET %1 WHERE ID = :PID").arg(columns));
    bind(project);
    project.SetParam(QStringLiteral("PID"), entry.projectId);
    project.ExecQuery();
    if (project.RowsAffected() == 0 || !entry.stageId)
        return; // no such project: its stage stays as it is; an entry without a stage has none to change
    // The condition on PROJECTID keeps a stage that belongs to another project from being changed.
    Query& stage = Prepared(QStringLiteral("stage") + kind,
                             QStringLiteral("UPDATE PROJECTSTAGE SET %1 WHERE ID = :SID AND PROJECTID = :PID").arg(columns));
    bind(stage);
    stage.SetParam(QStringLiteral("SID"), *entry.stageId);
    stage.SetParam(QStringLiteral("PID"), entry.projectId);
    stage.ExecQuery();
}

// Reads six consecutive columns starting at first, in the order PROJECTID, PROJECTSTAGE, RATETYPE,
// BILLTYPE, QTY, RATE. They are found by position, so a query that feeds this function must keep
// that order.
EntryActuals ReadEntryActuals(const Query& q, int first)
{
    EntryActuals a;
    a.projectId = q.Fields(first).AsInt64();
    // A NULL stage stays unset instead of becoming 0, which is how AddProjectActuals knows to skip
    // the stage update.
    if (!q.Fields(first + 1).IsNull())
        a.stageId = q.Fields(first + 1).AsInt64();
    a.rateType = q.Fields(first + 2).AsInteger();
    a.billType = q.Fields(first + 3).AsInteger();
    a.qty = q.Fields(first + 4).AsDouble();
    a.rate = q.Fields(first + 5).AsDouble();
    return a;
}

void DocumentWriter::QueueEmail(const DocumentEmail& email)
{
    // Only the statement with a group has the GROUP parameter, so the two need separate keys, and
    // the parameter is bound under the same condition below. The row belongs to the run's
    // transaction: a rollback removes the queued e-mail together with its document.
    Query& q = Prepared(email.attachmentGroup ? QStringLiteral("mailgroup") : QStringLiteral("mail"),
                         email.attachmentGroup
                             ? QStringLiteral("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT, EMLATTACHMENT) "
                                              "VALUES (:FILE, :ACCOUNT, :RECTYPE, 0, :GROUP)")
                             : QStringLiteral("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) "
                                              "VALUES (:FILE, :ACCOUNT, :RECTYPE, 0)"));
    q.SetParam(QStringLiteral("FILE"), email.attachFile);
    q.SetParam(QStringLiteral("ACCOUNT"), email.account);
    q.SetParam(QStringLiteral("RECTYPE"), email.recType);
    if (email.attachmentGroup)
        q.SetParam(QStringLiteral("GROUP"), *email.attachmentGroup);
    q.ExecQuery();
}

} // namespace desktop
