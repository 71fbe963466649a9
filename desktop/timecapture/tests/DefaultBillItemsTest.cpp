/*
 * Drives DefaultBillItems through a small database with one customer, ACME, three activity codes,
 * two expense codes and two existing customer rates. LoadAccount fills the Items dataset with
 * candidate rows, a row is chosen by setting DEFAULTBILL on it, and Confirm, Abandon or CanClose
 * ends the dialog. The answer to a question must be queued in messages before the call that asks
 * it. Results are checked by counting CUSTOMERRATE rows from outside the dialog, which see its
 * work only after a confirmed end.
 */
#include "desktop/timecapture/DefaultBillItems.h"

#include "MasterDataFixture.h"

using namespace desktop;
using timecapture_tests::MasterDataTest;

namespace {

class DefaultItemsTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('ACME', 'Acme Ltd', 'STD')");
        for (const char* sql : {
                 "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('A1', 'Advice', 0)",
                 "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('A2', 'Audit', 0)",
                 "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('A3', 'Archive', 1)",
                 "INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, BLOCKED) VALUES ('E1', 'Travel', 0)",
                 "INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, BLOCKED) VALUES ('E2', 'Printing', NULL)",
                 // the customer has its own rate for A2 (for one employee) and for E1 as an activity code
                 "INSERT INTO CUSTOMERRATE (ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE) VALUES ('ACME', 7, 1, 'A2', 80)",
                 "INSERT INTO CUSTOMERRATE (ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE) VALUES ('ACME', -1, 1, 'E1', 5)",
             })
            run(sql);
    }
    // Walks the shared dataset and leaves its cursor at the end, so a caller must position it
    // again before editing a row. An entry reads type, colon, code, such as "2:E1".
    QStringList candidates()
    {
        QStringList list;
        for (items.Items.First(); !items.Items.Eof(); items.Items.Next())
            list << items.Items.FieldByName("RATETYPE").AsString() + ":" + items.Items.FieldByName("RATEID").AsString();
        return list;
    }
    // The row is found by RATEID alone, so the code must occur once among the candidates. A failed
    // ASSERT_TRUE leaves only this helper, and the calling test goes on.
    void tick(const QString& code, double rate)
    {
        ASSERT_TRUE(items.Items.Locate({"RATEID"}, {code}));
        items.Items.Edit();
        items.Items.SetField("DEFAULTBILL", 1);
        items.Items.SetField("RATEVALUE", rate);
        items.Items.Post();
    }
    int customerRates() { return count("SELECT COUNT(*) FROM CUSTOMERRATE WHERE ACCOUNTNR = 'ACME'"); }

    // Members are built before SetUp runs, so the dialog exists before the rows above do; the
    // codes are read when a test calls LoadAccount.
    DefaultBillItems items{data};
};

} // namespace

TEST_F(DefaultItemsTest, CandidatesAreTheUnblockedCodesWithoutACustomerRateOfTheirType)
{
    items.LoadAccount("ACME");
    // A3 is blocked, and A2 drops out because a rate for one single employee is enough. The ACME
    // rate for E1 has type 1, so it does not hide expense E1 of type 2. E2 stays, as a BLOCKED of
    // NULL counts as not blocked.
    EXPECT_EQ(candidates(), QStringList({"1:A1", "2:E1", "2:E2"}));
    for (items.Items.First(); !items.Items.Eof(); items.Items.Next()) {
        EXPECT_EQ(items.Items.FieldByName("EMPID").AsInteger(), -1);
        EXPECT_EQ(items.Items.FieldByName("ACCOUNTNR").AsString(), "ACME");
    }
    EXPECT_EQ(customerRates(), 2); // nothing shows outside before it is confirmed
}

TEST_F(DefaultItemsTest, ConfirmKeepsOnlyTheTickedRows)
{
    items.LoadAccount("ACME");
    tick("A1", 0);
    tick("E2", 12.5);
    // After a No the ticks are still there, so the second Confirm needs no new ones.
    messages.answer(maker::mrNo);
    EXPECT_FALSE(items.Confirm());
    EXPECT_EQ(messages.asked()[0].icon, maker::tiInformation);
    messages.answer(maker::mrYes);
    EXPECT_TRUE(items.Confirm());
    EXPECT_FALSE(items.Pending());
    // The two seeded rates plus the ticked A1 and E2 make 4; the unticked candidate E1 is dropped.
    EXPECT_EQ(customerRates(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMERRATE WHERE DEFAULTBILL = 1 AND EMPID = -1"), 2);
    EXPECT_DOUBLE_EQ(value("SELECT RATEVALUE FROM CUSTOMERRATE WHERE RATEID = 'E2'").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(value("SELECT RATEVALUE FROM CUSTOMERRATE WHERE RATEID = 'A1'").toDouble(), 0);
}

TEST_F(DefaultItemsTest, NothingIsWrittenUnlessConfirmedWithATick)
{
    // Each case names the call that ends the dialog, the answer given and whether the dialog may
    // close. A refused end must leave the work pending, so Pending is the opposite of closes.
    const struct {
        const char* name;
        std::function<bool(DefaultBillItems&)> end;
        int answer;
        bool closes;
    } cases[] = {
        {"confirm with nothing ticked", [](DefaultBillItems& d) { return d.Confirm(); }, maker::mrYes, true},
        {"abandon", [](DefaultBillItems& d) { return d.Abandon(); }, maker::mrYes, true},
        {"abandon refused", [](DefaultBillItems& d) { return d.Abandon(); }, maker::mrNo, false},
        {"close answered Yes", [](DefaultBillItems& d) { return d.CanClose(); }, maker::mrYes, true},
        {"close answered No", [](DefaultBillItems& d) { return d.CanClose(); }, maker::mrNo, false},
    };
    for (const auto& c : cases) {
        // Held by pointer so that the dialog can be destroyed before the rows are counted, and new
        // for each case so that no tick carries over.
        auto dialog = std::make_unique<DefaultBillItems>(data);
        dialog->LoadAccount("ACME");
        // The case is picked by its text, so renaming it in the table must be repeated here.
        if (std::string(c.name) != "confirm with nothing ticked") {
            ASSERT_TRUE(dialog->Items.Locate({"RATEID"}, {"A1"}));
            dialog->Items.Edit();
            dialog->Items.SetField("DEFAULTBILL", 1);
            dialog->Items.Post();
        }
        messages.answer(c.answer);
        EXPECT_EQ(c.end(*dialog), c.closes) << c.name;
        EXPECT_EQ(dialog->Pending(), !c.closes) << c.name;
        dialog.reset(); // the release rolls back what is still open
        EXPECT_EQ(customerRates(), 2) << c.name;
    }
}

TEST_F(DefaultItemsTest, ANewLineIsForAnyEmployeeAndTakesTheChosenCode)
{
    items.LoadAccount("ACME");
    items.AddNewLine();
    items.Items.SetField("RATETYPE", 2);
    EXPECT_EQ(items.RateCodeList().size(), 2);
    EXPECT_TRUE(items.ChooseRateCode("E1"));
    EXPECT_EQ(items.Items.FieldByName("EMPID").AsInteger(), -1);
    // Three candidates from LoadAccount plus the new line.
    EXPECT_EQ(items.Items.RecordCount(), 4);
}
