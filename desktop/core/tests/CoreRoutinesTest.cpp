/*
 * Checks the shared look-up and helper routines: customer and project readers, billed value,
 * monthly commitment, project deletion, message splitting and week numbers. The routines take no
 * database argument, so the fixture connects the data module to a temporary company database
 * before each test. Tests write their rows through committed transactions and then compare the
 * routine's answer, including the neutral one for a missing row or a null column. The last two
 * suites are plain tables of input and expected output and need no database.
 */
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

class CoreRoutines : public ::testing::Test {
protected:
    void SetUp() override { company.connect(data.zynDB); }

    // Commits each statement by itself, so the routines, which read in transactions of their own,
    // can see the row.
    void run(const QString& sql)
    {
        Transaction tr(data.zynDB, TransactionKind::Write);
        Query q(data.zynDB, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    int count(const QString& sql)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        Query q(data.zynDB, tr, sql);
        q.ExecQuery();
        // Takes the first field of the first row, so it suits queries such as COUNT(*) that return
        // exactly one.
        return q.Fields(0).AsInteger();
    }

    // Declared before the data module, so it is destroyed after it: the connection goes first and
    // the temporary database last.
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

} // namespace

TEST_F(CoreRoutines, CustomerReadersGiveTheColumnOrANeutralValue)
{
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, ADDRESS1, ADDRESS2, BLOCKED, GRPACCOUNT, FIXEDFEE) "
        "VALUES ('ACC01', 'Acme', '1 Main Road', 'Cape Town', 1, 1, 1500.5)");
    // Leaves the other columns null, to show that a null flag reads as false and a null fee as 0.
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('ACC02', 'Plain')");
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE) VALUES (7, 'ACC02', 'P7')");

    EXPECT_EQ(GetCustomerName("ACC01"), "Acme");
    EXPECT_EQ(GetCustomerName("NOSUCH"), "");
    EXPECT_TRUE(CustomerExists("ACC02"));
    EXPECT_FALSE(CustomerExists("acc02")) << "account numbers match exactly";
    EXPECT_TRUE(IsCustomerBlocked("ACC01"));
    EXPECT_FALSE(IsCustomerBlocked("ACC02"));
    EXPECT_FALSE(IsCustomerBlocked("NOSUCH"));
    EXPECT_TRUE(IsGroupAccount("ACC01"));
    EXPECT_FALSE(IsGroupAccount("ACC02"));
    EXPECT_DOUBLE_EQ(GetCustomerFixedFee("ACC01"), 1500.5);
    EXPECT_DOUBLE_EQ(GetCustomerFixedFee("ACC02"), 0);
    EXPECT_EQ(GetProjectAccount(7), "ACC02");
    EXPECT_EQ(GetProjectAccount(8), "");

    // Six lines always, blank ones kept.
    EXPECT_EQ(GetCustomerAddress("ACC01"), "Acme\r\n1 Main Road\r\nCape Town\r\n\r\n\r\n");
    // An unknown account still gives the full six lines: five line breaks with nothing between
    // them.
    EXPECT_EQ(GetCustomerAddress("NOSUCH"), "\r\n\r\n\r\n\r\n\r\n");
    // An account with a quote in it is a value, not part of the statement.
    EXPECT_FALSE(CustomerExists("X' OR '1'='1"));
}

TEST_F(CoreRoutines, DailyBilledValueCountsBillableActivityThatWasNotUndone)
{
    // The last four fields are text placed in the statement as it stands, so a case can write NULL
    // as well as a number.
    struct Entry {
        const char* emp;
        const char* date;
        int billType, rateType;
        const char* undone; // SQL value
        const char* qty;
        const char* rate;
        const char* woff;
    };
    // The entries marked as undone, not chargeable, expense, other day and other employee each
    // fail one single condition, so a condition that is not applied changes the total. A null
    // undone flag counts as not undone.
    const Entry entries[] = {
        {"E1", "2026-03-02", 1, 1, "NULL", "2", "100", "NULL"}, // 200
        {"E1", "2026-03-02", 1, 1, "0", "1.5", "200", "-50"},   // 250
        {"E1", "2026-03-02", 1, 1, "1", "3", "100", "0"},       // undone
        {"E1", "2026-03-02", 2, 1, "0", "3", "100", "0"},       // not chargeable
        {"E1", "2026-03-02", 1, 2, "0", "3", "100", "0"},       // expense
        {"E1", "2026-03-03", 1, 1, "0", "3", "100", "0"},       // other day
        {"E2", "2026-03-02", 1, 1, "0", "3", "100", "0"},       // other employee
        {"E1", "2026-03-02", 1, 1, "0", "NULL", "100", "25"},   // only the write-off counts
    };
    for (const Entry& e : entries)
        run(QString("INSERT INTO BILLING (EMPID, WORKDATE, BILLTYPE, RATETYPE, BILLUNDONE, QTY, RATE, RATEWOFF) "
                    "VALUES ('%1', '%2', %3, %4, %5, %6, %7, %8)")
                .arg(e.emp, e.date)
                .arg(e.billType)
                .arg(e.rateType)
                .arg(e.undone, e.qty, e.rate, e.woff));

    // Each entry is worth quantity times rate plus the write-off, which is negative when it lowers
    // the value: 200 + (300 - 50) + (0 + 25) = 475. The null quantity counts as 0 and does not
    // wipe out its entry's write-off.
    EXPECT_DOUBLE_EQ(GetDailyBilledValue("E1", QDate(2026, 3, 2)), 475);
    EXPECT_DOUBLE_EQ(GetDailyBilledValue("E1", QDate(2026, 3, 4)), 0);
    EXPECT_DOUBLE_EQ(GetDailyBilledValue("NOSUCH", QDate(2026, 3, 2)), 0);
}

TEST_F(CoreRoutines, CommitBillableOfTheMonth)
{
    run("INSERT INTO EMPBILLCOMMIT (ID, USERID, YEARNO, MONTHNO, COMMITBILLABLE) VALUES (1, 5, 2026, 3, 42000)");
    run("INSERT INTO EMPBILLCOMMIT (ID, USERID, YEARNO, MONTHNO, COMMITBILLABLE) VALUES (2, 5, 2026, 4, 38000)");
    EXPECT_DOUBLE_EQ(GetCommitBillable(5, 2026, 3), 42000);
    EXPECT_DOUBLE_EQ(GetCommitBillable(5, 2026, 4), 38000);
    // User, year and month must all match; March of another year gives 0 and not the nearest
    // figure.
    EXPECT_DOUBLE_EQ(GetCommitBillable(5, 2025, 3), 0);
    EXPECT_DOUBLE_EQ(GetCommitBillable(6, 2026, 3), 0);
}

TEST_F(CoreRoutines, DeleteProjectRemovesStagesMemosAndTheProjectOrNothing)
{
    // Project 11 is the control that must survive. A project memo carries the ID of its project
    // and a stage memo the ID of its stage, so deleting stage memos depends on knowing the
    // project's stages.
    const auto seed = [&] {
        run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE) VALUES (10, 'ACC01', 'P10')");
        run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE) VALUES (11, 'ACC01', 'P11')");
        run("INSERT INTO PROJECTMEMO (ID, NOTES) VALUES (10, 'memo 10')");
        run("INSERT INTO PROJECTMEMO (ID, NOTES) VALUES (11, 'memo 11')");
        run("INSERT INTO PROJECTSTAGE (ID, PROJECTID, STAGECODE) VALUES (100, 10, 'S1')");
        run("INSERT INTO PROJECTSTAGE (ID, PROJECTID, STAGECODE) VALUES (101, 10, 'S2')");
        run("INSERT INTO PROJECTSTAGE (ID, PROJECTID, STAGECODE) VALUES (110, 11, 'S1')");
        for (int stage : {100, 101, 110})
            run(QString("INSERT INTO PROJECTSTAGEMEMO (ID, NOTES) VALUES (%1, 'stage memo')").arg(stage));
    };
    // Counts in the order projects, project memos, stages, stage memos; the seed gives 2, 2, 3, 3.
    const auto left = [&] {
        return QList<int>{count("SELECT COUNT(*) FROM PROJECTS"), count("SELECT COUNT(*) FROM PROJECTMEMO"),
                          count("SELECT COUNT(*) FROM PROJECTSTAGE"), count("SELECT COUNT(*) FROM PROJECTSTAGEMEMO")};
    };
    seed();

    // The last step fails: the stage memos, stages and memo deleted before it come back.
    platform::firebird::ExecuteImmediate(data.zynDB, "CREATE EXCEPTION E_KEEP_PROJECT 'project is kept'");
    platform::firebird::ExecuteImmediate(
        data.zynDB, "CREATE TRIGGER KEEP_PROJECT FOR PROJECTS BEFORE DELETE AS BEGIN EXCEPTION E_KEEP_PROJECT; END");
    // The trigger refuses the delete on PROJECTS. The routine has to turn that error into false,
    // and the full counts show that its earlier deletes were rolled back.
    EXPECT_FALSE(DeleteProject(10));
    EXPECT_EQ(left(), QList<int>({2, 2, 3, 3}));
    // A failed delete must not leave the update transaction open, or later work could end up
    // inside it.
    EXPECT_FALSE(data.UpdateTrans.InTransaction());

    platform::firebird::ExecuteImmediate(data.zynDB, "DROP TRIGGER KEEP_PROJECT");
    EXPECT_TRUE(DeleteProject(10));
    EXPECT_EQ(left(), QList<int>({1, 1, 1, 1})) << "only project 11 and its rows stay";
    // The counts alone would not tell which stage memo is left; it has to be the one of project
    // 11.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTSTAGEMEMO WHERE ID = 110"), 1);
    EXPECT_TRUE(DeleteProject(99)) << "an unknown project deletes nothing";
}

// Only the first two bars divide: the code is before the first, the text between them, and all the
// rest is the address. So "54|a|b|c" gives the address "b|c", and a message without a bar is all
// address. With one bar the text stays empty and the part after the bar becomes the address.
TEST(SplitBroadcastMessage, SplitsCodeTextAndAddress)
{
    const struct {
        const char* datagram;
        const char* code;
        const char* text;
        const char* address;
    } cases[] = {
        {"54|Entry Form Open|10.0.0.5", "54", "Entry Form Open", "10.0.0.5"},
        {"50|Yes I have the time entry screen open|192.168.1.20", "50", "Yes I have the time entry screen open", "192.168.1.20"},
        {"54|Entry Form Open|", "54", "Entry Form Open", ""},
        {"no bars at all", "", "", "no bars at all"},
        {"54|only one bar", "54", "", "only one bar"},
        {"54|a|b|c", "54", "a", "b|c"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const TBroadcastMsg msg = SplitBroadcastMessage(c.datagram);
        EXPECT_EQ(msg.code, c.code) << c.datagram;
        EXPECT_EQ(msg.text, c.text) << c.datagram;
        EXPECT_EQ(msg.address, c.address) << c.datagram;
    }
}

// ISO weeks start on Monday, and week 1 is the one with the year's first Thursday, so days around
// New Year may belong to the neighbouring year. For 2026, week 1 starts on 29 December 2025; 15
// June is 168 days or 24 full weeks later, hence week 25.
TEST(ReportWeekOfTheYear, IsTheIsoWeek)
{
    const struct {
        QDate date;
        int week;
    } cases[] = {
        {QDate(2026, 1, 1), 1},   // a Thursday: week 1
        {QDate(2021, 1, 3), 53},  // a Sunday still in the last week of 2020
        {QDate(2024, 12, 30), 1}, // a Monday in week 1 of 2025
        {QDate(2026, 6, 15), 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportWeekOfTheYear(c.date), c.week) << c.date.toString(Qt::ISODate).toStdString();
}
