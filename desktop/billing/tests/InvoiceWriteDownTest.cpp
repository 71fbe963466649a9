/*
 * Takes an InvoiceWriteDown through its steps on the fixture's database: LoadEntries,
 * EnterAmounts, a new total or adjustment, AcceptAmounts, BuildRateGroups and Finish. The order
 * matters, since the later steps work from the entries, amounts and method set before them. Finish
 * asks its questions while it runs, so the answers are queued beforehand. What it did is then read
 * back from BILLING and BILLINGDOCS as joined text, so that one comparison covers several columns,
 * and from the report, the PDF and the messages recorded.
 */
#include "desktop/billing/InvoiceWriteDown.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

using namespace desktop;

namespace {

const QDate kUpTo(2026, 3, 31);

class InvoiceWriteDownTest : public BillingFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the write-down is built on the fixture's *data.
        BillingFixture::SetUp();
        wd = std::make_unique<InvoiceWriteDown>(*data);
        wd->account = "C1";
        wd->upTo = kUpTo;
        wd->destination = bdPdfIndividual;
        wd->freeText = "Agreed fee for March";
    }

    // The clock stands at 9:00 on kUpTo, whatever day the test runs. The bill date does not follow
    // it: that is invoiceDate, which EnterAmounts sets to today.
    OutputPorts ports() { return {report, pdf, ui, [] { return QDateTime(kUpTo, QTime(9, 0)); }}; }

    // 1000.00 selected from two groups: E1 600.00 (2 and 4 hours at 100), E2 400.00 (4 hours at 100).
    void twoGroups()
    {
        // The dates ascend, and e2 ends up at position 2 of the loaded list, which the calls of
        // SetReadyToBill by index rely on.
        e1a = addEntry("C1", {{"QTY", 2.0}, {"WORKDATE", QDate(2026, 3, 2)}});
        e1b = addEntry("C1", {{"QTY", 4.0}, {"WORKDATE", QDate(2026, 3, 3)}});
        e2 = addEntry("C1", {{"EMPID", "E2"}, {"QTY", 4.0}, {"WORKDATE", QDate(2026, 3, 4)}});
    }

    // Loads, takes the amounts page with the new total, builds the groups.
    void upToGroups(double newTotal, int method)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which would go on
        // with whatever state was reached.
        ASSERT_TRUE(wd->LoadEntries());
        // With false this proposes a new total of its own, so the wanted total has to be set after
        // it.
        wd->EnterAmounts(false);
        wd->SetNewTotal(newTotal);
        ASSERT_TRUE(wd->AcceptAmounts());
        // BuildRateGroups works out new hours or new rates by the method, so the method must be in
        // place before it.
        wd->method = method;
        wd->BuildRateGroups();
    }

    QString entryState(qint64 id)
    {
        // COALESCE is needed because joining a NULL with || makes the whole text NULL, and an
        // entry not written down may have no write-off values.
        return row(QString("SELECT RATE || ',' || COALESCE(QTYWOFF, 0) || ',' || COALESCE(RATEWOFF, 0) || ',' || QTY || ',' || "
                           "BILLED FROM BILLING WHERE ID = %1")
                       .arg(id));
    }

    // A snapshot to compare before and after a Finish that should change nothing. It takes in
    // every entry, with its ready flag, and is ordered by ID so that equal data gives equal text.
    QString state()
    {
        return billingState() + " ; "
               + column("SELECT ID || ':' || RATE || '/' || COALESCE(QTYWOFF, 0) || '/' || COALESCE(RATEWOFF, 0) || '/' || "
                        "COALESCE(TERMSPAYMENT, 0) || '/' || READYTOBILL FROM BILLING ORDER BY ID")
                     .join(',');
    }

    // Declared before the write-down, report and PDF export because members are destroyed in
    // reverse order: the application outlives them.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<InvoiceWriteDown> wd;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    qint64 e1a = 0, e1b = 0, e2 = 0;
};

QString groupText(const RateGroup& g)
{
    // Fixed decimals let computed doubles be compared as text. The percent sign after %8 and %9 is
    // printed as it stands.
    return QString("%1 %2h->%3h %4->%5 %6->%7 %8% %9%")
        .arg(g.empId)
        .arg(g.hours, 0, 'f', 2)
        .arg(g.newHours, 0, 'f', 2)
        .arg(g.oldRate, 0, 'f', 2)
        .arg(g.newRate, 0, 'f', 2)
        .arg(g.oldTotal, 0, 'f', 2)
        .arg(g.newTotal, 0, 'f', 2)
        .arg(g.ratePercent, 0, 'f', 3)
        .arg(g.hourPercent, 0, 'f', 3);
}

} // namespace

TEST_F(InvoiceWriteDownTest, ThousandFromSixHundredAndFourHundredWrittenDownToEightHundred)
{
    // The new total is shared by value: E1 has 600 of 1000, so 480 of the 800. By hours that is
    // 480 / 100 = 4.80 of 6 hours, and its 2-hour entry gets -0.40 hours and -40.00 while QTY
    // stays 2.00. By rate it is 480 / 6 = 80.00, so the same entry gets 2 x -20 = -40.00 with no
    // hours written off. The last method leaves groups and entries alone.
    struct Case {
        int method;
        QStringList groups;
        QStringList entries; // RATE, QTYWOFF, RATEWOFF, QTY, BILLED of E1 2h, E1 4h, E2 4h
    } cases[] = {
        {wdHours,
         {"E1 6.00h->4.80h 100.00->100.00 600.00->480.00 60.000% 80.000%", "E2 4.00h->3.20h 100.00->100.00 400.00->320.00 40.000% 80.000%"},
         {"100.00,-0.40,-40.00,2.00,1", "100.00,-0.80,-80.00,4.00,1", "100.00,-0.80,-80.00,4.00,1"}},
        {wdRate,
         {"E1 6.00h->6.00h 100.00->80.00 600.00->480.00 60.000% 0.000%", "E2 4.00h->4.00h 100.00->80.00 400.00->320.00 40.000% 0.000%"},
         {"80.00,0.00,-40.00,2.00,1", "80.00,0.00,-80.00,4.00,1", "80.00,0.00,-80.00,4.00,1"}},
        {wdLeave,
         {"E1 6.00h->6.00h 100.00->100.00 600.00->600.00 60.000% 0.000%", "E2 4.00h->4.00h 100.00->100.00 400.00->400.00 40.000% 0.000%"},
         {"100.00,0.00,0.00,2.00,1", "100.00,0.00,0.00,4.00,1", "100.00,0.00,0.00,4.00,1"}},
    };
    twoGroups();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        run("DELETE FROM BILLINGDOCS");
        // The cases share the same three entries, so each starts from unbilled ones at the old
        // rate; the rate method overwrites RATE itself. Clearing the counter below makes each
        // case's bill BI000001 again.
        run("UPDATE BILLING SET BILLED = 0, RATE = 100, QTYWOFF = NULL, RATEWOFF = NULL");
        run("UPDATE SYSTEMOPT SET BILLINGNO = NULL");
        upToGroups(800, c.method);
        EXPECT_EQ(wd->selectedAmount(), 1000);
        EXPECT_EQ(wd->adjustment(), -200);
        QStringList groups;
        for (const RateGroup& g : wd->groups)
            groups << groupText(g);
        EXPECT_EQ(groups, c.groups);

        messages.answer(maker::mrYes).answer(maker::mrYes);
        ASSERT_TRUE(wd->Finish(ports()));
        EXPECT_EQ(wd->billNumber(), "BI000001");
        EXPECT_EQ(QStringList({entryState(e1a), entryState(e1b), entryState(e2)}), c.entries);
        // One free-text document at the new total, whatever the method.
        EXPECT_EQ(column("SELECT BILLNO || ',' || DOCTYPE || ',' || INVOICETYPE || ',' || ADJUSTTOTAL || ',' || BILLTOTAL || ',' "
                         "|| NEWTOTAL || ',' || FREETEXT || ',' || BILLDATE || ',' || POSTED || NOTTRANSFER FROM BILLINGDOCS"),
                  QStringList(3, "BI000001,103,2,-200.00,1000.00,800.00,Agreed fee for March," + QDate::currentDate().toString(Qt::ISODate)
                                     + ",00"));
    }
    // The report still holds the last case's document, the one whose entries were left alone; its
    // totals are the same as the others'.
    EXPECT_EQ(report.Name(), "Free Text Document");
    EXPECT_EQ(report.Variable("BILLVALUE"), "1000");
    EXPECT_EQ(report.Variable("BILLADJUST"), "-200");
    EXPECT_EQ(report.Variable("BILLNEW"), "800");
    EXPECT_EQ(report.Variable("SUMMARY"), "True");
    EXPECT_TRUE(PdfText(pdfFolder() + "BI000001.pdf").contains("Agreed fee for March"));
}

// A free-text bill e-mailed to a customer without an address goes to the printer, and the user is
// told what became of it: here its layout's printer is not there, so it was not printed.
TEST_F(InvoiceWriteDownTest, ABillForACustomerWithoutAnAddressIsPrintedAndSaidSo)
{
    useLayoutsNamingPrinter("No Such Printer 7");
    wd->account = "C2";
    wd->destination = bdEmailPdf;
    addEntry("C2", {{"QTY", 10.0}});
    upToGroups(800, wdHours);
    messages.answer(maker::mrYes).answer(maker::mrYes);
    // Finish succeeds although nothing reaches the customer: the bill is made, and the failed
    // delivery is reported separately.
    ASSERT_TRUE(wd->Finish(ports()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND"), "0");
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().instruction, "Neither e-mailed nor printed");
    EXPECT_TRUE(messages.asked().last().content.contains("\r\r" + wd->billNumber() + ": the printer \"No Such Printer 7\" is not installed"))
        << messages.asked().last().content.toStdString();
}

// Zero hours cannot be scaled to reach a value, so such a group keeps its hours and rate and is
// named in a message. Its entry is worth 0 x 50 = 0, which leaves the other group with 100 % of
// the selected amount and the whole reduction, 10 to 8 hours.
TEST_F(InvoiceWriteDownTest, AGroupWithoutHoursKeepsItsValuesUnderTheHoursMethod)
{
    const qint64 worked = addEntry("C1", {{"QTY", 10.0}});
    const qint64 empty = addEntry("C1", {{"EMPID", "E2"}, {"QTY", 0.0}, {"RATE", 50.0}});
    upToGroups(800, wdHours);
    ASSERT_EQ(wd->groups.size(), 2);
    EXPECT_EQ(groupText(wd->groups[0]), "E1 10.00h->8.00h 100.00->100.00 1000.00->800.00 100.000% 80.000%");
    EXPECT_EQ(groupText(wd->groups[1]), "E2 0.00h->0.00h 50.00->50.00 0.00->0.00 0.000% 100.000%");
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].instruction, "No hours to write down");
    // The rate in the message follows the user's locale, so the expected text is formatted the
    // same way.
    EXPECT_TRUE(messages.asked()[0].content.endsWith("\r\rE2 at " + QLocale().toString(50.0, 'f', 2)));

    messages.answer(maker::mrYes).answer(maker::mrYes);
    ASSERT_TRUE(wd->Finish(ports()));
    EXPECT_EQ(entryState(worked), "100.00,-2.00,-200.00,10.00,1");
    // The entry is billed with the rest, with nothing written off.
    EXPECT_EQ(entryState(empty), "50.00,0.00,0.00,0.00,1");
}

TEST_F(InvoiceWriteDownTest, WhatTheDocumentTakesBeyondTheAdjustedEntries)
{
    const qint64 adjusted = addEntry("C1", {{"QTY", 5.0}});
    const qint64 notReady = addEntry("C1", {{"READYTOBILL", 0}});
    const qint64 notChargeable = addEntry("C1", {{"BILLTYPE", 2}, {"QTY", 1.0}, {"RATE", 70.0}});
    const qint64 later = addEntry("C1", {{"WORKDATE", QDate(2026, 4, 20)}, {"QTY", 3.0}}); // flagged ready elsewhere
    const qint64 otherAccount = addEntry("C3");
    // The ready chargeable entry is worth 5 x 100 = 500, so 400 makes its rate 80 and its
    // write-off 5 x -20 = -100.
    upToGroups(400, wdRate);
    // Not listed are the entry dated after kUpTo and the one of the other account.
    EXPECT_EQ(wd->entries.size(), 3) << "the entries up to the date";
    EXPECT_EQ(wd->selectedAmount(), 500) << "billable value of the ready entries";
    messages.answer(maker::mrYes).answer(maker::mrYes);
    ASSERT_TRUE(wd->Finish(ports()));

    EXPECT_EQ(entryState(adjusted), "80.00,0.00,-100.00,5.00,1");
    EXPECT_EQ(entryState(notChargeable), "70.00,0.00,0.00,1.00,1") << "on the document, unadjusted";
    EXPECT_EQ(entryState(later), "100.00,0.00,0.00,3.00,1") << "on the document, unadjusted";
    EXPECT_EQ(entryState(notReady), "100.00,0.00,0.00,2.00,0");
    EXPECT_EQ(entryState(otherAccount), "100.00,0.00,0.00,2.00,0");
    // One row each for the adjusted, the not-chargeable and the later entry.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS WHERE BILLNO = 'BI000001'"), "3");
    EXPECT_EQ(wd->entries.size(), 1) << "the list is read again: the entry not ready is left";
}

TEST_F(InvoiceWriteDownTest, TheAmountsPage)
{
    twoGroups();
    run("UPDATE ACCCUSTOMER SET FIXEDFEE = 750 WHERE ACCOUNTNR = 'C1'");
    ASSERT_TRUE(wd->LoadEntries());
    // Taking e2 out leaves E1's 600 as the selected amount for the rest of this test.
    wd->SetReadyToBill({2}, false);
    EXPECT_EQ(scalar(QString("SELECT READYTOBILL FROM BILLING WHERE ID = %1").arg(e2)), "0") << "saved at once";

    wd->EnterAmounts(false);
    EXPECT_EQ(wd->selectedAmount(), 600);
    EXPECT_EQ(wd->newTotal(), 750) << "the customer's fixed fee";
    EXPECT_EQ(wd->adjustment(), 150);
    EXPECT_EQ(wd->invoiceDate, QDate::currentDate());

    // Either figure can be typed and the other follows from the 600 selected: -100.5 gives 499.5,
    // and 1234.56 gives 634.56. A new total of exactly zero is refused, while a negative one is
    // accepted.
    struct Case {
        bool adjust;
        double value;
        double adjustment;
        double newTotal;
        bool accepted;
    } cases[] = {
        {true, -100.5, -100.5, 499.5, true},
        {false, 1234.56, 634.56, 1234.56, true},
        {true, -600, -600, 0, false},
        {false, 0, -600, 0, false},
        {false, -50, -650, -50, true},
    };
    for (const Case& c : cases) {
        // A new script on each pass, so the count of messages below is that of this case alone.
        maker::ScriptedTaskMessages script;
        if (c.adjust)
            wd->SetAdjustment(c.value);
        else
            wd->SetNewTotal(c.value);
        EXPECT_EQ(wd->adjustment(), c.adjustment) << c.value;
        EXPECT_EQ(wd->newTotal(), c.newTotal) << c.value;
        EXPECT_EQ(wd->AcceptAmounts(), c.accepted) << c.value;
        EXPECT_EQ(script.asked().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(script.asked()[0].content, "There is nothing to invoice, please do not use this as a way to clear billings");
        }
    }

    // Back from the final page the adjustment stays.
    wd->SetAdjustment(-100);
    // With false the fixed fee of 750 would be proposed again in place of the adjustment.
    wd->EnterAmounts(true);
    EXPECT_EQ(wd->adjustment(), -100);
    EXPECT_EQ(wd->newTotal(), 500);

    // A group's new total typed by hand sets its rate.
    wd->BuildRateGroups();
    ASSERT_EQ(wd->groups.size(), 1);
    // 450 over the group's 6 hours is 75 an hour.
    wd->SetGroupNewTotal(0, 450);
    EXPECT_EQ(wd->groups[0].newRate, 75);
}

TEST_F(InvoiceWriteDownTest, TheSelectedAmountIsTheSumAsItStandsAndTheAdjustmentMakesUpTheNewTotal)
{
    addEntry("C1", {{"QTY", 1.15}, {"RATE", 1.03}}); // 1.1845
    addEntry("C1", {{"QTY", 1.0}, {"RATE", 100.0}});
    ASSERT_TRUE(wd->LoadEntries());
    wd->EnterAmounts(false);
    EXPECT_NEAR(wd->selectedAmount(), 101.1845, 1e-9);
    wd->SetNewTotal(100);
    // 100 - 101.1845 is -1.1845, kept in cents as -1.18. Going back, 101.1845 - 1.18 = 100.0045
    // gives a new total of 100, so either way of entering it agrees.
    EXPECT_EQ(wd->adjustment(), -1.18);
    wd->SetAdjustment(-1.18);
    EXPECT_EQ(wd->newTotal(), 100);
    // The two groups share the selected amount whole.
    wd->method = wdRate;
    wd->BuildRateGroups();
    // Both entries belong to the same employee; their different rates put them in separate groups.
    ASSERT_EQ(wd->groups.size(), 2);
    // The tolerance leaves room for each share being rounded to three decimals, up to 0.0005
    // apiece.
    EXPECT_NEAR(wd->groups[0].ratePercent + wd->groups[1].ratePercent, 100, 0.0015);
}

TEST_F(InvoiceWriteDownTest, ADeclinedOrFailedDocumentLeavesEverythingButTheReadyFlags)
{
    twoGroups();
    // One existing document occupies two numbers, BI000005 as its bill number and BI000006 as its
    // ledger number, and a new bill may take neither.
    insert("BILLINGDOCS", {{"BILLID", 0}, {"BILLNO", "BI000005"}, {"DOCTYPE", 103}, {"INVOICENR", "BI000006"}});
    const QString aborted = "ERROR: Operation Aborted\r\r";
    struct Case {
        const char* name;
        int confirm;
        const char* counter;
        bool noneReady;
        QString said;
    } cases[] = {
        {"declined", maker::mrNo, "BI000001", false, aborted + "Billing aborted by user"},
        {"no answer", maker::mrNone, "BI000001", false, aborted + "Billing aborted by user"},
        {"number used", maker::mrYes, "BI000005", false, aborted + "Invoice Nr - BI000005 has already been used"},
        {"ledger number used", maker::mrYes, "BI000006", false, aborted + "Invoice Nr - BI000006 has already been used"},
        {"nothing ready", maker::mrYes, "BI000001", true, aborted + "No billing records to generate"},
    };
    for (const Case& c : cases) {
        // The counter holds the number the next bill will get, so setting it decides whether that
        // number is free.
        run(QString("UPDATE SYSTEMOPT SET BILLINGNO = '%1'").arg(c.counter));
        upToGroups(800, wdHours);
        // The flags are cleared after the groups were built, so it is Finish that has to notice
        // that nothing is left to bill.
        if (c.noneReady)
            wd->SetReadyToBill({0, 1, 2}, false);
        // Taken after the flags were changed, so the comparison also shows that a failed Finish
        // does not put them back.
        const QString before = state();
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes).answer(c.confirm);
        EXPECT_FALSE(wd->Finish(ports())) << c.name;
        QStringList texts;
        for (const auto& m : script.asked())
            texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
        EXPECT_TRUE(texts.value(0).startsWith("This will create the selected bill dated ")) << c.name;
        EXPECT_EQ(texts.last(), c.said) << c.name;
        EXPECT_EQ(state(), before) << c.name;
        if (c.noneReady) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE READYTOBILL = 1"), "0") << "the flags stay as set";
        }
        // Restores the flags for the next pass, and for the last part below, which needs entries
        // to bill.
        wd->SetReadyToBill({0, 1, 2}, true);
    }

    // No to the first question: nothing more is asked.
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrNo);
    const QString before = state();
    EXPECT_FALSE(wd->Finish(ports()));
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(state(), before);
}
