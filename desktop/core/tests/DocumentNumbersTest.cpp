/*
 * Tests the drawing of invoice, credit note and bill reference numbers from counters kept as text
 * in SYSTEMOPT, or in an employee's ZYNUSERS row. A counter holds the next number to hand out: a
 * draw returns it and stores its follower in the same transaction. The tests therefore read the
 * stored column after a draw, and commit or roll back to see whether the number is used up or
 * comes back. Two of them let a second program draw while the first transaction is open.
 */
#include "desktop/core/DocumentNumbers.h"

#include "RatingFixture.h"
#include "maker/EZYNError.h"

#include "testing/firebird/SecondWorkstation.h"

#include <QElapsedTimer>

using namespace desktop;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

class DocumentNumbers : public RatingFixture {
protected:
    // Counters left out of the map are not set, and the first draw then starts at 000001. ID is
    // written last, so it is 1 whatever the map holds, which is the row stored() reads by default.
    void settingsRow(const QVariantMap& counters = {})
    {
        QVariantMap row = counters;
        row.insert("ID", 1);
        insert("SYSTEMOPT", row);
    }
    // The condition goes into the SQL text as it is, so a text value needs its own quotes.
    QString stored(const QString& column, const QString& table = "SYSTEMOPT", const QString& where = "ID = 1")
    {
        return scalar(QString("SELECT %1 FROM %2 WHERE %3").arg(column, table, where)).toString();
    }
    // Draws a number in a transaction of its own and commits it.
    QString committedDraw(QString (*draw)(Transaction&))
    {
        Transaction tr(data.zynDB, TransactionKind::Write);
        const QString number = draw(tr);
        tr.Commit();
        return number;
    }
    // Makes every change of the counter columns fail.
    void refuseCounterUpdates()
    {
        // The exception must exist before the triggers that name it. They fire on updates alone,
        // so the tests can still read the counters afterwards.
        exec("CREATE EXCEPTION E_COUNTER 'counter locked'");
        exec("CREATE TRIGGER SYSTEMOPT_REFUSE FOR SYSTEMOPT BEFORE UPDATE AS BEGIN EXCEPTION E_COUNTER; END");
        exec("CREATE TRIGGER ZYNUSERS_REFUSE FOR ZYNUSERS BEFORE UPDATE AS BEGIN EXCEPTION E_COUNTER; END");
    }
};

} // namespace

TEST_F(DocumentNumbers, FirstAndFollowingNumbers)
{
    settingsRow();
    struct Case {
        QString (*draw)(Transaction&);
        const char* column;
        const char* first;
        const char* second;
    } cases[] = {
        {GetNextBillingNo, "BILLINGNO", "BI000001", "BI000002"},
        {GetNextCreditNo, "CREDITNO", "CF000001", "CF000002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(committedDraw(c.draw), c.first);
        EXPECT_EQ(stored(c.column), c.second);
        EXPECT_EQ(committedDraw(c.draw), c.second);
    }
    // The carry keeps the number at six digits: 000999 is followed by 001000.
    exec("UPDATE SYSTEMOPT SET BILLINGNO = 'BI000999'");
    EXPECT_EQ(committedDraw(GetNextBillingNo), "BI000999");
    EXPECT_EQ(stored("BILLINGNO"), "BI001000");
}

TEST_F(DocumentNumbers, BillReferencesFromTheEmployeeElseTheSettingsRow)
{
    settingsRow();
    addEmployee("OWN", {{"NEXTBILLNO", "AB000010"}});
    addEmployee("BLANK", {{"NEXTBILLNO", "   "}});
    EXPECT_EQ(GetNextBillNo("OWN"), "AB000010");
    EXPECT_EQ(stored("NEXTBILLNO", "ZYNUSERS", "EMPID = 'OWN'"), "AB000011");
    EXPECT_EQ(stored("NEXTBILLNO"), "");
    // A counter of spaces counts as none, and NOBODY has no ZYNUSERS row, so both draw in turn
    // from the settings row.
    EXPECT_EQ(GetNextBillNo("BLANK"), "TB000001");
    EXPECT_EQ(GetNextBillNo("NOBODY"), "TB000002");
    EXPECT_EQ(stored("NEXTBILLNO"), "TB000003");
    // When the digits run out the last letter moves on and counting restarts at 1: TB999999 is
    // followed by TC000001.
    exec("UPDATE SYSTEMOPT SET NEXTBILLNO = 'TB999999'");
    EXPECT_EQ(GetNextBillNo("NOBODY"), "TB999999");
    EXPECT_EQ(stored("NEXTBILLNO"), "TC000001");
    EXPECT_FALSE(data.TransWrite.InTransaction()); // committed at once
}

TEST_F(DocumentNumbers, ARolledBackRunGivesItsNumberBack)
{
    settingsRow({{"BILLINGNO", "BI000005"}});
    {
        Transaction run(data.zynDB, TransactionKind::Write);
        EXPECT_EQ(GetNextBillingNo(run), "BI000005");
        EXPECT_EQ(GetNextBillingNo(run), "BI000006"); // a run may draw several
        // Undoes both updates, so the counter stands at BI000005 again and the next run leaves no
        // gap.
        run.Rollback();
    }
    EXPECT_EQ(committedDraw(GetNextBillingNo), "BI000005");
}

TEST_F(DocumentNumbers, TwoWorkstationsNeverShareANumber)
{
    settingsRow();
    // If the first run commits BI000001, the second gets BI000002 and leaves BI000003. If it rolls
    // back, the second gets BI000001 and leaves BI000002.
    struct Case {
        bool firstCommits;
        const char* second;
        const char* counter;
    } cases[] = {
        {true, "BI000002", "BI000003"},
        {false, "BI000001", "BI000002"},
    };
    for (const Case& c : cases) {
        // Both cases start from an unset counter. The update has to come before the first draw,
        // which holds the row until its transaction ends.
        exec("UPDATE SYSTEMOPT SET BILLINGNO = NULL");
        Transaction first(data.zynDB, TransactionKind::Write);
        EXPECT_EQ(GetNextBillingNo(first), "BI000001");

        // The second workstation, a program of its own, draws while the first run is still open.
        testing_support::SecondWorkstation other(testing_support::SecondWorkstation::Program("workstation_probe"),
                                                 company.path());
        // Only sends the request: the answer cannot come before the first run ends, so waiting for
        // it here would block for good.
        other.Send("billingno");
        // It waits for the first run: its statement stays active until the first run ends.
        bool waiting = false;
        QElapsedTimer clock;
        clock.start();
        while (!waiting && clock.elapsed() < 60000) {
            // Looks at other connections only, because this query contains SYSTEMOPT itself and is
            // active while it runs. After 60 seconds the loop gives up and the test fails instead
            // of hanging.
            waiting = scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                             " AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'SYSTEMOPT'")
                          .toInt() > 0;
        }
        EXPECT_TRUE(waiting);
        if (c.firstCommits)
            first.Commit();
        else
            first.Rollback();
        EXPECT_EQ(other.Answer(), c.second);
        EXPECT_EQ(other.Run("commit"), "");
        EXPECT_EQ(stored("BILLINGNO"), c.counter);
    }
}

TEST_F(DocumentNumbers, ManyReferencesAtOnceAreTheOnesDrawnOneByOneAndNoWorkstationSharesThem)
{
    settingsRow({{"NEXTBILLNO", "TB000001"}});
    addEmployee("OWN", {{"NEXTBILLNO", "AB000010"}});
    addEmployee("BLANK", {{"NEXTBILLNO", "   "}});
    // Employees interleaved: OWN draws from its own counter, the others share the settings row's.
    const QStringList empIds{"OWN", "BLANK", "NOBODY", "OWN", "BLANK", "NOBODY", "NOBODY", "OWN"};
    const QStringList expected{"AB000010", "TB000001", "TB000002", "AB000011", "TB000003", "TB000004", "TB000005", "AB000012"};
    {
        Transaction oneByOne(data.zynDB, TransactionKind::Write);
        QStringList drawn;
        for (const QString& empId : empIds)
            drawn << GetNextBillNo(empId, oneByOne);
        EXPECT_EQ(drawn, expected);
        oneByOne.Rollback(); // gives every number back
    }
    EXPECT_EQ(stored("NEXTBILLNO"), "TB000001");

    Transaction run(data.zynDB, TransactionKind::Write);
    // The result keeps the order of empIds although two counters are involved: OWN takes AB000010
    // to AB000012 at places 1, 4 and 8, the others TB000001 to TB000005.
    EXPECT_EQ(DrawBillNos(empIds, run), expected);
    EXPECT_EQ(GetNextBillNo("BLANK", run), "TB000006"); // the counters hold the numbers after them

    // A second workstation drawing while the run is open waits for it and then draws after it.
    testing_support::SecondWorkstation other(testing_support::SecondWorkstation::Program("workstation_probe"), company.path());
    other.Send("billno NOBODY");
    bool waiting = false;
    QElapsedTimer clock;
    clock.start();
    while (!waiting && clock.elapsed() < 60000)
        waiting = scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                         " AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'SYSTEMOPT'")
                      .toInt() > 0;
    EXPECT_TRUE(waiting);
    run.Commit();
    // The single draw above took TB000006, so the waiting one gets TB000007 and leaves TB000008.
    EXPECT_EQ(other.Answer(), "TB000007");
    EXPECT_EQ(other.Run("commit"), "");
    EXPECT_EQ(stored("NEXTBILLNO"), "TB000008");
    EXPECT_EQ(stored("NEXTBILLNO", "ZYNUSERS", "EMPID = 'OWN'"), "AB000013");
}

TEST_F(DocumentNumbers, ACounterThatCannotBeStoredHandsOutNoNumber)
{
    // Invoice and credit note draws report failure with an empty string, bill reference draws by
    // throwing, so callers have to handle both.
    EXPECT_EQ(committedDraw(GetNextBillingNo), ""); // no settings row
    EXPECT_THROW(GetNextBillNo("NOBODY"), maker::EZYNError);

    settingsRow({{"BILLINGNO", "BI000007"}, {"CREDITNO", "CF000003"}, {"NEXTBILLNO", "TB000004"}});
    addEmployee("OWN", {{"NEXTBILLNO", "AB000010"}});
    refuseCounterUpdates();
    EXPECT_EQ(committedDraw(GetNextBillingNo), "");
    EXPECT_EQ(committedDraw(GetNextCreditNo), "");
    EXPECT_THROW(GetNextBillNo("NOBODY"), maker::EZYNError);
    EXPECT_THROW(GetNextBillNo("OWN"), maker::EZYNError);
    EXPECT_EQ(stored("BILLINGNO"), "BI000007");
    EXPECT_EQ(stored("NEXTBILLNO"), "TB000004");
}

TEST_F(DocumentNumbers, IssuedNumbersAndBilledEntries)
{
    const qint64 entry = addEntry({{"ACCOUNTNR", "C1"}});
    const qint64 other = addEntry({{"ACCOUNTNR", "C1"}});
    insert("BILLINGDOCS", {{"BILLID", entry}, {"INVOICENR", "BI000001"}, {"DOCTYPE", 103}});
    insert("BILLINGDOCS", {{"BILLID", entry}, {"INVOICENR", "CF000001"}, {"DOCTYPE", 104}});
    EXPECT_TRUE(InvoiceNrExists("BI000001", kDocInvoice));
    // Number and document type must both match: BI000001 is stored with type 103 only.
    EXPECT_FALSE(InvoiceNrExists("BI000001", kDocCreditNote));
    EXPECT_TRUE(InvoiceNrExists("CF000001", kDocCreditNote));
    EXPECT_FALSE(InvoiceNrExists("BI000002", kDocInvoice));
    EXPECT_TRUE(IsEntryBilled(entry));
    EXPECT_FALSE(IsEntryBilled(other));
}
