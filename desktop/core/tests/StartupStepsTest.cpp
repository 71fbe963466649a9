/*
 * Runs the steps around log-in against a temporary company database: comparing the program
 * version, working through queued e-mail, resetting the security policies and counting log-ins.
 * SetUp seeds the settings and user rows, then logs in through the program's own LogIn. Tests
 * write further rows over a separate connection and read results over the logged-in one, so what
 * they write has to be committed first. ScriptedTaskMessages stands in for the dialogs: answers
 * are queued before a call and the texts shown are read after it.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/ProgramVersion.h"
#include "desktop/core/QueuedEmail.h"
#include "desktop/core/SecurityReset.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/TempDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using testing_support::TempDatabase;

namespace {

// The program logged in as the administrator on a company database with its settings row.
class StartupSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        // LogIn gets a user and a password alone, so these globals have to name the database
        // before it is called. The rows go in earlier too, as the log-in is counted on the SYSDBA
        // row.
        FBServerAddress.clear();
        DatabaseName = company.path();
        FBAdminUser = TempDatabase::user(); // the administrator may reset the policies
        run("INSERT INTO SYSTEMOPT (ID, DBVERSION, APVERSION) VALUES (1, '39.0', '2.0.1.9')");
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)");
        ASSERT_EQ(LogIn(data, TempDatabase::user(), TempDatabase::password()).outcome, LoginOutcome::Accepted);
    }

    void run(const QString& sql)
    {
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        Query q(db, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    QString scalar(const QString& sql)
    {
        // Reads the first column of the first row as text, which is why counts are compared with
        // strings such as "1".
        return platform::firebird::InTransaction(data.TransRead, [&] {
            Query q(data.zynDB, data.TransRead, sql);
            q.ExecQuery();
            return q.Fields(0).AsString();
        });
    }

    QTemporaryDir xdg;
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

} // namespace

TEST_F(StartupSteps, ProgramVersionIsComparedAsText)
{
    struct Case {
        const char* program;
        const char* storedAfter;
        bool warned;
    };
    const Case cases[] = {
        {"2.0.1.9", "2.0.1.9", false},
        {"2.0.1.10", "2.0.1.9", true}, // sorts before as text: out of date, nothing stored
        {"2.0.2.0", "2.0.2.0", false}, // later: stored
        {"2.0.1.9", "2.0.2.0", true},
    };
    for (const Case& c : cases) {
        maker::ScriptedTaskMessages messages;
        CheckProgramVersion(c.program);
        EXPECT_EQ(scalar("SELECT APVERSION FROM SYSTEMOPT"), c.storedAfter) << c.program;
        ASSERT_EQ(messages.asked().size(), c.warned ? 1 : 0) << c.program;
        if (c.warned) {
            EXPECT_EQ(messages.asked().front().title, "Version out of date");
            EXPECT_EQ(messages.asked().front().content, "You are not on latest version of the software available\rPlease correct as soon as possible");
        }
    }
}

TEST_F(StartupSteps, QueuedEmailTellsWhenNothingWaitsAndAsksOtherwise)
{
    maker::ScriptedTaskMessages messages;
    ProcessQueuedEmail();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "No queued emails");
    EXPECT_EQ(messages.asked()[0].content, "There are no queued documents to send out");

    // A row whose customer has no address to send to is not offered: the customer is named.
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('ACME', 'Acme Ltd')");
    run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) VALUES ('/tmp/B0001.pdf', 'ACME', 1, 0)");
    ProcessQueuedEmail();
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].instruction, "The queued emails have no address to go to");
    EXPECT_TRUE(messages.asked()[1].content.endsWith("\r\rACME")) << messages.asked()[1].content.toStdString();

    // With an address on the customer the same queued row is now offered. The answer is queued
    // before the call, since the dialog asks within it; asked() keeps growing, so this is its
    // third entry.
    run("UPDATE ACCCUSTOMER SET EMAIL = 'accounts@acme.test' WHERE ACCOUNTNR = 'ACME'");
    messages.answer(maker::mrNo);
    ProcessQueuedEmail();
    ASSERT_EQ(messages.asked().size(), 3);
    EXPECT_EQ(messages.asked()[2].instruction, "Emails to send");
    EXPECT_EQ(messages.asked()[2].buttons, maker::cbYes | maker::cbNo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND WHERE EMAILSENT = 0"), "1"); // No sends nothing
}

TEST_F(StartupSteps, SecurityResetDeletesEveryPolicyOnlyAfterYes)
{
    run("INSERT INTO TBLGROUPS (ID, GROUPNAME) VALUES ('g1', 'Billing')");
    run("INSERT INTO TBLGRPMEMBER (USERNAME, GROUPNAME) VALUES ('SYSDBA', 'Billing')");
    run("INSERT INTO TBLPERMISSION (ID, PERMISSION) VALUES ('p1', 'frmDesktop.Edit_Customers')");
    // One number covers the three tables: one row in each gives 3. RDB$DATABASE has exactly one
    // row, so the sum comes back once.
    const QString count = "SELECT (SELECT COUNT(*) FROM TBLGROUPS) + (SELECT COUNT(*) FROM TBLGRPMEMBER) + "
                          "(SELECT COUNT(*) FROM TBLPERMISSION) FROM RDB$DATABASE";
    int enabled = 0;
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrNo).answer(maker::mrYes);
    // The queued answers are used up in order: No for this call, which must leave all rows and
    // skip the first callback, and Yes for the next.
    ResetSecurityPolicies(data, [&] { ++enabled; }, [](bool) {});
    EXPECT_EQ(scalar(count), "3");
    EXPECT_EQ(enabled, 0);
    ResetSecurityPolicies(data, [&] { ++enabled; }, [](bool) {});
    EXPECT_EQ(scalar(count), "0");
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(messages.asked().back().content.startsWith("All security policies, groups and memberships have been deleted"));
    EXPECT_TRUE(data.tblGroups.Active()); // opened again
}

TEST_F(StartupSteps, EveryLogInIsCountedWithItsDateAndTime)
{
    // SetUp logged in once.
    EXPECT_EQ(scalar("SELECT ACCESSCOUNT FROM ZYNUSERS WHERE CRMID = 'SYSDBA'"), "1");
    EXPECT_EQ(scalar("SELECT IIF(LASTACCESS = CURRENT_DATE, 1, 0) FROM ZYNUSERS WHERE CRMID = 'SYSDBA'"), "1") << "today";
    EXPECT_FALSE(scalar("SELECT LASTACCTIME FROM ZYNUSERS WHERE CRMID = 'SYSDBA'").isEmpty());
    run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED, ACCESSCOUNT) VALUES ('ANNA', 'Anna Smit', 1, 41)");
    // The same data object logs in again, so it is disconnected first; the second log-in takes
    // SYSDBA from 1 to 2.
    data.Disconnect();
    ASSERT_EQ(LogIn(data, TempDatabase::user(), TempDatabase::password()).outcome, LoginOutcome::Accepted);
    EXPECT_EQ(scalar("SELECT ACCESSCOUNT FROM ZYNUSERS WHERE CRMID = 'SYSDBA'"), "2");
    EXPECT_EQ(scalar("SELECT ACCESSCOUNT FROM ZYNUSERS WHERE CRMID = 'ANNA'"), "41") << "only the user who logs in";
}
