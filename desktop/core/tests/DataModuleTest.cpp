/*
 * Checks how TfbData connects to a company database, prepares it, and copes with a lost or failed
 * connection. Connect takes its target and login from global settings, which the fixture fills
 * before each test, and then calls the functions in data.steps, which the tests replace to record
 * or interrupt the sequence. Test data is written through separate short-lived connections, while
 * results are mostly read back through the module's own connection, so the module must be
 * connected at that point. Tests that change a global or drop an index put it back before the next
 * part depends on it.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// Gives each test its own company database with three users whose ENABLED values differ: 1, NULL
// and 0. The NULL and the 0 let a test tell a flag that was not set from a user who was switched
// off.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBServerAddress.clear();
        DatabaseName = company.path();
        LoginUserID = TempDatabase::user();
        LoginPassword = TempDatabase::password();
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('SYSDBA', 'System User', '', 1)");
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('ANNA', 'Anna', 'old', NULL)");
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('BEN', 'Ben', 'pw', 0)");
    }

    // Opens a connection of its own for each call and commits, so it works before the module
    // connects and its changes are visible to the module afterwards.
    void run(const QString& sql)
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    // Reads the first column of the first row as text through the module's connection, so data
    // must be connected and the statement must yield a row. The callers use counts or a lookup of
    // one user.
    QString scalar(TfbData& data, const QString& sql)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        Query q(data.zynDB, tr, sql);
        q.ExecQuery();
        const QString value = q.Fields(0).AsString();
        tr.Commit();
        return value;
    }

    TempDatabase company = TempDatabase::Company();
};

} // namespace

TEST_F(DataModule, ConnectRunsTheStepsInOrderAndClearsStoredPasswords)
{
    TfbData data;
    // Each step adds a word to this list, so one comparison checks both that every step ran and in
    // which order. enableActions serves both directions and records which one was asked for.
    QStringList order;
    data.steps.registerReportDataSource = [&] { order << "odbc"; };
    data.steps.showConnected = [&] { order << "status"; };
    data.steps.enableActions = [&](bool on) { order << (on ? "enable" : "disable"); };
    data.steps.showAccountsLinkActions = [&] { order << "ledger"; };
    data.steps.checkDBVersion = [&] { order << "version"; };
    data.steps.setSpellingFiles = [&] { order << "spelling"; };
    data.steps.checkProgramVersion = [&] { order << "program"; };
    data.steps.activateSecurity = [&] { order << "security"; };
    data.steps.showDisconnected = [&] { order << "status off"; };
    data.Connect();
    EXPECT_EQ(order, QStringList({"odbc", "status", "enable", "ledger", "version", "spelling", "program", "security"}));
    // Zero rows means that Anna's and Ben's stored passwords are gone and that Anna's NULL flag
    // has been given a value.
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM ZYNUSERS WHERE PASSWD <> '' OR ENABLED IS NULL"), "0");
    EXPECT_EQ(scalar(data, "SELECT ENABLED FROM ZYNUSERS WHERE CRMID = 'BEN'"), "0"); // a disabled user stays so
    EXPECT_EQ(data.tblUserDetails.RecordCount(), 3);

    order.clear();
    data.Disconnect();
    // Disconnecting updates the status first and then switches the actions off, through the same
    // enableActions step that Connect used.
    EXPECT_EQ(order, QStringList({"status off", "disable"}));
    EXPECT_FALSE(data.Connected());
    EXPECT_FALSE(data.tblUserDetails.Active());
}

// The version step disconnects from inside Connect. Connect has to notice this when the step
// returns and leave out what follows, here the security step, which would otherwise run without a
// connection.
TEST_F(DataModule, AVersionCheckThatLogsOutStopsTheRemainingSteps)
{
    TfbData data;
    bool securityActivated = false;
    data.steps.checkDBVersion = [&] { data.Disconnect(); };
    data.steps.activateSecurity = [&] { securityActivated = true; };
    data.Connect();
    EXPECT_FALSE(data.Connected());
    EXPECT_FALSE(securityActivated);
}

TEST_F(DataModule, NewSecurityRowsGetGuidKeysAndDeletingAGroupTakesItsRows)
{
    // The rows of the group are stored before the group itself exists; the rows of 'Other' are
    // there to show that the delete does not reach too far.
    run("INSERT INTO TBLGRPACCESS (GROUPNAME, GRPPERMISSION) VALUES ('Billing', 'frmBills.Run')");
    run("INSERT INTO TBLGRPMEMBER (USERNAME, GROUPNAME) VALUES ('ANNA', 'Billing')");
    run("INSERT INTO TBLGRPACCESS (GROUPNAME, GRPPERMISSION) VALUES ('Other', 'frmX.Run')");
    TfbData data;
    data.Connect();
    data.tblGroups.Append();
    // The blanks around the name are deliberate: the delete further down must still find the rows
    // stored under 'Billing'.
    data.tblGroups.SetField("GROUPNAME", " Billing ");
    data.tblGroups.Post();
    // A GUID in text form without braces has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(data.tblGroups.FieldByName("ID").AsString().size(), 36);

    data.tblGroups.Delete();
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM TBLGRPACCESS WHERE GROUPNAME = 'Billing'"), "0");
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM TBLGRPMEMBER"), "0");
    // The one remaining row belongs to 'Other'.
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM TBLGRPACCESS"), "1");
    EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM TBLGROUPS"), "0");
}

TEST_F(DataModule, ColumnExistsLooksAtTheSystemTablesAndChangesNothing)
{
    TfbData data;
    data.Connect();
    Transaction& tr = data.TransWrite;
    EXPECT_TRUE(ColumnExists("UPDATEDON", "BILLING", data.zynDB, tr));
    EXPECT_FALSE(ColumnExists("NO_SUCH_COLUMN", "BILLING", data.zynDB, tr));
    EXPECT_FALSE(ColumnExists("UPDATEDON", "NO_SUCH_TABLE", data.zynDB, tr));
    // The lookups were handed the module's write transaction and must not leave it open, or a
    // later user of it would start inside a transaction already running.
    EXPECT_FALSE(tr.InTransaction());
}

// Goes through the three outcomes in turn on one module: Cancel, a Retry that succeeds and a Retry
// that fails. The function returns true just when the connection is back.
TEST_F(DataModule, LostConnectionAsksAndCancelCloses)
{
    TfbData data;
    data.Connect();
    maker::ScriptedTaskMessages answers;
    answers.answer(2); // Cancel
    EXPECT_FALSE(data.zynDBLostConnect(FbError("Error reading data from the connection.", 335544726L)));
    ASSERT_EQ(answers.asked().size(), 1);
    const maker::TaskMessage& asked = answers.asked().front();
    EXPECT_EQ(asked.content, "Connection Lost -> " + company.path() +
                                 "\r\rMessage: Error reading data from the connection.\r\rWhat would you like to do ");
    EXPECT_EQ(asked.buttons, maker::cbRetry | maker::cbCancel);
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_FALSE(data.Connected());

    // Takes out the pause before reconnecting, so the retries below do not slow the test. Connect
    // is then called again because Cancel closed the connection.
    data.ReconnectWaitMs = 0;
    data.Connect();
    answers.answer(4); // Retry: the server is back, so the program connects again
    EXPECT_TRUE(data.zynDBLostConnect(FbError("lost", 335544726L)));
    EXPECT_TRUE(data.Connected());

    // Retry while the database is still out of reach: the failure is shown, the program stays disconnected
    const QString kept = DatabaseName;
    DatabaseName = company.path() + ".missing";
    // Two answers this time: Retry to the question, then OK to the message about the failed
    // attempt. With the two earlier questions that makes the four counted below.
    answers.answer(4).answer(maker::mrOK);
    EXPECT_FALSE(data.zynDBLostConnect(FbError("lost", 335544726L)));
    DatabaseName = kept;
    ASSERT_EQ(answers.asked().size(), 4);
    EXPECT_EQ(answers.asked().last().instruction, "The connection could not be made again");
    EXPECT_FALSE(answers.asked().last().content.isEmpty()) << "the server's text";
    EXPECT_FALSE(data.Connected());
}

TEST_F(DataModule, ConnectFailuresAreRaisedWithTheServerText)
{
    TfbData data;
    DatabaseName = company.path() + ".missing";
    EXPECT_THROW(data.Connect(), FbError);
    EXPECT_FALSE(data.Connected());
    FBServerAddress = "DBSRV";
    FBProtocol = "IPX"; // no such protocol: the path is empty
    DatabaseName = company.path();
    // Written as try and catch instead of EXPECT_THROW because the text of the error is checked as
    // well; FAIL reports a Connect that returns normally.
    try {
        data.Connect();
        FAIL();
    } catch (const FbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    FBServerAddress.clear();
}

// A company database made before the index of one account's entries by work date: a connect adds it
// without asking when it may change the table and no other program is attached; otherwise the
// database stays as it is and the connect goes on.
TEST_F(DataModule, AMissingEntriesIndexIsAddedByAConnectThatMayAndIsAlone)
{
    run("UPDATE ZYNUSERS SET ENABLED = 1 WHERE CRMID = 'ANNA'");
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        // Gives ANNA the program's role, so her connect works with the rights of an ordinary user,
        // unlike SYSDBA's.
        GrantProgramRole(db, tr, "ANNA");
        tr.Commit();
    }
    const struct {
        const char* user;
        bool otherAttached;
        bool added;
    } cases[] = {
        {"ANNA", false, false},  // the program's role gives no right to change the table
        {"SYSDBA", true, false}, // another workstation is attached
        {"SYSDBA", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.otherAttached ? " beside another" : " alone"));
        // Every round starts without the index, so every round must also end with it, or this DROP
        // would fail in the next one.
        run("DROP INDEX IDX_BILLING12");
        // Declared outside the if so that the second connection stays open until the round ends
        // and is still attached during Connect.
        platform::firebird::Database other;
        if (c.otherAttached)
            company.connect(other);
        LoginUserID = c.user;
        TfbData data;
        int versionChecks = 0;
        data.steps.checkDBVersion = [&] { ++versionChecks; };
        ASSERT_TRUE(data.Connect());
        // One call shows that the connect went on past the index, whether or not it was added, and
        // ran the later steps once.
        EXPECT_EQ(versionChecks, 1);
        EXPECT_EQ(scalar(data, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_BILLING12'"),
                  c.added ? "1" : "0");
        EXPECT_TRUE(data.Connected());
        // The module lets go of the database before the index is created again below or dropped in
        // the next round.
        data.Disconnect();
        if (!c.added)
            run("CREATE INDEX IDX_BILLING12 ON BILLING (ACCOUNTNR, WORKDATE)");
    }
}
