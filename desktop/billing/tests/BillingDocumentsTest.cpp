/*
 * Runs DocumentWriter against the fixture's Firebird database and reads the tables back to see
 * what a billing run leaves behind: number counters, project totals, document rows, billed marks
 * and queued mails. The writer works inside a Transaction the test owns, so the test decides when
 * its work is committed or rolled back. Refusals arrive as exceptions, and their texts are
 * compared word for word. The last test sets two connections against each other over the counters.
 * The PAIDFLAG test leaves the writer out and checks the table's own trigger with plain SQL.
 */
#include "desktop/billing/BillingDocuments.h"

#include "BillingFixture.h"

#include <QElapsedTimer>
#include <thread>

using namespace desktop;
using platform::firebird::Database;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

class BillingDocuments : public BillingFixture {
protected:
    // The column name is pasted into the SQL, so pass a literal column of SYSTEMOPT. A NULL
    // counter compares equal to empty text here.
    QString counter(const char* column = "BILLINGNO") { return scalar(QString("SELECT %1 FROM SYSTEMOPT").arg(column)); }

    // The message a draw raises, or the number it gave.
    QString draw(NumberingRun run)
    {
        // The transaction is local: when DrawNumber throws, it goes out of scope uncommitted and
        // the counter must be as it was.
        Transaction tr(data->zynDB, TransactionKind::Write);
        DocumentWriter writer(tr);
        try {
            const QString number = writer.DrawNumber(run);
            // Committing inside the try means an EZYNError from the commit is also returned as
            // text, and a returned number has really moved the counter.
            tr.Commit();
            return number;
        } catch (const maker::EZYNError& e) {
            return e.message();
        }
    }
};

} // namespace

TEST_F(BillingDocuments, NumbersComeFromTheCounterAndGoBackWithTheRun)
{
    struct Case {
        const char* stored; // nullptr: blank counter
        const char* drawn;
        const char* after;
    } cases[] = {
        {nullptr, "BI000001", "BI000002"},
        {"BI000041", "BI000041", "BI000042"},
        {"BI999999", "BI999999", "BJ000001"}, // the carry runs into the letters
    };
    for (const Case& c : cases) {
        // Each case sets the counter afresh; nullptr writes the bare word NULL, anything else a
        // quoted text.
        run(QString("UPDATE SYSTEMOPT SET BILLINGNO = %1").arg(c.stored ? QString("'%1'").arg(c.stored) : "NULL"));
        {
            // The same number is drawn twice, first rolled back here, then committed by draw().
            // With BI000041 stored both give BI000041, and the second leaves BI000042. This
            // transaction has to end before draw() opens its own on the same counter row.
            Transaction tr(data->zynDB, TransactionKind::Write);
            DocumentWriter writer(tr);
            EXPECT_EQ(writer.DrawNumber(NumberingRun::BillRun), c.drawn);
            tr.Rollback();
        }
        EXPECT_EQ(counter(), c.stored ? c.stored : "") << "a rolled-back run restores the counter";
        EXPECT_EQ(draw(NumberingRun::BillRun), c.drawn);
        EXPECT_EQ(counter(), c.after);
    }
    // The loop touched BILLINGNO alone, so CREDITNO is still blank and starts its own series with
    // its own prefix.
    EXPECT_EQ(draw(NumberingRun::Reversal), "CF000001");
    EXPECT_EQ(counter("CREDITNO"), "CF000002");
}

TEST_F(BillingDocuments, ANumberAlreadyIssuedOrBlankStopsTheRunWithItsMessage)
{
    const qint64 entry = addEntry("C1");
    // BI000003 was issued and is still waiting for the ledger (no INVOICENR yet); BI000007 was posted.
    insert("BILLINGDOCS", {{"BILLID", entry}, {"BILLNO", "BI000003"}, {"DOCTYPE", 103}});
    // BI000007 stands in INVOICENR while BILLNO holds another number, so the second case below is
    // refused only if both columns are searched.
    insert("BILLINGDOCS", {{"BILLID", entry}, {"BILLNO", "BI000005"}, {"INVOICENR", "BI000007"}, {"DOCTYPE", 103}});
    insert("BILLINGDOCS", {{"BILLID", entry}, {"BILLNO", "CF000002"}, {"DOCTYPE", 104}});
    struct Case {
        const char* column;
        const char* stored;
        NumberingRun run;
        // What draw() should return: the refusal text, or the number itself where it is free.
        const char* message;
    } cases[] = {
        {"BILLINGNO", "BI000003", NumberingRun::BillRun, "Invoice No - BI000003 has already been issued"},
        {"BILLINGNO", "BI000007", NumberingRun::BillRun, "Invoice No - BI000007 has already been issued"},
        {"BILLINGNO", "BI000003", NumberingRun::WriteDown, "Invoice Nr - BI000003 has already been used"},
        {"CREDITNO", "CF000002", NumberingRun::Reversal, "Credit Note number - CF000002 already exists"},
        {"BILLINGNO", "BI000004", NumberingRun::BillRun, "BI000004"}, // free
        {"CREDITNO", "BI000003", NumberingRun::Reversal, "BI000003"},  // a bill's number is no credit note's
    };
    for (const Case& c : cases) {
        run(QString("UPDATE SYSTEMOPT SET %1 = '%2'").arg(c.column, c.stored));
        EXPECT_EQ(draw(c.run), c.message) << c.stored;
    }
    // The free case above moved the counter on, so it is put back to an issued number. The text
    // draw() returns was checked in the loop; here the counter matters.
    run("UPDATE SYSTEMOPT SET BILLINGNO = 'BI000003'");
    draw(NumberingRun::BillRun);
    EXPECT_EQ(counter(), "BI000003") << "a refused number rolls back with the run";

    run("CREATE EXCEPTION E_COUNTER 'counter locked'");
    // From here on any update of SYSTEMOPT fails, so this part has to stay last in the test.
    // BILLINGNO still holds the issued BI000003, yet the counter failure is what gets reported,
    // not the duplicate.
    run("CREATE TRIGGER SYSTEMOPT_REFUSE FOR SYSTEMOPT BEFORE UPDATE AS BEGIN EXCEPTION E_COUNTER; END");
    // The blank at the end belongs to this message and is compared too; the write-down text has
    // none.
    EXPECT_EQ(draw(NumberingRun::BillRun), "Failed to retrieve next invoice number ");
    EXPECT_EQ(draw(NumberingRun::WriteDown), "Failed to retrieve next invoice number");
    EXPECT_EQ(draw(NumberingRun::Reversal), "Failed to get next credit note number");
}

TEST_F(BillingDocuments, ProjectActualsByBillType)
{
    // Entries start as 2 hours at 100, so the billable case adds 2 and 200. The others follow
    // their changes: 1.5 x 100 = 150 and 2 x 80 = 160. A correction adds no amounts but still
    // touches both rows. Stage 11 does not exist in the fixture, so there only the project is
    // changed.
    struct Case {
        const char* name;
        QVariantMap entry;
        const char* project; // ACTUALHRS/ACTUALVALUE/NOCHARGEHRS/NOCHARGEVALUE/NOBILLHRS/NOBILLVALUE, -1 for empty
        const char* stage;
        const char* stamped; // project/stage rewritten (their update stamp set)
    } cases[] = {
        {"billable", {{"BILLTYPE", 1}}, "2/200/-1/-1/-1/-1", "2/200/-1/-1/-1/-1", "1/1"},
        {"not chargeable", {{"BILLTYPE", 2}, {"QTY", 1.5}}, "-1/-1/1.5/150/-1/-1", "-1/-1/1.5/150/-1/-1", "1/1"},
        {"do not bill", {{"BILLTYPE", 3}, {"RATE", 80.0}}, "-1/-1/-1/-1/2/160", "-1/-1/-1/-1/2/160", "1/1"},
        {"correction", {{"BILLTYPE", 4}}, "-1/-1/-1/-1/-1/-1", "-1/-1/-1/-1/-1/-1", "1/1"},
        {"expense", {{"RATETYPE", 2}, {"RATEID", "X1"}}, "-1/-1/-1/-1/-1/-1", "-1/-1/-1/-1/-1/-1", "0/0"},
        {"no project", {{"PROJECTID", 0}}, "-1/-1/-1/-1/-1/-1", "-1/-1/-1/-1/-1/-1", "0/0"},
        {"missing project", {{"PROJECTID", 99}}, "-1/-1/-1/-1/-1/-1", "-1/-1/-1/-1/-1/-1", "0/0"},
        {"other stage", {{"PROJECTSTAGE", 11}}, "2/200/-1/-1/-1/-1", "-1/-1/-1/-1/-1/-1", "1/0"},
    };
    // Joining text with a NULL gives NULL in SQL, so empty columns are turned into -1, which also
    // tells them apart from a real 0.
    const QString columns = "COALESCE(ACTUALHRS, -1) || '/' || COALESCE(ACTUALVALUE, -1) || '/' || COALESCE(NOCHARGEHRS, -1) "
                            "|| '/' || COALESCE(NOCHARGEVALUE, -1) || '/' || COALESCE(NOBILLHRS, -1) || '/' || "
                            "COALESCE(NOBILLVALUE, -1)";
    // Numbers as the engine writes them for two decimals, trimmed to compare with the cases.
    auto actuals = [&](const char* table) {
        // There is no WHERE: this relies on the fixture's single project and single stage.
        return scalar(QString("SELECT %1 FROM %2").arg(columns, table)).replace(".00", "").replace(".50", ".5");
    };
    for (const Case& c : cases) {
        run("UPDATE PROJECTS SET ACTUALHRS = NULL, ACTUALVALUE = NULL, NOCHARGEHRS = NULL, NOCHARGEVALUE = NULL, "
            "NOBILLHRS = NULL, NOBILLVALUE = NULL");
        run("UPDATE PROJECTSTAGE SET ACTUALHRS = NULL, ACTUALVALUE = NULL, NOCHARGEHRS = NULL, NOCHARGEVALUE = NULL, "
            "NOBILLHRS = NULL, NOBILLVALUE = NULL");
        // The triggers stamp every update, the ones above too: the stamps start empty.
        run("ALTER TRIGGER PROJECTS_BU INACTIVE");
        run("ALTER TRIGGER PROJECTSTAGE_BU INACTIVE");
        run("UPDATE PROJECTS SET UPDATEDON = NULL");
        run("UPDATE PROJECTSTAGE SET UPDATEDON = NULL");
        // The triggers must be active again before the writer runs, because the 1s in `stamped`
        // come from them.
        run("ALTER TRIGGER PROJECTS_BU ACTIVE");
        run("ALTER TRIGGER PROJECTSTAGE_BU ACTIVE");
        QVariantMap entry{{"PROJECTID", 1}, {"PROJECTSTAGE", 10}};
        // Equal keys are overwritten, so the case's values win over project 1 and stage 10.
        entry.insert(c.entry);
        const qint64 id = addEntry("C1", entry);
        Transaction tr(data->zynDB, TransactionKind::Write);
        DocumentWriter writer(tr);
        writer.UpdateProjectActuals(id, +1);
        tr.Commit();
        EXPECT_EQ(actuals("PROJECTS"), c.project) << c.name;
        EXPECT_EQ(actuals("PROJECTSTAGE"), c.stage) << c.name;
        EXPECT_EQ(scalar("SELECT IIF(P.UPDATEDON IS NULL, 0, 1) || '/' || IIF(S.UPDATEDON IS NULL, 0, 1) "
                         "FROM PROJECTS P, PROJECTSTAGE S"),
                  c.stamped)
            << c.name;

        // The reversal takes the same amounts off again.
        writer.UpdateProjectActuals(id, -1);
        tr.Commit();
        // Taking amounts off leaves 0, not NULL, and columns never filled stay NULL:
        // 2/200/-1/-1/-1/-1 becomes 0/0/-1/-1/-1/-1.
        QStringList zeroed = QString(c.project).split('/');
        for (QString& value : zeroed)
            if (value != "-1")
                value = "0";
        EXPECT_EQ(actuals("PROJECTS"), zeroed.join('/')) << c.name;
    }
}

TEST_F(BillingDocuments, PaidFlagIsTheTriggersWhateverTheWriterPasses)
{
    const qint64 entry = addEntry("C1");
    // `written` is the opposite of `stored` in every case, so a flag that was simply kept would
    // fail. The total is 90.00 + 13.50 = 103.50: an allocation of exactly that counts as paid, an
    // empty one does not.
    struct Case {
        QVariant alloc;
        int written;
        int stored;
    } cases[] = {
        {100.00, 1, 0}, // 100.00 < 90.00 + 13.50
        {103.50, 0, 1},
        {QVariant(), 1, 0},
    };
    for (const Case& c : cases) {
        run("DELETE FROM BILLINGDOCS");
        insert("BILLINGDOCS", {{"BILLID", entry}, {"BILLNO", "BI000001"}, {"GOODSTOTAL", 90.0}, {"VATAMOUNT", 13.5},
                               {"ALLOCAMOUNT", c.alloc}, {"PAIDFLAG", c.written}});
        EXPECT_EQ(scalar("SELECT PAIDFLAG FROM BILLINGDOCS").toInt(), c.stored) << c.alloc.toString().toStdString();
        // The insert was checked above; an update that sets the flag directly must be overruled as
        // well.
        run(QString("UPDATE BILLINGDOCS SET PAIDFLAG = %1").arg(c.written));
        EXPECT_EQ(scalar("SELECT PAIDFLAG FROM BILLINGDOCS").toInt(), c.stored);
    }
}

TEST_F(BillingDocuments, RowsMarksAndQueuedMailsWithTheirDefaults)
{
    const qint64 entry = addEntry("C1");
    Transaction tr(data->zynDB, TransactionKind::Write);
    DocumentWriter writer(tr);
    writer.InsertDocumentRow({entry, "BI000001", QDate(2026, 3, 31), kDocInvoice, 10.0, "March fees"});
    writer.MarkEntryBilled(entry);
    writer.QueueEmail({"/pdf/BI000001.pdf", "C1", kRecTypeBill, 4});
    writer.QueueEmail({"/pdf/CF000001.pdf", "C3", kRecTypeCredit, std::nullopt});
    tr.Commit();

    // The four flags are joined without commas, hence 0000. Any NULL other than INVOICENR would
    // empty the whole text and fail the comparison.
    EXPECT_EQ(row("SELECT BILLNO || ',' || BILLDATE || ',' || DOCTYPE || ',' || BILLDISCOUNT || ',' || BILLINFO || ',' || "
                  "POSTED || NOTTRANSFER || REVERSED || PAIDFLAG || ',' || INVOICETYPE || ',' || "
                  "COALESCE(INVOICENR, 'none') FROM BILLINGDOCS"),
              "BI000001,2026-03-31,103,10.00,March fees,0000,1,none");
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(entry)), "1");
    // The transfer lists see the new document.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 0 AND NOTTRANSFER = 0"), "1");
    // The mail without an attachment id shows -1. TRIM removes the blanks that pad 'dated' to the
    // length of 'no date'.
    EXPECT_EQ(column("SELECT ATTACHFILE || ',' || ACCOUNT || ',' || RECTYPE || ',' || EMAILSENT || ',' || "
                     "COALESCE(EMLATTACHMENT, -1) || ',' || TRIM(IIF(CREATEDON IS NULL, 'no date', 'dated')) FROM EMAILSEND ORDER BY ID"),
              QStringList({"/pdf/BI000001.pdf,C1,1,0,4,dated", "/pdf/CF000001.pdf,C3,2,0,-1,dated"}));
}

TEST_F(BillingDocuments, AnotherWorkstationsRunIsWaitedForAWhileThenRefusedWithAMessage)
{
    Transaction first(data->zynDB, TransactionKind::Write);
    DocumentWriter firstRun(first);
    firstRun.ClaimCounters();
    EXPECT_EQ(firstRun.DrawNumber(NumberingRun::BillRun), "BI000001");

    // The second workstation runs against the first, which holds the counters until it ends.
    Database other;
    // The second run needs a connection of its own, declared before its transaction so that it
    // outlives it.
    company.connect(other);
    Transaction second(other, TransactionKind::Write);
    // Both runs share one thread and the first commits further down, so without a timeout the
    // claim below would wait forever.
    second.StartWithLockTimeout(2);
    DocumentWriter secondRun(second);
    QElapsedTimer waited;
    waited.start();
    try {
        secondRun.ClaimCounters();
        ADD_FAILURE() << "the second run got the counters while the first held them";
    } catch (const CounterBusyError& e) {
        EXPECT_TRUE(e.message().startsWith("Another workstation is billing"));
    }
    EXPECT_GE(waited.elapsed(), 1000) << "it waited before giving up"; // the engine checks its timeouts about once a second
    EXPECT_LT(waited.elapsed(), 10000);
    // The refusal may or may not have ended the transaction; it must be over before the second
    // claim can start afresh.
    if (second.InTransaction())
        second.Rollback();

    // Once the first run is confirmed the second draws the following number.
    first.Commit();
    secondRun.ClaimCounters();
    // BI000002 shows that the second run reads the counter as the first one committed it, not as
    // it stood when it was refused.
    EXPECT_EQ(secondRun.DrawNumber(NumberingRun::BillRun), "BI000002");
    second.Commit();
}
