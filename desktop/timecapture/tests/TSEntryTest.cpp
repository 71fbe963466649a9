/*
 * Tests the TSEntry object behind the timesheet without a window: finding the employee, starting,
 * numbering, listing and deleting entries, looking up codes and accounts, and keeping the panel
 * width. Entries go through window.posting().Save() into the test database and are read back
 * through DayList() or count(). Questions to the user are answered by scripted messages, so each
 * answer is queued before the call that asks. The panel width test needs no database and works on
 * a settings folder of its own.
 */
#include "EntryFixture.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/timecapture/TSEntry.h"

#include <QTemporaryDir>

using namespace desktop;

namespace {

class TSEntryTest : public EntryFixture {
protected:
    // Collects the instruction of each message asked, in order, so that one comparison checks the
    // wording, the number and the sequence.
    QStringList texts(const maker::ScriptedTaskMessages& script)
    {
        QStringList t;
        for (const auto& m : script.asked())
            t << m.instruction;
        return t;
    }
};

} // namespace

// The employee comes from the log-in when none was given. "USER1" is linked to E1 first; "NOBODY"
// matches no user, which leaves EmployeeID empty and noEmployee() true.
TEST_F(TSEntryTest, EmployeeFromTheLogInOrNone)
{
    run("UPDATE ZYNUSERS SET CRMID = 'USER1' WHERE EMPID = 'E1'");
    struct Case {
        const char* login;
        bool found;
        const char* id;
    } cases[] = {{"USER1", true, "E1"}, {"NOBODY", false, ""}};
    for (const Case& c : cases) {
        LoginUserID = c.login;
        TSEntry window;
        EXPECT_EQ(window.LoadEmployee(), c.found) << c.login;
        EXPECT_EQ(window.noEmployee(), !c.found) << c.login;
        EXPECT_EQ(window.EmployeeID, c.id) << c.login;
        EXPECT_TRUE(window.DayList().isEmpty());
    }
    // LoginUserID is still "NOBODY" here, so LoadEmployee() can succeed only through the ID passed
    // to the constructor. Switching must also reach posting(), or entries would be posted for the
    // employee before.
    TSEntry given("E2", "Employee E2");
    EXPECT_TRUE(given.LoadEmployee());
    given.SwitchEmployee("E1");
    EXPECT_EQ(given.EmployeeName, "Employee E1");
    EXPECT_EQ(given.posting().windowEmployee(), "E1");
}

TEST_F(TSEntryTest, NewEntriesSaveIntoTheDayList)
{
    TSEntry window("E1", "Employee E1");
    window.LoadEmployee();
    EntryRecord e = window.NewEntry();
    EXPECT_EQ(e.RATETYPE, 1);
    EXPECT_EQ(e.WORKDATE.value(), QDate::currentDate());
    e.ACCOUNTNR = "NOOT";
    e.RATEID = "A3";
    // A TimeOfDay is built from a fraction of a day: 9 / 24.0 is 09:00, 10 / 24.0 is 10:00, which
    // makes one hour.
    e.TIMESTART = TimeOfDay(9 / 24.0);
    e.TIMEEND = TimeOfDay(10 / 24.0);
    messages.answer(maker::mrYes); // assign a bill number
    ASSERT_EQ(window.posting().Save(e), EntryPosting::SaveResult::Saved);
    EXPECT_EQ(e.BILLNO.trimmed(), "TB000001");

    run("INSERT INTO BILLING (ID, EMPID, BILLED, RATETYPE, WORKDATE) VALUES (9999, 'E1', 1, 1, '2026-01-01')"); // billed: not listed
    const auto rows = window.DayList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, e.ID);
    EXPECT_EQ(rows[0].name, "No Overtime");
    EXPECT_EQ(rows[0].rateDescr, "Activity A3");
    EXPECT_EQ(rows[0].rateTypeDescr, "Activity");
    // One hour at the 60 an hour of A3 gives 60.
    EXPECT_DOUBLE_EQ(rows[0].billTotal, 60);

    // A second entry without a number: the last one seen is offered first.
    window.SeeBillNo(e.BILLNO.trimmed());
    EntryRecord next = window.NewEntry();
    // While it lives, this local script receives the questions instead of the fixture's messages,
    // so only the two asked below are counted.
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrYes);
    window.AssignNextBillNo(next);
    EXPECT_EQ(next.BILLNO.trimmed(), "TB000001");
    // Refusing the last number moves on to the next one: TB000001 was offered, so the entry gets
    // TB000002.
    script.answer(maker::mrNo);
    window.AssignNextBillNo(next);
    EXPECT_EQ(next.BILLNO.trimmed(), "TB000002");
    EXPECT_EQ(texts(script), QStringList(2, "Do you wish to use the last assigned bill number"));
}

TEST_F(TSEntryTest, LookupsAndAccountChecks)
{
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "GRP"}, {"NAME", "Group"}, {"GRPACCOUNT", 1}});
    insert("ACTIVITY", {{"ACTIVITYCODE", "OLD"}, {"ACTDESCRIPTION", "Blocked code"}, {"BLOCKED", 1}});
    EXPECT_EQ(TSEntry().RateCodes(1).size(), 3);
    EXPECT_EQ(TSEntry().RateCodes(2).value(0).code, "X1");
    EXPECT_EQ(TSEntry().RateCodes(3).value(0).description, "Filing");
    struct Case {
        const char* account;
        bool valid;
        QStringList messages;
    } cases[] = {
        {"C1", true, {}},
        {"", true, {}},
        {"NONE", false, {"Account number entered is not valid"}},
        {"GRP", true, {"The selected account is linked to a group of companies. Please make sure you have used the correct account for "
                       "the completed work."}},
    };
    // A message does not mean a refusal. "GRP" is a group account, so it warns and still returns
    // true; an empty account passes without a word, and only the unknown "NONE" returns false.
    for (const Case& c : cases) {
        maker::ScriptedTaskMessages script;
        EXPECT_EQ(TSEntry().CheckAccount(c.account), c.valid) << c.account;
        EXPECT_EQ(texts(script), c.messages) << c.account;
    }
    EXPECT_TRUE(TSEntry::ShowsBlocked("BLOCK"));
    EXPECT_FALSE(TSEntry::ShowsBlocked("C1"));
}

TEST_F(TSEntryTest, DeleteAsksFirstAndShowsARefusal)
{
    TSEntry window("E1");
    window.LoadEmployee();
    EntryRecord e = entry("NOOT", "A3", QTime(9, 0), QTime(10, 0));
    ASSERT_EQ(window.posting().Save(e), EntryPosting::SaveResult::Saved);
    messages.answer(maker::mrNo);
    EXPECT_FALSE(window.DeleteEntry(e.ID));
    EXPECT_EQ(count(), 1);
    messages.answer(maker::mrYes);
    EXPECT_TRUE(window.DeleteEntry(e.ID));
    EXPECT_EQ(count(), 0);

    // a delete the database refuses is shown with its reason, and the entry stays
    EntryRecord kept = entry("NOOT", "A3", QTime(11, 0), QTime(12, 0));
    ASSERT_EQ(window.posting().Save(kept), EntryPosting::SaveResult::Saved);
    // The trigger makes the database itself refuse the delete, so the reason shown must come from
    // the exception's own text.
    run("CREATE EXCEPTION E_KEPT 'Kept by the office'");
    run("CREATE TRIGGER BILLING_KEPT FOR BILLING BEFORE DELETE AS BEGIN EXCEPTION E_KEPT; END");
    const auto before = messages.asked().size();
    // Two answers are needed, mrYes for the question and mrOK for the message about the refusal,
    // which is why the count grows by two.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    EXPECT_FALSE(window.DeleteEntry(kept.ID));
    ASSERT_EQ(messages.asked().size(), before + 2);
    EXPECT_EQ(messages.asked().last().instruction, "The entry could not be deleted");
    EXPECT_TRUE(messages.asked().last().content.contains("Kept by the office")) << messages.asked().last().content.toStdString();
    EXPECT_EQ(count(), 1);
}

// With an empty settings folder the width is the default 209; once 333 is saved, it is read back
// from there. The variable belongs to the whole process, so the former folder is put back at the
// end.
TEST(TSEntryPanel, WidthKeptInTheSettingsFile)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(TSEntry::LoadPanelWidth(), 209);
    TSEntry::SavePanelWidth(333);
    EXPECT_EQ(TSEntry::LoadPanelWidth(), 333);
    qputenv("XDG_DATA_HOME", old);
}
