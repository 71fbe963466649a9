/*
 * Runs the security tables, the policy reset and the rules behind the two administration dialogs
 * against a temporary Firebird database. The fixture writes the users over a connection of its own
 * and then logs in through the global login settings, which Connect reads. Tests change data
 * through TfbData and the classes built on it, but check the raw rows over a fresh connection, so
 * only committed work counts. Refusals by the database are provoked with triggers that raise an
 * exception. Messages go to a scripted presenter, which has to exist before the call that shows
 * them.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SecurityReset.h"
#include "desktop/core/SecurityTables.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/security/PolicyEditor.h"
#include "platform/security/UserAdministration.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace desktop;
using namespace platform::security;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// A company with the users ANNA and BEN, connected as SYSDBA with the security tables open.
class SecurityTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings are globals that outlive a test, so each one is set again here, before
        // Connect, which takes no arguments.
        FBServerAddress.clear();
        DatabaseName = company.path();
        LoginUserID = TempDatabase::user();
        FBAdminUser = TempDatabase::user(); // the administrator may reset the policies
        LoginPassword = TempDatabase::password();
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)");
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('ANNA', 'Anna Smit', 1)");
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('BEN', 'Ben Botha', 1)");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // an unconnected database.
        ASSERT_TRUE(data.Connect());
    }

    // Runs one statement on a connection of its own and commits it, so that the connection under
    // test meets it as a change made by somebody else. It serves for rows as well as for
    // exceptions and triggers.
    void run(const QString& sql)
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    // Gives the first column of the first row, so the query must return one. Trimming removes the
    // blanks that pad a fixed-length CHAR column.
    QString scalar(const QString& sql)
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Read);
        Query q(db, tr, sql);
        q.ExecQuery();
        return q.Fields(0).AsString().trimmed();
    }

    // Every row of the five tables, as "table:columns" texts, sorted.
    QStringList securityRows()
    {
        QStringList rows;
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Read);
        // In SQL a text joined with NULL is NULL as a whole, so a group without a description
        // would lose its name too; COALESCE prevents that. The ID columns are left out because
        // their values cannot be predicted.
        for (const char* sql : {"SELECT 'G:' || GROUPNAME || ':' || COALESCE(DESCRIPTION, '') FROM TBLGROUPS",
                                "SELECT 'GA:' || GROUPNAME || ':' || GRPPERMISSION FROM TBLGRPACCESS",
                                "SELECT 'GM:' || USERNAME || ':' || GROUPNAME FROM TBLGRPMEMBER",
                                "SELECT 'P:' || FORMNAME || ':' || ITEMS || ':' || PERMISSION || ':' || ACTIONTYPE FROM TBLPERMISSION",
                                "SELECT 'UA:' || LOGINID || ':' || PERMISSION FROM TBLUSERACCESS"}) {
            Query q(db, tr, sql);
            for (q.ExecQuery(); !q.Eof(); q.Next())
                rows << q.Fields(0).AsString().trimmed();
        }
        // Rows come without a fixed order from a SELECT that has no ORDER BY. The sort is
        // case-sensitive, which puts "P:FrmDesktop" before "P:frmTSEntry" in the expected lists.
        rows.sort();
        return rows;
    }

    // Declared before the connection, so that the connection is destroyed while its database still
    // exists.
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

// The presenter of the tests, noting whether the hourglass was on when each message came.
class CursorWatchingMessages : public maker::ScriptedTaskMessages {
public:
    // Keeps a reference, not a copy, to see the flag as it is at each message. The flag must
    // therefore outlive the presenter.
    explicit CursorWatchingMessages(const bool& busy) : m_busy(busy) {}
    int present(const maker::TaskMessage& message) override
    {
        busyAtMessage << m_busy;
        return ScriptedTaskMessages::present(message);
    }
    // One entry per message, in the same order as asked(), so both lists can be read by the same
    // index.
    QList<bool> busyAtMessage;

private:
    const bool& m_busy;
};

} // namespace

TEST_F(SecurityTablesTest, ChangesAreStoredAndReadBack)
{
    SecurityTables tables(data);
    tables.AddGroup({"Billers", "Who may bill"});
    tables.SetMember("ANNA", "Billers", true);
    tables.SetMember("ANNA", "Billers", true); // once only
    tables.SetUserPermission("BEN", "Rates", true);
    tables.SetGroupPermission("Billers", "Billing", true);
    tables.WritePolicy({"FrmDesktop",
                        {{"Edit_Customers", "Billing", RefusedAction::Hide}, {"Setup_Settings", "Rates", RefusedAction::Disable}}});
    tables.WritePolicy({"frmTSEntry", {{"btnDelete", "Billing", RefusedAction::Disable}}});

    EXPECT_EQ(securityRows(), QStringList({"G:Billers:Who may bill", "GA:Billers:Billing", "GM:ANNA:Billers",
                                           "P:FrmDesktop:Edit_Customers:Billing:Hide", "P:FrmDesktop:Setup_Settings:Rates:Disable",
                                           "P:frmTSEntry:btnDelete:Billing:Disable", "UA:BEN:Rates"}));
    // 36 characters are the length of a GUID with its hyphens and without braces. MIN shows that
    // none of the three rules has a shorter key.
    EXPECT_EQ(scalar("SELECT MIN(CHAR_LENGTH(ID)) FROM TBLPERMISSION"), "36"); // GUID keys
    EXPECT_EQ(scalar("SELECT CHAR_LENGTH(ID) FROM TBLUSERACCESS"), "36");

    // A second connection reads the same.
    TfbData other;
    ASSERT_TRUE(other.Connect());
    SecurityTables stored(other);
    const SecurityDirectory d = stored.ReadDirectory();
    // ANNA has no grant of her own and holds Billing only through the group Billers, while BEN was
    // given Rates directly.
    EXPECT_EQ(GrantedPermissions(d, "ANNA"), QSet<QString>({"Billing"}));
    EXPECT_EQ(GrantedPermissions(d, "BEN"), QSet<QString>({"Rates"}));
    EXPECT_EQ(d.users.size(), 3);
    EXPECT_EQ(stored.ReadPolicy("frmDesktop").rules.size(), 2); // form names without regard to case

    // Writing a form's policy replaces only that form's rules; revoking removes the rows.
    tables.WritePolicy({"frmDesktop", {{"Edit_Projects", "Rates", RefusedAction::Hide}}});
    tables.SetUserPermission("BEN", "Rates", false);
    tables.SetMember("ANNA", "Billers", false);
    // Both old rules were stored under "FrmDesktop" and are gone, although the new policy was
    // written as "frmDesktop": replacing ignores case and keeps the new spelling. The rule of
    // frmTSEntry is untouched.
    EXPECT_EQ(securityRows(), QStringList({"G:Billers:Who may bill", "GA:Billers:Billing", "P:frmDesktop:Edit_Projects:Rates:Hide",
                                           "P:frmTSEntry:btnDelete:Billing:Disable"}));

    // Deleting a group takes its permissions and memberships with it.
    tables.SetMember("BEN", "Billers", true);
    // BEN was made a member just before, since ANNA's membership is already revoked and the
    // deletion would otherwise have none to remove.
    tables.DeleteGroup("Billers");
    // Rules name permissions and not groups, so the one that asks for Billing stays when the group
    // is gone.
    EXPECT_EQ(securityRows(), QStringList({"P:frmDesktop:Edit_Projects:Rates:Hide", "P:frmTSEntry:btnDelete:Billing:Disable"}));
}

TEST_F(SecurityTablesTest, ResetDeletesEverythingInOneTransactionOnlyAfterYes)
{
    SecurityTables tables(data);
    tables.AddGroup({"Billers", ""});
    tables.SetMember("ANNA", "Billers", true);
    tables.SetGroupPermission("Billers", "Billing", true);
    tables.SetUserPermission("BEN", "Rates", true);
    tables.WritePolicy({"frmDesktop", {{"Edit_Customers", "Billing", RefusedAction::Hide}}});
    const QStringList before = securityRows();
    // One row in each of the five tables, so a table the reset left out would show.
    ASSERT_EQ(before.size(), 5);

    // A failure in the middle (the fourth table refuses) leaves every row and says why.
    run("CREATE EXCEPTION E_KEEP 'Policies are kept'");
    run("CREATE TRIGGER TBLPERMISSION_KEEP FOR TBLPERMISSION BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END");
    // The reset switches this flag through setBusy and the presenter reads it by reference, which
    // ties each message to the state of the hourglass.
    bool busy = false;
    int busyCalls = 0;
    // Counts the calls of the callback that enables the menus, over the failed and the successful
    // reset together.
    int enabled = 0;
    const auto setBusy = [&](bool on) {
        busy = on;
        ++busyCalls;
    };
    {
        CursorWatchingMessages messages(busy);
        messages.answer(maker::mrNo);
        ResetSecurityPolicies(data, [&] { ++enabled; }, setBusy);
        EXPECT_EQ(busyCalls, 0); // no hourglass for No
        // Yes answers the question and OK closes the error message. With the question refused
        // before, that makes three messages, and the error is the one at index 2.
        messages.answer(maker::mrYes).answer(maker::mrOK);
        ResetSecurityPolicies(data, [&] { ++enabled; }, setBusy);
        // The tables cleared before the refusal must have their rows back, which holds only if all
        // deletions share one transaction.
        EXPECT_EQ(securityRows(), before);
        ASSERT_EQ(messages.asked().size(), 3);
        EXPECT_EQ(messages.asked()[2].icon, maker::tiError);
        EXPECT_TRUE(messages.asked()[2].content.contains("Policies are kept"));
        // The error appears while the hourglass is still on; the flag is off again only once the
        // reset has returned.
        EXPECT_EQ(messages.busyAtMessage, QList<bool>({false, false, true}));
        EXPECT_FALSE(busy);
        EXPECT_TRUE(data.tblPermission.Active()); // open again
        EXPECT_EQ(data.tblPermission.RecordCount(), 1);
    }

    run("DROP TRIGGER TBLPERMISSION_KEEP");
    data.Disconnect(); // statements prepared with the trigger go with the connection
    ASSERT_TRUE(data.Connect());
    CursorWatchingMessages messages(busy);
    messages.answer(maker::mrYes).answer(maker::mrOK);
    ResetSecurityPolicies(data, [&] { ++enabled; }, setBusy);
    EXPECT_TRUE(securityRows().isEmpty());
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].icon, maker::tiInformation) << messages.asked()[1].content.toStdString();
    EXPECT_EQ(messages.asked()[0].content,
              "This process will delete all security policies\rgroups, and assignments and enable all menus\r\rAre you sure that "
              "you wish to continue");
    EXPECT_TRUE(messages.asked()[1].content.startsWith("All security policies, groups and memberships have been deleted"));
    EXPECT_EQ(messages.busyAtMessage, QList<bool>({false, true}));
    EXPECT_FALSE(busy);
    EXPECT_EQ(enabled, 1); // the failed run stopped before it
    // A successful reset leaves the tables open and the user logged in, so work can go on without
    // a new login.
    EXPECT_TRUE(data.tblGroups.Active());
    EXPECT_TRUE(data.zynSecurityManager.LoggedIn());
}

TEST_F(SecurityTablesTest, TheDialogRulesRefuseBadNamesAndKeepRulesOfOtherItems)
{
    SecurityTables tables(data);
    // btnGone is missing from the items the editor gets further down, which makes its rule the one
    // that saving has to preserve.
    tables.WritePolicy({"frmTSEntry",
                        {{"btnGone", "Partners", RefusedAction::Hide}, {"btnSave", "Clerks", RefusedAction::Disable}}});

    UserAdministration users(tables);
    // Nobody has been granted anything yet, so both names can come only from the rules just
    // written.
    EXPECT_EQ(users.Permissions(), QStringList({"Clerks", "Partners"}));
    const struct {
        const char* name;
        const char* refusal;
    } refusedGroups[] = {{"", "Group name: enter"}, {"   ", "Group name: enter"}};
    // A name of blanks counts as empty. ADD_FAILURE does not end the test, so the second case runs
    // even if the first was accepted.
    for (const auto& c : refusedGroups) {
        try {
            users.AddGroup(c.name, "");
            ADD_FAILURE() << "accepted '" << c.name << "'";
        } catch (const SecurityError& e) {
            EXPECT_TRUE(e.message().startsWith(c.refusal)) << e.message().toStdString();
        }
    }
    users.AddGroup(" Billers ", " Who may bill ");
    // Differs from the stored name only in case and is refused as a duplicate.
    EXPECT_THROW(users.AddGroup("billers", ""), SecurityError);
    // Fatal on purpose, because front() on an empty list is undefined.
    ASSERT_EQ(users.Groups().size(), 1);
    EXPECT_EQ(users.Groups().front().name, "Billers");
    EXPECT_EQ(users.Groups().front().description, "Who may bill");
    users.SetMember("ANNA", "Billers", true);
    users.SetGroupPermission("Billers", "Partners", true);
    users.SetUserPermission("BEN", "Clerks", true);
    EXPECT_TRUE(users.IsMember("ANNA", "Billers"));
    // A change of a user the tables do not know is refused and the model reads what is stored.
    EXPECT_THROW(users.SetUserPermission("NOBODY", "Clerks", true), SecurityError);
    // The refused change costs BEN nothing: the grant stored before is still there after the model
    // has read again.
    EXPECT_TRUE(users.UserHolds("BEN", "Clerks"));
    EXPECT_FALSE(users.UserHolds("NOBODY", "Clerks"));
    users.DeleteGroup("Billers");
    EXPECT_TRUE(users.Groups().isEmpty());
    EXPECT_FALSE(users.IsMember("ANNA", "Billers"));

    PolicyEditor editor(tables, "frmTSEntry", {{"btnSave", "Save"}, {"btnDelete", "Delete"}});
    EXPECT_THROW(editor.AddPermission(" "), SecurityError);
    // "Clerks" is already known from the rule of btnSave, and permission names are compared
    // without regard to case.
    EXPECT_THROW(editor.AddPermission("clerks"), SecurityError);
    editor.AddPermission("Owners");
    EXPECT_TRUE(editor.Allows("btnSave", "Clerks"));
    // btnDelete had no rule until now. Allowing Owners creates one, and the next call sets what
    // happens to a user who is refused.
    editor.SetAllows("btnDelete", "Owners", true);
    editor.SetAction("btnDelete", RefusedAction::Hide);
    editor.SetAllows("btnSave", "Clerks", false); // no permission left: no rule
    EXPECT_TRUE(editor.Modified());
    editor.Save();
    EXPECT_FALSE(editor.Modified());
    // The rule of btnSave has gone with its only permission, and the one of btnGone is kept
    // unchanged. BEN still holds Clerks although no rule asks for it any more, since saving a
    // policy does not touch the grants.
    EXPECT_EQ(securityRows(), QStringList({"P:frmTSEntry:btnDelete:Owners:Hide", "P:frmTSEntry:btnGone:Partners:Hide",
                                           "UA:BEN:Clerks"}));
}

TEST_F(SecurityTablesTest, APendingChangeTheDatabaseRefusesAtLogOutIsShown)
{
    run("CREATE EXCEPTION E_KEPT 'Not taken by the office'");
    run("CREATE TRIGGER TBLGROUPS_KEPT FOR TBLGROUPS BEFORE INSERT AS BEGIN EXCEPTION E_KEPT; END");
    maker::ScriptedTaskMessages messages;
    // The new record is filled but not posted, so closing the tables is the first moment at which
    // the database can refuse it.
    data.tblGroups.Append();
    data.tblGroups.SetField("GROUPNAME", "Billers");
    data.CloseSecurityTables();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "A change of the security settings could not be saved");
    EXPECT_TRUE(messages.asked()[0].content.contains("Not taken by the office")) << messages.asked()[0].content.toStdString();
    // The refusal is reported but does not stop the closing.
    EXPECT_FALSE(data.tblGroups.Active());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TBLGROUPS"), "0");
}
