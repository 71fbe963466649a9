#include "desktop/timecapture/Customers.h"
#include "desktop/timecapture/Projects.h"

#include "MasterDataFixture.h"

#include <functional>

using namespace desktop;
using timecapture_tests::MasterDataTest;

namespace {

// A customer with one row in every detail list and a project with a stage; a trigger refuses the
// deletes of one table, as another workstation's lock or a rule of the database would.
class RefusedDeletesTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('ACME', 'Acme Ltd', 'STD')");
        run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('CONS', 'Consulting', 0)");
        run("INSERT INTO ACCDELIVERY (ACCOUNTNR, DELCODE, NAME) VALUES ('ACME', 'HQ', 'Head office')");
        run("INSERT INTO CUSTOMERRATE (ID, ACCOUNTNR, EMPID, RATETYPE, RATEID) VALUES (11, 'ACME', -1, 1, 'CONS')");
        run("INSERT INTO CUSTCONTRACT (ID, ACCOUNTNR, CONTRACTTYPE, EMPID, BLOCKED) VALUES (21, 'ACME', 1, '-1', 0)");
        run("INSERT INTO CONTRACTCODES (ID, CONTRACTID, ACTIVITYCODE, ACTIVITYTYPE) VALUES (22, 21, 'CONS', 1)");
        run("INSERT INTO CONTRACTHEADER (ID, ACCOUNTNO, FEE, HOURS) VALUES (31, 'ACME', 1000, 10)");
        run("INSERT INTO CONTRACTLINES (ID, HEADERID, HRSSTART, HRSEND, RATETOUSE) VALUES (32, 31, 0, 10, 100)");
        run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Audit')");
        run("INSERT INTO PROJECTSTAGE (ID, PROJECTID, STAGECODE) VALUES (78, 77, 'S1')");
        run("INSERT INTO PROJECTSTAGEMEMO (ID, NOTES) VALUES (78, 'Plan first')");
        run("CREATE EXCEPTION E_KEPT 'Kept by the office'");
    }

    void refuseDeletesOf(const QString& table)
    {
        run(QStringLiteral("CREATE TRIGGER %1_KEPT FOR %1 BEFORE DELETE AS BEGIN EXCEPTION E_KEPT; END").arg(table));
    }

    Customers customers{data};
    Projects projects{data};
};

} // namespace

TEST_F(RefusedDeletesTest, ARefusedDeleteShowsTheDatabaseTextAndLeavesTheRows)
{
    CustomerContracts& contracts = customers.Contracts;
    const struct {
        const char* name;
        QString refusingTable;
        std::function<bool()> deleteAsked; // opens the list and deletes its row, as the window does
        QString rowsLeft;                   // counts the rows that must all still be there
        int expected;
    } cases[] = {
        {"delivery address", "ACCDELIVERY", [&] { return customers.DeleteDelivery(); }, "SELECT COUNT(*) FROM ACCDELIVERY", 1},
        {"customer rate", "CUSTOMERRATE", [&] { return customers.DeleteRate(); }, "SELECT COUNT(*) FROM CUSTOMERRATE", 1},
        {"contract", "CUSTCONTRACT", [&] { return contracts.DeleteContract(); },
         "SELECT (SELECT COUNT(*) FROM CUSTCONTRACT) + (SELECT COUNT(*) FROM CONTRACTCODES) FROM RDB$DATABASE", 2},
        {"contract code", "CONTRACTCODES",
         [&] {
             contracts.ContractChanged();
             return contracts.DeleteCode();
         },
         "SELECT COUNT(*) FROM CONTRACTCODES", 1},
        {"contract fee", "CONTRACTLINES", [&] { return contracts.DeleteContractFee(); },
         "SELECT (SELECT COUNT(*) FROM CONTRACTHEADER) + (SELECT COUNT(*) FROM CONTRACTLINES) FROM RDB$DATABASE", 2},
        {"contract rate line", "CONTRACTLINES", [&] { return contracts.DeleteRate(); }, "SELECT COUNT(*) FROM CONTRACTLINES", 1},
        {"project stage", "PROJECTSTAGE",
         [&] {
             projects.OpenProject(77);
             return projects.DeleteStage();
         },
         "SELECT COUNT(*) FROM PROJECTSTAGE", 1},
    };
    QStringList guarded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!guarded.contains(c.refusingTable)) {
            refuseDeletesOf(c.refusingTable);
            guarded << c.refusingTable;
        }
        ASSERT_TRUE(customers.OpenCustomer("ACME"));
        const auto before = messages.asked().size();
        messages.answer(maker::mrYes).answer(maker::mrOK);
        EXPECT_FALSE(c.deleteAsked());
        ASSERT_EQ(messages.asked().size(), before + 2) << "the question, then the refusal";
        EXPECT_TRUE(messages.asked().last().instruction.contains("Kept by the office")) << messages.asked().last().instruction.toStdString();
        EXPECT_EQ(count(c.rowsLeft), c.expected);
        projects.CloseAll();
    }
}

TEST_F(RefusedDeletesTest, AProjectWhoseDeleteIsRefusedStaysOnScreen)
{
    refuseDeletesOf("PROJECTS");
    projects.OpenProject(77);
    messages.answer(maker::mrYes).answer(maker::mrOK);
    EXPECT_FALSE(projects.DeleteCurrentProject());
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked().last().instruction.contains("Kept by the office")) << messages.asked().last().instruction.toStdString();
    EXPECT_TRUE(projects.IsOpen());
    EXPECT_EQ(projects.Project().FieldByName("PROJECTTITLE").AsString(), "Audit");
    EXPECT_EQ(projects.Stages().RecordCount(), 1);
    // one transaction: the stage and its notes, deleted before the project was refused, come back
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM PROJECTSTAGE) + (SELECT COUNT(*) FROM PROJECTSTAGEMEMO) FROM RDB$DATABASE"), 2);
}

TEST_F(RefusedDeletesTest, ContractCodesThatCannotFollowTheirContractAreShown)
{
    refuseDeletesOf("CONTRACTCODES");
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    messages.answer(maker::mrYes).answer(maker::mrOK);
    EXPECT_TRUE(customers.Contracts.DeleteContract());
    ASSERT_EQ(messages.asked().size(), 2);
    const QString shown = messages.asked().last().instruction;
    EXPECT_TRUE(shown.startsWith("The contract was deleted, but its activity codes could not be")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Kept by the office")) << shown.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTCONTRACT"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTCODES"), 1);
}
