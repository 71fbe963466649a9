/*
 * Reverses bills in a test database and checks what the reversal leaves behind. A test writes
 * billed entries with their document rows, loads a bill into the reversal, ticks lines, queues the
 * user's answers and runs it; SQL queries then compare the credit note rows, the entries and their
 * copies with expected text. The reversal object, the scripted messages and the output recorder
 * are shared within a test, so questions and opened files add up over several runs. Ticks belong
 * to the loaded lines, so loading comes before ticking, and answers are queued before the run that
 * asks for them.
 */
#include "desktop/billing/BillReversal.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/core/BillingEntry.h"

using namespace desktop;

namespace {

// Differs from the bill date of 2026-03-31 that the document rows get, so a credit row that kept
// the bill's date would show up.
const QDate kUndoDate(2026, 4, 15);

class BillReversalTest : public BillingFixture {
protected:
    void SetUp() override
    {
        // The reversal works on the fixture's data, so the fixture is set up before the reversal
        // is built on it.
        BillingFixture::SetUp();
        undo = std::make_unique<BillReversal>(*data);
        undo->undoDate = kUndoDate;
        // A default for the tests; those about the combined PDF and e-mail set another destination
        // before they run.
        undo->destination = bdPdfIndividual;
    }

    // The clock stands still at 10:30:05 on the undo date, which makes file names that carry the
    // moment predictable. The report and the recorder are members, so a test can look at them
    // after the run.
    OutputPorts ports() { return {report, pdf, ui, [] { return QDateTime(kUndoDate, QTime(10, 30, 5)); }}; }

    // A billed entry on document `bill` (its row inserted as a run writes it, with the given changes).
    qint64 billed(const QString& bill, const QString& account, const QVariantMap& entryChanges = {},
                  const QVariantMap& rowChanges = {})
    {
        // Defaults go in first and the caller's changes after them: inserting an existing key
        // replaces its value, so a change of BILLDISCOUNT to 0.0 wins over the 10.0 below.
        QVariantMap entry{{"BILLED", 1}};
        for (auto it = entryChanges.cbegin(); it != entryChanges.cend(); ++it)
            entry.insert(it.key(), it.value());
        const qint64 id = addEntry(account, entry);
        // BILLID ties the document row to its entry. DOCTYPE 103 is the bill's own row; the credit
        // row that a reversal adds for the same entry has 104, which is how the queries tell the
        // two apart.
        QVariantMap row{{"BILLID", id}, {"BILLNO", bill}, {"BILLDATE", QDate(2026, 3, 31)}, {"DOCTYPE", 103},
                        {"BILLDISCOUNT", 10.0}, {"BILLINFO", "Loyalty"}};
        for (auto it = rowChanges.cbegin(); it != rowChanges.cend(); ++it)
            row.insert(it.key(), it.value());
        insert("BILLINGDOCS", row);
        return id;
    }

    // Loads the bill, ticks the lines of the given entries and runs with the answers to the two
    // questions (an offer to send e-mails goes unanswered).
    bool undoWith(const QString& bill, const QList<qint64>& entries, int proceed = maker::mrYes, int confirm = maker::mrYes)
    {
        // Loads afresh even when the test has loaded the bill before, so ticks are set on the
        // current lines. An entry that is not listed is passed over silently.
        undo->Load(bill);
        for (ReversalLine& line : undo->lines)
            if (entries.contains(line.billId))
                line.undo = true;
        // The answers are used in the order they are queued: first whether to undo, then whether
        // to confirm the result.
        messages.answer(proceed).answer(confirm);
        return undo->Undo(ports());
    }

    // Gives all messages since the test began, not just those of the last run, as "instruction:
    // content", or the content alone when there is no instruction.
    QStringList said() const
    {
        QStringList texts;
        for (const auto& m : messages.asked())
            texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
        return texts;
    }

    // Everything a reversal changes, as text.
    QString reversalState()
    {
        // In SQL, joining NULL to text gives NULL, so COALESCE keeps a row with an empty column
        // visible. The document flags use -1 for empty, which keeps it apart from 0: a change from
        // NULL to 0 counts as a difference.
        return billingState() + " ; "
               + column("SELECT ID || ':' || COALESCE(BILLUNDONE, 0) || '/' || COALESCE(QTYWOFF, 0) || '/' || COALESCE(RATEWOFF, 0) "
                        "FROM BILLING ORDER BY ID").join(',')
               + " ; "
               + column("SELECT ID || ':' || COALESCE(POSTED, -1) || COALESCE(NOTTRANSFER, -1) || COALESCE(REVERSED, -1) "
                        "FROM BILLINGDOCS ORDER BY ID").join(',')
               + " ; " + scalar("SELECT COUNT(*) FROM BILLINGNOTES");
    }

    // Declared ahead of the members below, so it is built before them and destroyed after them.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<BillReversal> undo;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};

} // namespace

TEST_F(BillReversalTest, CreditingTwoOfFiveLinesLeavesThreeListedAndCarriesTheDiscount)
{
    QList<qint64> entries;
    // Work dates run against the order of insertion: day 1 gives March 5 and 1 hour, day 5 gives
    // March 1 and 5 hours. The list sorted by date therefore starts with entries[4].
    for (int day = 1; day <= 5; ++day)
        entries << billed("BI000007", "C1", {{"WORKDATE", QDate(2026, 3, 6 - day)}, {"QTY", 1.0 * day}, {"PROJECTID", 1},
                                             {"PROJECTSTAGE", 10}},
                          {{"POSTED", 1}, {"NOTTRANSFER", 0}, {"INVOICENR", "IN0007"}});
    // The actuals are set to match the five entries: 1+2+3+4+5 = 15 hours, at 100 an hour 1500.
    run("UPDATE PROJECTS SET ACTUALHRS = 15, ACTUALVALUE = 1500");
    run("UPDATE PROJECTSTAGE SET ACTUALHRS = 15, ACTUALVALUE = 1500");

    undo->Load("BI000007");
    ASSERT_EQ(undo->lines.size(), 5);
    EXPECT_FALSE(undo->WholeDocumentLocked());
    EXPECT_EQ(undo->lines.first().billId, entries[4]) << "listed by work date";
    EXPECT_EQ(undo->lines.first().customerName, "First Customer");
    EXPECT_EQ(undo->lines.first().rateTitle, "Activity A1");
    EXPECT_EQ(undo->lines.first().invoiceNr, "IN0007");

    ASSERT_TRUE(undoWith("BI000007", {entries[1], entries[3]}));
    EXPECT_EQ(undo->creditNumber(), "CF000001");
    // The counter holds the next number to give out, so it is one ahead of the credit note just
    // written.
    EXPECT_EQ(scalar("SELECT CREDITNO FROM SYSTEMOPT"), "CF000002");
    // Discount and bill text come from the bill row, number and date from the reversal. The last
    // field is three flags run together: 000 means not posted, not barred from transfer and not
    // reversed.
    EXPECT_EQ(column("SELECT BILLID || ',' || BILLNO || ',' || BILLDATE || ',' || DOCTYPE || ',' || BILLDISCOUNT || ',' || "
                     "BILLINFO || ',' || INVOICETYPE || ',' || POSTED || NOTTRANSFER || COALESCE(REVERSED, 0) "
                     "FROM BILLINGDOCS WHERE DOCTYPE = 104 ORDER BY BILLID"),
              QStringList({QString("%1,CF000001,2026-04-15,104,10.00,Loyalty,1,000").arg(entries[1]),
                           QString("%1,CF000001,2026-04-15,104,10.00,Loyalty,1,000").arg(entries[3])}));
    // The bill rows stay in place beside the credit rows and are marked as reversed.
    EXPECT_EQ(column("SELECT BILLID FROM BILLINGDOCS WHERE DOCTYPE = 103 AND REVERSED = 1 ORDER BY BILLID"),
              QStringList({QString::number(entries[1]), QString::number(entries[3])}));
    // Credited: 2 and 4 hours at 100 leave the project actuals.
    EXPECT_EQ(row("SELECT ACTUALHRS || '/' || ACTUALVALUE FROM PROJECTS"), "9.00/900.00");
    EXPECT_EQ(row("SELECT ACTUALHRS || '/' || ACTUALVALUE FROM PROJECTSTAGE"), "9.00/900.00");

    // Credited lines drop out of the list, and the rest keep their order by work date: March 1, 3
    // and 5.
    undo->Load("BI000007");
    QList<qint64> left;
    for (const ReversalLine& line : undo->lines)
        left << line.billId;
    EXPECT_EQ(left, QList<qint64>({entries[4], entries[2], entries[0]}));

    // A later reversal of the rest takes a new credit note.
    messages.answer(maker::mrYes).answer(maker::mrYes);
    for (ReversalLine& line : undo->lines)
        line.undo = true;
    // Called directly because undoWith would load the bill again and lose the ticks just set.
    ASSERT_TRUE(undo->Undo(ports()));
    EXPECT_EQ(undo->creditNumber(), "CF000002");
    undo->Load("BI000007");
    EXPECT_TRUE(undo->lines.isEmpty());
}

// The credited entry stays billed and is marked undone, while a new row with the same content can
// be billed again.
TEST_F(BillReversalTest, TheCreditedEntryIsMarkedAndAFreshUnbilledCopyTakesItsPlace)
{
    // The write-down columns start at values other than zero, so that their reset can be seen.
    // EXTREF is set on this entry alone, which lets the test find its copy.
    const qint64 entry = billed("BI000001", "C1",
                                {{"QTYWOFF", -0.5}, {"RATEWOFF", -50.0}, {"EXTREF", "EXT9"}, {"REFERENCE", "Site visit"},
                                 {"TIMESTART", QTime(9, 0)}, {"TIMEEND", QTime(11, 0)}, {"HOURS", 2.0}, {"TERMSPAYMENT", 190.0},
                                 {"BILLSEP", 1}, {"OTRATE", 1}});
    insert("BILLINGNOTES", {{"ID", entry}, {"NOTES", "Met the auditors"}, {"WORKTXT", "Long work text"}});
    // Inserted last, so its ID is the highest before the reversal, and a higher one belongs to a
    // copy.
    const qint64 noNotes = billed("BI000001", "C1");
    ASSERT_TRUE(undoWith("BI000001", {entry, noNotes}));

    platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
    const BillingEntry original = *FindBillingEntry(tr, entry);
    EXPECT_EQ(original.BILLED.value(), true);
    EXPECT_EQ(original.BILLUNDONE.value(), true);
    EXPECT_EQ(original.QTYWOFF, 0);
    EXPECT_EQ(original.RATEWOFF, 0);

    // TB000001 is the entry's own number, not the bill's, and the copy keeps it. The ID limit
    // leaves out the original, which has the same EXTREF.
    const qint64 copyId = scalar(QString("SELECT MAX(ID) FROM BILLING WHERE BILLNO = 'TB000001' AND ID > %1 AND EXTREF = 'EXT9'")
                                     .arg(noNotes))
                              .toLongLong();
    ASSERT_GT(copyId, noNotes);
    BillingEntry copy = *FindBillingEntry(tr, copyId);
    EXPECT_EQ(copy.BILLED.value(), false);
    EXPECT_EQ(copy.READYTOBILL.value(), false);
    EXPECT_EQ(copy.BILLUNDONE.value(), false);
    EXPECT_FALSE(copy.CREATEDON.isNull());
    EXPECT_EQ(copy.CREATEDBY.trimmed(), scalar("SELECT CURRENT_USER FROM RDB$DATABASE").trimmed());
    // Everything else is the credited entry's, write-down columns as reset by the credit.
    BillingEntry expected = original;
    // Levels the columns that may differ, namely the ID, the billing flags and the created and
    // updated stamps, on both sides. The comparison after the loop then covers the remaining ones.
    for (BillingEntry* e : {&expected, &copy}) {
        e->ID = 0;
        e->READYTOBILL = false;
        e->BILLED = false;
        e->BILLUNDONE = false;
        e->CREATEDON.clear();
        e->CREATEDBY.clear();
        e->UPDATEDON.clear();
        e->UPDATEDBY.clear();
    }
    EXPECT_TRUE(copy == expected);
    // Being equal to the original would not show a value changed in both, so quantity and rate are
    // also checked against fixed numbers.
    EXPECT_EQ(copy.QTY, 2.0);
    EXPECT_EQ(copy.RATE, 100.0);
    tr.Commit();

    EXPECT_EQ(row(QString("SELECT NOTES || '|' || WORKTXT FROM BILLINGNOTES WHERE ID = %1").arg(copyId)),
              "Met the auditors|Long work text");
    // An entry without notes gets an empty notes row.
    EXPECT_EQ(column(QString("SELECT COALESCE(NOTES, '') || '|' || COALESCE(WORKTXT, '') FROM BILLINGNOTES WHERE ID > %1 AND ID <> %2")
                         .arg(noNotes)
                         .arg(copyId)),
              QStringList{"|"});
    // The copies wait in the unbilled list, not ready to bill.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE BILLED <> 1 AND READYTOBILL = 0"), "2");
}

// A posted bill needs a credit that is transferred too. When the bill was never posted, both rows
// end as posted and not to transfer (11), so neither reaches the transfer list.
TEST_F(BillReversalTest, PostedFlagsOfTheBillRowAndTheCreditRow)
{
    struct Case {
        const char* name;
        // An invalid QVariant stands for a NULL in the column.
        QVariant posted;
        const char* billRow;   // POSTED NOTTRANSFER REVERSED after
        const char* creditRow; // POSTED NOTTRANSFER
    } cases[] = {
        {"posted", 1, "101", "00"},
        {"not posted", 0, "111", "11"},
        {"posted empty", QVariant(), "111", "11"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString bill = QString("BI00010%1").arg(++n);
        QVariantMap rowFlags{{"NOTTRANSFER", 0}};
        if (c.posted.isValid())
            rowFlags.insert("POSTED", c.posted);
        const qint64 entry = billed(bill, "C1", {}, rowFlags);
        // Leaving POSTED out of the insert does not ensure that it is NULL, so it is cleared
        // explicitly.
        if (!c.posted.isValid())
            run(QString("UPDATE BILLINGDOCS SET POSTED = NULL WHERE BILLID = %1").arg(entry));
        ASSERT_TRUE(undoWith(bill, {entry})) << c.name;
        EXPECT_EQ(row(QString("SELECT POSTED || NOTTRANSFER || REVERSED FROM BILLINGDOCS WHERE BILLID = %1 AND DOCTYPE = 103").arg(entry)),
                  c.billRow)
            << c.name;
        EXPECT_EQ(row(QString("SELECT POSTED || NOTTRANSFER FROM BILLINGDOCS WHERE BILLID = %1 AND DOCTYPE = 104").arg(entry)),
                  c.creditRow)
            << c.name;
    }
    // Only the credit of the posted bill is listed for transfer.
    EXPECT_EQ(column("SELECT BILLNO FROM BILLINGDOCS WHERE POSTED = 0 AND NOTTRANSFER = 0"), QStringList{"CF000001"});
}

// A bill with INVOICETYPE 2 cannot be credited in part: loading it ticks both lines and tells the
// user so.
TEST_F(BillReversalTest, AFreeTextBillIsCreditedWholeOnTheFreeTextCreditLayout)
{
    // The amounts agree with each other: 1000 less the adjustment of 200 gives 800. The credit
    // rows carry them over with their signs unchanged.
    const QVariantMap freeText{{"INVOICETYPE", 2}, {"ADJUSTTOTAL", -200.0}, {"BILLTOTAL", 1000.0}, {"NEWTOTAL", 800.0},
                               {"FREETEXT", "Agreed fee for March"}, {"BILLDISCOUNT", 0.0}};
    const qint64 first = billed("BI000003", "C1", {}, freeText);
    const qint64 second = billed("BI000003", "C1", {}, freeText);
    undo->destination = bdPdfCombined;

    undo->Load("BI000003");
    ASSERT_EQ(undo->lines.size(), 2);
    EXPECT_TRUE(undo->WholeDocumentLocked());
    EXPECT_TRUE(undo->lines[0].undo && undo->lines[1].undo);
    EXPECT_EQ(said(), QStringList{"This is a fixed fee document, you must undo the complete bill"});

    messages.answer(maker::mrYes).answer(maker::mrOK).answer(maker::mrYes); // undo, where the PDF is, confirm
    ASSERT_TRUE(undo->Undo(ports()));
    // Index 0 is the notice shown by Load and index 1 the question whether to undo, so the message
    // about the PDF is at 2.
    EXPECT_EQ(messages.asked()[2].instruction, "The documents were written to one PDF file");
    EXPECT_TRUE(messages.asked()[2].content.endsWith(".pdf")) << messages.asked()[2].content.toStdString();
    EXPECT_EQ(column("SELECT BILLID || ',' || INVOICETYPE || ',' || ADJUSTTOTAL || ',' || BILLTOTAL || ',' || NEWTOTAL || ',' || "
                     "FREETEXT FROM BILLINGDOCS WHERE DOCTYPE = 104 ORDER BY BILLID"),
              QStringList({QString("%1,2,-200.00,1000.00,800.00,Agreed fee for March").arg(first),
                           QString("%1,2,-200.00,1000.00,800.00,Agreed fee for March").arg(second)}));
    EXPECT_EQ(report.Name(), "Credit Fixed Bill");
    EXPECT_EQ(report.Variable("SUMMARY"), "False");
    // Destination 2: one file "Credit_" + the moment, holding the credit note, opened afterwards.
    const QString file = pdfFolder() + "Credit_20260415103005.pdf";
    EXPECT_EQ(ui.opened, QStringList{file});
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("CF000001")) << text.toStdString();
    EXPECT_TRUE(text.contains("Agreed fee for March")) << text.toStdString();
}

TEST_F(BillReversalTest, EmailDestinationQueuesTheCreditNoteOrPrintsItWithoutAnAddress)
{
    // C3 has a plain address; C2 has none, so its credit note goes to the printer as its bill would,
    // and no mail is queued that could never go. The credit note's printer is not there: the user is
    // told it was not printed, and why.
    useLayoutsNamingPrinter("No Such Printer 7");
    const qint64 withAddress = billed("BI000004", "C3");
    const qint64 withoutAddress = billed("BI000005", "C2");
    undo->destination = bdEmailPdf;
    ASSERT_TRUE(undoWith("BI000004", {withAddress}));
    EXPECT_EQ(said().last(), "Emails to send: There are invoice emails ready to send \r\rWould you like to send them now");
    // The messages of the first run stay in the list, so the second run's are counted from here.
    const int askedBefore = messages.asked().size();
    ASSERT_TRUE(undoWith("BI000005", {withoutAddress}));
    // One row for two credit notes: the customer without an address gets no mail. The -1 shows
    // that EMLATTACHMENT is empty.
    EXPECT_EQ(column("SELECT ATTACHFILE || ',' || ACCOUNT || ',' || RECTYPE || ',' || EMAILSENT || ',' || "
                     "COALESCE(EMLATTACHMENT, -1) FROM EMAILSEND"),
              QStringList{pdfFolder() + "CF000001.pdf,C3,2,0,-1"});
    // The PDF is written even though this credit note is not mailed.
    EXPECT_TRUE(PdfText(pdfFolder() + "CF000002.pdf").contains("CF000002"));
    EXPECT_EQ(ui.printDialogs, 0) << "sent to the printer without asking for one";
    EXPECT_EQ(ui.previews, 1) << "shown in the preview instead";
    EXPECT_TRUE(report.Print().showDialog);
    // From askedBefore on: the two questions at +0 and +1, the failed printing at +2 and, at +3,
    // the offer for the mail of C3 that is still waiting.
    ASSERT_EQ(messages.asked().size(), askedBefore + 4) << "the two questions, the credit note not printed and the offer of the first mail";
    EXPECT_EQ(messages.asked()[askedBefore + 2].instruction, "Neither e-mailed nor printed");
    EXPECT_TRUE(messages.asked()[askedBefore + 2].content.contains("\r\rCF000002: the printer \"No Such Printer 7\" is not installed\r\r"))
        << messages.asked()[askedBefore + 2].content.toStdString();
}

TEST_F(BillReversalTest, NothingTickedOrNothingListedAsksForASelection)
{
    // Already reversed, so its bill loads with no lines.
    const qint64 entry = billed("BI000005", "C1", {}, {{"REVERSED", 1}});
    billed("BI000006", "C1");
    struct Case {
        // Covers a reversed bill, a bill with a line left unticked, an empty number and a number
        // no document has. The outcome is the same for all four.
        const char* bill;
        int listed;
    } cases[] = {{"BI000005", 0}, {"BI000006", 1}, {"", 0}, {"CF000001", 0}};
    for (const Case& c : cases) {
        // Made anew in each round, so it holds the messages of one case and the count of 1 is
        // exact.
        maker::ScriptedTaskMessages script;
        undo->Load(c.bill);
        EXPECT_EQ(undo->lines.size(), c.listed) << c.bill;
        EXPECT_FALSE(undo->Undo(ports())) << c.bill;
        ASSERT_EQ(script.asked().size(), 1u) << c.bill;
        EXPECT_EQ(script.asked()[0].instruction, "Please select some bills");
        EXPECT_EQ(script.asked()[0].content, "You have not selected any bills to un-do\rPlease try again");
    }
    // The one row is the bill's own; no credit row was added beside it.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM BILLINGDOCS WHERE BILLID = %1").arg(entry)), "1");
}

TEST_F(BillReversalTest, ADeclinedOrFailedReversalLeavesEverythingAsItWas)
{
    // Has a project, a stage and a write-down, so a reversal that stopped halfway would leave
    // traces in more than one table.
    const qint64 a = billed("BI000008", "C1", {{"PROJECTID", 1}, {"PROJECTSTAGE", 10}, {"QTYWOFF", -1.0}}, {{"POSTED", 0}});
    const qint64 b = billed("BI000008", "C1", {}, {{"POSTED", 1}});
    insert("BILLINGNOTES", {{"ID", a}, {"NOTES", "n"}});
    insert("BILLINGDOCS", {{"BILLID", 0}, {"BILLNO", "CF000009"}, {"DOCTYPE", 104}}); // issued before the counter was set back
    const QString failed = "Undo Failed: The undo process failed\r\r";
    struct Case {
        const char* name;
        int confirm;
        const char* counter;
        QString said; // after the first question
    } cases[] = {
        {"declined", maker::mrNo, "CF000001", failed + "Billing undone process has been aborted by the user"},
        {"no answer", maker::mrNone, "CF000001", failed + "Billing undone process has been aborted by the user"},
        {"number used", maker::mrYes, "CF000009", failed + "Credit Note number - CF000009 already exists"},
    };
    for (const Case& c : cases) {
        run(QString("UPDATE SYSTEMOPT SET CREDITNO = '%1'").arg(c.counter));
        // Taken after the counter is set, so the test's own change is not mistaken for one made by
        // the reversal.
        const QString before = reversalState();
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes).answer(c.confirm).answer(maker::mrNo);
        // Needed in each round, because a failed reversal empties the list, as checked at the end
        // of the loop.
        undo->Load("BI000008");
        for (ReversalLine& line : undo->lines)
            line.undo = true;
        EXPECT_FALSE(undo->Undo(ports())) << c.name;
        QStringList texts;
        for (const auto& m : script.asked())
            texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
        EXPECT_EQ(texts.value(0), "Are you ready to undo the selected bill") << c.name;
        EXPECT_EQ(texts.last(), c.said) << c.name;
        EXPECT_EQ(reversalState(), before) << c.name;
        EXPECT_TRUE(undo->lines.isEmpty());
    }
    // Entry b was added last, so a higher ID would be a copy left over from a failed run.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM BILLING WHERE ID > %1").arg(b)), "0");

    // No to the first question: nothing more is asked, nothing written.
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrNo);
    const QString before = reversalState();
    undo->Load("BI000008");
    undo->lines[0].undo = true;
    EXPECT_FALSE(undo->Undo(ports()));
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(reversalState(), before);
}

// Two lists hold the same line, and the second is out of date once the first has credited it. The
// reversal has to check the stored state again rather than rely on what was loaded.
TEST_F(BillReversalTest, ALineCreditedFromAnotherListMeanwhileIsNotCreditedTwice)
{
    const qint64 entry = billed("BI000010", "C1");
    BillReversal other(*data);
    other.undoDate = kUndoDate;
    other.destination = bdPdfIndividual;
    // Loaded before the credit below; a later load would no longer list the line.
    other.Load("BI000010");
    ASSERT_TRUE(undoWith("BI000010", {entry}));

    // Taken after the first credit, so the comparison shows that the second attempt adds nothing
    // to it.
    const QString before = reversalState();
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    other.lines[0].undo = true;
    EXPECT_FALSE(other.Undo(ports()));
    EXPECT_EQ(script.asked().last().content,
              "The undo process failed\r\rThe line of BI000010 for timesheet TB000001 has been reversed already; load the bill again.");
    EXPECT_EQ(reversalState(), before);
}
