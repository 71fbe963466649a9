/*
 * Reverses a bill: Load lists its lines that are still to credit, and Undo credits the ticked ones
 * under one new credit number. For each line the old entry is marked undone, a credit row is
 * written, the bill row is marked reversed, the project actuals are taken back and a fresh
 * unbilled copy of the entry is made. All of this, with the credit document, happens in one write
 * transaction that is committed only after the user confirms. Any exception before that rolls the
 * whole run back. Afterwards the list is emptied, so a bill must be loaded again before another
 * try.
 */
#include "desktop/billing/BillReversal.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <algorithm>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// The bill's rows still to credit. Only bills are listed: a credit note typed in is never credited
// again (that would bring its entries back a second time).
const QString kLinesSQL = QStringLiteral(
    "SELECT D.ID, D.BILLID, D.BILLDATE, D.BILLNO, D.INVOICENR, D.POSTED, D.REVERSED, B.BILLNO AS TSBILLNO, "
    "D.BILLDISCOUNT, D.BILLINFO, B.ACCOUNTNR, C.NAME, N.NOTES, B.EMPID, "
    "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION WHEN 3 THEN M.DESCRIPTION END AS RATETITLE, "
    "B.WORKDATE, B.BILLTYPE, B.RATETYPE, B.BRFDESCR, B.QTY, B.RATE, D.INVOICETYPE, D.ADJUSTTOTAL, D.BILLTOTAL, "
    "D.NEWTOTAL, D.FREETEXT, B.PROJECTID, B.PROJECTSTAGE "
    "FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
    "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
    "LEFT JOIN BILLINGNOTES N ON N.ID = B.ID "
    "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
    "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
    "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID "
    "WHERE D.BILLNO = :BILLNO AND D.DOCTYPE = 103 AND B.BILLED = 1 AND COALESCE(D.REVERSED, 0) = 0 "
    "ORDER BY D.BILLDATE, B.WORKDATE, D.ID");

// Used for the five document columns that creditLine later copies into the credit row: invoice
// type, the three totals and the free text.
template <typename T>
Nullable<T> nullableOf(const Query& q, const char* column)
{
    return Nullable<T>::fromVariant(q.FieldByName(QString::fromLatin1(column)).Value());
}

// Column names must match the query's output names. TSBILLNO is the entry's own number, renamed
// there because the bill row has a BILLNO too.
ReversalLine readLine(const Query& q)
{
    auto text = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    auto number = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsDouble(); };
    auto integer = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsInt64(); };
    ReversalLine line;
    line.id = integer("ID");
    line.billId = integer("BILLID");
    line.billDate = q.FieldByName(QStringLiteral("BILLDATE")).AsDate();
    line.billNo = text("BILLNO");
    line.invoiceNr = text("INVOICENR");
    line.posted = integer("POSTED") == 1;
    line.reversedBefore = integer("REVERSED") == 1;
    line.timesheetNr = text("TSBILLNO");
    line.discount = number("BILLDISCOUNT");
    line.discountInfo = text("BILLINFO");
    line.account = text("ACCOUNTNR");
    line.customerName = text("NAME");
    line.feeDetails = text("NOTES");
    line.empId = text("EMPID");
    line.rateTitle = text("RATETITLE");
    line.workDate = q.FieldByName(QStringLiteral("WORKDATE")).AsDate();
    line.billType = static_cast<int>(integer("BILLTYPE"));
    line.rateType = static_cast<int>(integer("RATETYPE"));
    line.brief = text("BRFDESCR");
    line.qty = number("QTY");
    line.rate = number("RATE");
    line.invoiceType = nullableOf<int>(q, "INVOICETYPE");
    line.adjustTotal = nullableOf<double>(q, "ADJUSTTOTAL");
    line.billTotal = nullableOf<double>(q, "BILLTOTAL");
    line.newTotal = nullableOf<double>(q, "NEWTOTAL");
    line.freeText = nullableOf<QString>(q, "FREETEXT");
    line.projectId = integer("PROJECTID");
    line.projectStage = integer("PROJECTSTAGE");
    return line;
}

// Invoice type 2 is the fixed fee document: Load ticks and locks all its lines, and Undo picks the
// free text layout for it.
bool freeTextDocument(const ReversalLine& line) { return line.invoiceType.value() == 2; }

} // namespace

QString ReversalBillTypeText(int billType)
{
    switch (billType) {
    case 1:
        return QStringLiteral("Billable");
    case 2:
        return QStringLiteral("Not Chargeable");
    case 3:
        return QStringLiteral("Do not Bill");
    default:
        return {};
    }
}

QString RateTypeText(int rateType)
{
    switch (rateType) {
    case 1:
        return QStringLiteral("Activity");
    case 2:
        return QStringLiteral("Expense");
    case 3:
        return QStringLiteral("Admin");
    default:
        return {};
    }
}

// The credit is dated today unless undoDate is changed before Undo runs.
BillReversal::BillReversal(TfbData& data) : undoDate(QDate::currentDate()), m_data(data) {}

void BillReversal::Load(const QString& billNo)
{
    // The old list and lock go first, so a blank number leaves an empty, unlocked list and not the
    // previous bill.
    lines.clear();
    m_locked = false;
    if (billNo.trimmed().isEmpty())
        return;
    lines = CoreReads().First(kLinesSQL, {{QStringLiteral("BILLNO"), billNo.trimmed()}}, [](Query& q) {
        QList<ReversalLine> rows;
        for (; !q.Eof(); q.Next())
            rows.append(readLine(q));
        return rows;
    });
    // The first line decides for the whole bill, as all lines share one bill number.
    if (lines.isEmpty() || !freeTextDocument(lines.first()))
        return;
    m_locked = true;
    // A fixed fee is credited as a whole, so every line is ticked here and the lock is set before
    // the message appears.
    for (ReversalLine& line : lines)
        line.undo = true;
    maker::ShowTaskMessage(QString(), QString(), QStringLiteral("This is a fixed fee document, you must undo the complete bill"),
                           maker::cbOK, maker::tiInformation, 0);
}

// Credits one line inside the caller's transaction. The steps build on each other: the entry is
// marked undone first, and its copy is made last from the row as it then stands. The statements
// are prepared under fixed names and run once for each ticked line.
void BillReversal::creditLine(DocumentWriter& writer, const ReversalLine& line, const QString& creditNo)
{
    Query& entry = writer.Prepared(QStringLiteral("undo.entry"),
                                   QStringLiteral("UPDATE BILLING SET BILLUNDONE = 1, QTYWOFF = 0, RATEWOFF = 0 WHERE ID = :ID"));
    entry.SetParam(QStringLiteral("ID"), line.billId);
    entry.ExecQuery();

    // Invoice type, totals and free text come from the bill's first line, whichever line is being
    // credited; the discount and its text come from the line itself.
    const ReversalLine& document = lines.first();
    DocumentRow credit{line.billId, creditNo, undoDate, kDocCreditNote, line.discount, line.discountInfo};
    credit.invoiceType = document.invoiceType;
    credit.adjustTotal = document.adjustTotal;
    credit.billTotal = document.billTotal;
    credit.newTotal = document.newTotal;
    credit.freeText = document.freeText;
    credit.closed = !line.posted; // an unposted bill and its credit never reach the ledger
    writer.InsertDocumentRow(credit);

    // The row is marked only while no other reversal has marked it since the list was read: a line
    // is credited once.
    Query& reversed = writer.Prepared(QStringLiteral("undo.reversed"),
                                      QStringLiteral("UPDATE BILLINGDOCS SET REVERSED = 1, "
                                                     "POSTED = CASE WHEN :CLOSE = 1 THEN 1 ELSE POSTED END, "
                                                     "NOTTRANSFER = CASE WHEN :CLOSE = 1 THEN 1 ELSE NOTTRANSFER END "
                                                     "WHERE ID = :ID AND COALESCE(REVERSED, 0) = 0"));
    // CLOSE is 1 for an unposted line: its bill row then becomes POSTED = 1 and NOTTRANSFER = 1,
    // matching the closed credit row. For a posted line CLOSE is 0 and both columns keep their
    // values.
    reversed.SetParam(QStringLiteral("CLOSE"), line.posted ? 0 : 1);
    reversed.SetParam(QStringLiteral("ID"), line.id);
    reversed.ExecQuery();
    // No row changed means that the mark was already set or the row is gone. The exception makes
    // Undo roll back, which also removes the credit row just inserted and the lines credited
    // before this one.
    if (reversed.RowsAffected() == 0)
        throw maker::EZYNError(QStringLiteral("The line of %1 for timesheet %2 has been reversed already; load the bill again.")
                                   .arg(line.billNo.trimmed(), line.timesheetNr.trimmed()));

    // The factor -1 takes the entry's amounts back out of the project's actuals.
    writer.UpdateProjectActuals(line.billId, -1); // ReverseProjectActuals
    RecreateTimesheetEntry(writer, line.billId);
}

void BillReversal::RecreateTimesheetEntry(DocumentWriter& writer, qint64 entryId)
{
    // Every column the program writes, copied by name in the database, with the new entry's marks; a
    // new key from the generator and the creation stamps from the database (now, the logged-in user).
    static const QString copySQL = [] {
        // Built once, on the first call. Both lists grow in the same pass, so each value stands
        // under its column: for ACCOUNTNR and BILLED the text would be (ACCOUNTNR, BILLED) SELECT
        // ACCOUNTNR, 0. A column missing from BillingColumns or not marked as written is not
        // carried over.
        QStringList names, values;
        for (const BillingColumn& c : BillingColumns()) {
            if (!c.written || c.name == QLatin1String("ID"))
                continue;
            names << c.name;
            // These marks can't be copied: the source row is billed, and creditLine has just set
            // BILLUNDONE to 1 on it. With zeros the new entry starts as unbilled work.
            const bool cleared = c.name == QLatin1String("READYTOBILL") || c.name == QLatin1String("BILLED")
                                 || c.name == QLatin1String("BILLUNDONE");
            values << (cleared ? QStringLiteral("0") : c.name);
        }
        return QStringLiteral("INSERT INTO BILLING (%1) SELECT %2 FROM BILLING WHERE ID = :ID RETURNING ID")
            .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }();
    Query& copy = writer.Prepared(QStringLiteral("undo.copy"), copySQL);
    copy.SetParam(QStringLiteral("ID"), entryId);
    copy.ExecQuery();
    // An INSERT fed by a SELECT that finds no row inserts nothing and returns no key, so an empty
    // result means the entry is gone.
    if (copy.Eof() || copy.Fields(0).IsNull())
        throw maker::EZYNError(QStringLiteral("Timesheet entry %1 no longer exists").arg(entryId));
    const qint64 newId = copy.Fields(0).AsInt64();

    // Its notes row, empty when the entry had none.
    Query& notes = writer.Prepared(QStringLiteral("undo.notes"),
                                   QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) SELECT :NEWID, N.NOTES, N.WORKTXT "
                                                  "FROM RDB$DATABASE LEFT JOIN BILLINGNOTES N ON N.ID = :ID"));
    // RDB$DATABASE has exactly one row, so the left join yields one row even when the old entry
    // has no notes. Selecting from BILLINGNOTES alone would insert nothing in that case.
    notes.SetParam(QStringLiteral("NEWID"), newId);
    notes.SetParam(QStringLiteral("ID"), entryId);
    notes.ExecQuery();
}

// Makes the one credit document for all ticked lines, addressed to the account of the bill's first
// line. File names are claimed before the document is made, and Finish closes the set.
void BillReversal::output(DocumentOutput& documents, const QString& creditNo)
{
    documents.ClaimFiles({creditNo});
    documents.Document(creditNo, lines.first().account, kRecTypeCredit, std::nullopt);
    documents.Finish(QStringLiteral("Credit_"));
}

// Returns true only when the transaction was committed. With nothing ticked, or a no to the first
// question, it returns early and the loaded list stays as it was.
bool BillReversal::Undo(OutputPorts ports, const MailContext& mail)
{
    // Cleared at the start so that a run that fails or is declined doesn't leave the number of an
    // earlier credit behind.
    m_creditNo.clear();
    // This also covers an empty list, where any_of gives false, so the calls to lines.first()
    // further down have a line to work on.
    const bool anyTicked = std::any_of(lines.cbegin(), lines.cend(), [](const ReversalLine& l) { return l.undo; });
    if (!anyTicked) {
        maker::ShowTaskMessage(QString(), QStringLiteral("Please select some bills"),
                               QStringLiteral("You have not selected any bills to un-do\rPlease try again"), maker::cbOK,
                               maker::tiInformation, 0);
        return false;
    }
    if (!AskYes(QString(), QStringLiteral("Are you ready to undo the selected bill")))
        return false;

    // Both results are declared outside the block because they are needed after the transaction
    // object has gone out of scope.
    bool committed = false;
    PrintedInstead printedInstead;
    {
        Transaction UndoTrans(m_data.zynDB, platform::firebird::TransactionKind::Write);
        try {
            DocumentWriter writer(UndoTrans);
            DocumentOutput documents(writer, ports, destination);
            const bool freeText = freeTextDocument(lines.first());
            documents.Start(freeText ? kCreditFreeTextLayout : kCreditLayout);
            if (freeText)
                ports.report.SetVariable(QStringLiteral("SUMMARY"), QStringLiteral("False"));
            writer.ClaimCounters();
            // The number is drawn once, after the counters are claimed and before the loop, so
            // three ticked lines give three credit rows with the same number.
            const QString creditNo = writer.DrawNumber(NumberingRun::Reversal);
            for (const ReversalLine& line : lines)
                if (line.undo)
                    creditLine(writer, line, creditNo);
            output(documents, creditNo);
            // The document is already made at this point, but nothing is committed. A no is turned
            // into an exception so that it takes the same rollback path as a real failure.
            if (!AskYes(QString(), QStringLiteral("The selected lines have been undone, are you happy to confirm")))
                throw maker::EZYNError(QStringLiteral("Billing undone process has been aborted by the user"));
            UndoTrans.Commit();
            // Told only after the commit has succeeded, as is the credit number kept for the
            // caller; a failed commit jumps to the handler before either.
            documents.Committed();
            m_creditNo = creditNo;
            committed = true;
            printedInstead = documents.PrintedForWantOfAddress();
        } catch (const std::exception& e) {
            // The exception may come from a point where the transaction is no longer open, so this
            // is checked before rolling back.
            if (UndoTrans.InTransaction())
                UndoTrans.Rollback();
            maker::ShowTaskMessage(QString(), QStringLiteral("Undo Failed"),
                                   QStringLiteral("The undo process failed") + kTwoLines + FailureText(e), maker::cbOK,
                                   maker::tiError, 0);
        }
    }
    // Runs after success and failure alike. After a commit, the ticked lines are already marked
    // reversed in the database, so the old list would no longer match it.
    lines.clear();
    m_locked = false;
    ports.pdf.Options().showDialog = true;
    TellPrintedForWantOfAddress(printedInstead);
    // Offered once the transaction is over, so no database lock is held while the user decides
    // about the emails.
    OfferQueuedEmails(saveEmlLocal, mail);
    return committed;
}

} // namespace desktop
