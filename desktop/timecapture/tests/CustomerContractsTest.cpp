/*
 * Exercises a customer's contracts, their activity codes, the contract fee entry with its hour
 * bands, and the rate worked out from a contract. The fixture opens account ACME, and the rows
 * appended through the contracts object belong to it. Rows are appended, filled with SetField and
 * saved, and the outcome is then read back by SQL. The fee tests call OpenFee, then
 * CreateContract, then AddRate, because bands hang on the fee entry. The last test is different:
 * it seeds the tables directly and asks CheckContractRate() for the answer.
 */
#include "desktop/timecapture/ContractRateTest.h"
#include "desktop/timecapture/Customers.h"

#include "MasterDataFixture.h"

using namespace desktop;
using timecapture_tests::MasterDataTest;

namespace {

class ContractsTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        // The base SetUp() comes first because the insert and OpenCustomer() need its database. If
        // the ASSERT fails here, GoogleTest skips the test body, so no test runs without an open
        // customer.
        MasterDataTest::SetUp();
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('ACME', 'Acme Ltd', 'STD')");
        ASSERT_TRUE(customers.OpenCustomer("ACME"));
    }
    // Members are initialised in the order they are declared, so customers has to stay above the
    // reference to its Contracts member.
    Customers customers{data};
    CustomerContracts& contracts = customers.Contracts;
};

} // namespace

TEST_F(ContractsTest, ANewContractIsMonthlyForEveryEmployeeAndInForce)
{
    contracts.AppendContract();
    EXPECT_EQ(contracts.Contracts.FieldByName("CONTRACTTYPE").AsInteger(), 1);
    EXPECT_EQ(contracts.Contracts.FieldByName("ACCOUNTNR").AsString(), "ACME");
    // Employee "-1" stands for a contract that holds for every employee.
    EXPECT_EQ(contracts.Contracts.FieldByName("EMPID").AsString(), "-1");
    contracts.Contracts.SetField("BILLABLE", 0);
    contracts.Contracts.SetField("BILLHIGH", 10);
    ASSERT_TRUE(contracts.SaveContract());
    EXPECT_EQ(value("SELECT BLOCKED FROM CUSTCONTRACT WHERE ACCOUNTNR = 'ACME'").toInt(), 0);
    // A null value also converts to 0, so the check above would pass on an unset BLOCKED; this one
    // proves that a real 0 was written.
    EXPECT_FALSE(value("SELECT BLOCKED FROM CUSTCONTRACT WHERE ACCOUNTNR = 'ACME'").isNull());

    // an employee cleared (or blanked) is stored as a general contract
    for (const QVariant& cleared : {QVariant(), QVariant(QStringLiteral("   "))}) {
        contracts.Contracts.Edit();
        // An employee is stored first in each round, so that clearing the field is a real change
        // and "-1" cannot be left over from before.
        contracts.Contracts.SetField("EMPID", "E7");
        ASSERT_TRUE(contracts.SaveContract());
        contracts.Contracts.Edit();
        contracts.Contracts.SetField("EMPID", cleared);
        ASSERT_TRUE(contracts.SaveContract());
        EXPECT_EQ(value("SELECT EMPID FROM CUSTCONTRACT WHERE ACCOUNTNR = 'ACME'").toString(), "-1");
    }
}

TEST_F(ContractsTest, CodesBelongToTheFocusedContractAndGoWithIt)
{
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('CONS', 'Consulting', 0)");
    contracts.AppendContract();
    ASSERT_TRUE(contracts.SaveContract());
    const qint64 id = contracts.Contracts.FieldByName("ID").AsInt64();
    ASSERT_GT(id, 0);
    // Called once the contract is saved and has its ID, and before codes are appended, so that
    // they are filed under this contract. The count by CONTRACTID further down checks that.
    contracts.ContractChanged();

    contracts.AppendCode();
    EXPECT_EQ(contracts.ContractCodes.FieldByName("ACTIVITYTYPE").AsInteger(), 1);
    contracts.ContractCodes.SetField("ACTIVITYCODE", "CONS");
    ASSERT_TRUE(contracts.SaveCode());
    contracts.AppendCode();
    contracts.ContractCodes.SetField("ACTIVITYCODE", "  "); // a row without a code goes at once
    // Saving reports success even though the blank row is dropped, so only CONS remains.
    ASSERT_TRUE(contracts.SaveCode());
    EXPECT_EQ(contracts.ContractCodes.RecordCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTCODES WHERE CONTRACTID = :ID", {{"ID", id}}), 1);
    EXPECT_EQ(contracts.ActivityCodes().size(), 1);

    messages.answer(maker::mrNo);
    EXPECT_FALSE(contracts.DeleteContract());
    // The question comes up with No preselected, so pressing Enter by mistake deletes nothing.
    EXPECT_EQ(messages.asked()[0].defaultButton, maker::mrNo);
    messages.answer(maker::mrYes);
    EXPECT_TRUE(contracts.DeleteContract());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTCONTRACT"), 0);
    // Deleting the contract takes its codes along; no separate call removes them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTCODES"), 0);
}

TEST_F(ContractsTest, OnlyOneFeeEntryAndItsBandsFollowOnFromTheLastSaved)
{
    contracts.OpenFee();
    EXPECT_TRUE(contracts.CreateContract());
    EXPECT_EQ(contracts.ContractHeader.FieldByName("ACCOUNTNO").AsString(), "ACME");
    contracts.ContractHeader.SetField("HOURS", 10);
    contracts.ContractHeader.SetField("FEE", 500);

    contracts.AddRate(); // posts the entry first
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTHEADER WHERE ACCOUNTNO = 'ACME'"), 1);
    // The proposed start is the last covered hour plus 0.01. With no band saved yet, the 10 hours
    // of the fee give 10.01; after a band ending at 20 it is 20.01.
    EXPECT_DOUBLE_EQ(contracts.ContractLines.FieldByName("HRSSTART").AsDouble(), 10.01);
    contracts.ContractLines.SetField("HRSEND", 20);
    contracts.ContractLines.SetField("RATETOUSE", 90);
    ASSERT_TRUE(contracts.SaveRate());
    contracts.AddRate();
    EXPECT_DOUBLE_EQ(contracts.ContractLines.FieldByName("HRSSTART").AsDouble(), 20.01);
    contracts.ContractLines.SetField("HRSEND", 30);
    ASSERT_TRUE(contracts.SaveRate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), 2);

    EXPECT_FALSE(contracts.CreateContract()); // the account has its entry
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTHEADER"), 1);

    messages.answer(maker::mrYes);
    EXPECT_TRUE(contracts.DeleteContractFee());
    // Being the first entry in the list, this also shows that nothing before it asked a question,
    // not even the refused second CreateContract().
    EXPECT_EQ(messages.asked()[0].instruction, "Delete the Contract Fee Entry");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTHEADER"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), 0);
}

TEST_F(ContractsTest, AFeeBandEndingBelowItsStartOrOverlappingAnotherIsRefused)
{
    contracts.OpenFee();
    ASSERT_TRUE(contracts.CreateContract());
    // Two bands that touch but do not overlap are stored for the cases to run against. Their
    // starts are typed in, as the fee has no hours to propose one from.
    for (const auto& [from, to] : {std::pair{10.01, 20.0}, {20.01, 30.0}}) {
        contracts.AddRate();
        contracts.ContractLines.SetField("HRSSTART", from);
        contracts.ContractLines.SetField("HRSEND", to);
        ASSERT_TRUE(contracts.SaveRate());
    }
    // The cases fit one rule: bands overlap when one starts before the other ends and ends after
    // the other starts. For 15 to 25 against 10.01 to 20, 15 < 20 and 25 > 10.01, so it is
    // refused; 30 to 40 against 20.01 to 30 fails 30 < 30 and is saved. Saved cases stay in the
    // table, so their order matters: 35 to 45 is refused because of the 30 to 40 saved two cases
    // earlier. Where two bands are hit, the one with the lower start is named.
    const struct {
        double from, to;
        QString refusal; // empty: saved
    } cases[] = {
        {10.01, 10.0, "\"Hrs End\" 10.00 lies below \"Hrs Start\" 10.01: a band ends at or after its start."},
        {15.0, 25.0, "The band 15.00 to 25.00 overlaps the band 10.01 to 20.00 of this contract: each hour belongs to one band."},
        {29.0, 40.0, "The band 29.00 to 40.00 overlaps the band 20.01 to 30.00 of this contract: each hour belongs to one band."},
        {5.0, 50.0, "The band 5.00 to 50.00 overlaps the band 10.01 to 20.00 of this contract: each hour belongs to one band."},
        {30.0, 40.0, ""},  // shares the hour 30 with the band before: bands 10-20 and 20-30 are the usual way to write them
        {0.0, 10.01, ""},  // shares its end with the next band's start
        {35.0, 45.0, "The band 35.00 to 45.00 overlaps the band 30.00 to 40.00 of this contract: each hour belongs to one band."},
        {40.0, 40.0, ""},  // a band may end where it starts, at the end of another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const int before = count("SELECT COUNT(*) FROM CONTRACTLINES");
        const auto asked = messages.asked().size();
        contracts.AddRate();
        contracts.ContractLines.SetField("HRSSTART", c.from);
        contracts.ContractLines.SetField("HRSEND", c.to);
        EXPECT_EQ(contracts.SaveRate(), c.refusal.isEmpty());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), before + 1);
            continue;
        }
        // A refusal shows exactly one message and writes no row.
        ASSERT_EQ(messages.asked().size(), asked + 1);
        EXPECT_EQ(messages.asked().last().instruction, c.refusal);
        EXPECT_EQ(messages.asked().last().icon, maker::tiWarning);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), before);
        EXPECT_TRUE(Editing(contracts.ContractLines)) << "the typed band stays to be put right";
        // The refused band is still being edited and has to be dropped before the next case
        // appends its own.
        contracts.ContractLines.Cancel();
    }
    // a band changed in place is not compared with itself
    ASSERT_TRUE(contracts.ContractLines.Locate({"HRSSTART"}, {10.01}));
    contracts.ContractLines.Edit();
    // The new range lies inside the stored 10.01 to 20, so a check that counted the row itself
    // would refuse it.
    contracts.ContractLines.SetField("HRSEND", 19.5);
    EXPECT_TRUE(contracts.SaveRate());
}

TEST_F(ContractsTest, ABandWithoutFeeHoursOrSavedLineHasNoProposedStart)
{
    contracts.OpenFee();
    ASSERT_TRUE(contracts.CreateContract());
    // The fee's HOURS are unset and no band is saved, so there is no last hour to add 0.01 to. The
    // start stays null instead of becoming 0.01.
    contracts.AddRate();
    EXPECT_TRUE(contracts.ContractLines.FieldByName("HRSSTART").IsNull());
}

TEST_F(ContractsTest, TheRateTestShowsWhatTheContractRatingGives)
{
    run("INSERT INTO CUSTCONTRACT (ACCOUNTNR, CONTRACTTYPE, EMPID, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS, "
        "CONTRACTSTART, CONTRACTEND, BLOCKED) VALUES ('ACME', 1, '-1', 0, 10, 100, 150, '2026-01-01', '2026-12-31', 0)");
    // Eight of the contract's ten hours for March are used up by this entry, which leaves two.
    run("INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, HOURS, QTY, RATE) "
        "VALUES ('ACME', 'E7', 'CONS', 1, '2026-03-02', 1, 8, 8, 100)");
    // The last column is a rate, not a number of hours, and is 0 when nothing goes over. On 10
    // March, 8 + 4 = 12 hours exceed 10, so 2 fit at 100 and the rest is charged at 150.
    const struct {
        QDate date;
        int hours;
        double fitting, rate, over;
    } cases[] = {
        {QDate(2026, 3, 10), 1, 1, 100, 0},  // fits into the band's two remaining hours
        {QDate(2026, 3, 10), 4, 2, 100, 150}, // two hours still fit; the rest is over the contract hours
        {QDate(2026, 4, 10), 4, 4, 100, 0},  // a new month starts the band again
        {QDate(2027, 1, 10), 4, 0, 0, 0},    // no contract in force
    };
    for (const auto& c : cases) {
        const ContractAnswer a = CheckContractRate({"ACME", "E7", "CONS", c.date, c.hours});
        EXPECT_DOUBLE_EQ(a.fittingHours, c.fitting) << c.date.toString().toStdString() << " " << c.hours;
        EXPECT_DOUBLE_EQ(a.defaultRate, c.rate) << c.date.toString().toStdString() << " " << c.hours;
        EXPECT_DOUBLE_EQ(a.overHoursRate, c.over) << c.date.toString().toStdString() << " " << c.hours;
    }
}
