/*
 * Drives the real main window against a temporary company database to show how policy rows and
 * permissions change its menu actions. SetUp writes the settings, the company list and the users;
 * a test then adds policy rows with run(), logs in through the real dialogs with logIn(), and
 * reads the actions back as Enabled, Disabled or Hidden. Modal dialogs are worked by handlers that
 * have to be set with WhenModal before the step that opens the dialog. Rows a log-in is to obey
 * are inserted before logIn() is called.
 */
#include "desktop/ProgramWindows.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ThesaurusDialog.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/views/ufrmOpenData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/security/views/PolicyDialog.h"
#include "platform/security/views/SecurityDialog.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/ui/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::TempDatabase;

namespace {

// The state of one main-window action as the user meets it.
enum class Seen { Enabled, Disabled, Hidden };

// Visibility is asked first, so a hidden action counts as Hidden whatever its enabled state is.
Seen seen(const QAction* action)
{
    if (!action->isVisible())
        return Seen::Hidden;
    return action->isEnabled() ? Seen::Enabled : Seen::Disabled;
}

// The names are sorted so that two snapshots can be compared as lists, whatever order the actions
// are found in. Actions without an object name are left out, since they could not be told apart.
QStringList enabledActions(const TfrmDesktop& window)
{
    QStringList names;
    for (const QAction* a : window.findChildren<QAction*>())
        if (a->isEnabled() && a->isVisible() && !a->objectName().isEmpty())
            names << a->objectName();
    names.sort();
    return names;
}

// A workstation whose one company has the users ANNA, BEN and CARL (and SYSDBA), no security rows
// yet, and the main window with every subsystem's windows.
class MainWindowSecurity : public ::testing::Test {
protected:
    // The order matters: XDG_DATA_HOME has to point into the temporary folder before the settings
    // and company list file names are asked for, the connection globals are set before
    // SaveConnectionSettings stores them, and the folder is made before anything is saved in it.
    // Each test so starts from its own settings and leaves the user's real ones alone.
    void SetUp() override
    {
        RegisterProgramWindows();
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        FBServerAddress.clear();
        FBAdminUser = TempDatabase::user();
        FBAdminPassword = TempDatabase::password();
        AutoUpdateFolder = updates.path();
        BroadcastPort = -1;
        QDir().mkpath(xdg.filePath("ZYN Tolvan/ZYN719"));
        SaveConnectionSettings(SettingsFileName());
        ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {company.path()}));
        // ANNA, BEN and CARL are also granted the program's role, without which they would be
        // plain database users. SYSDBA gets a user row but no grant.
        run({"INSERT INTO SYSTEMOPT (ID, DBVERSION, APVERSION) VALUES (1, '39.0', '0.0.0.0')",
             "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)",
             "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('ANNA', 'Anna Smit', 1)",
             "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('BEN', 'Ben Botha', 1)",
             "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('CARL', 'Carl Dube', 1)"},
            {"ANNA", "BEN", "CARL"});
    }

    // Runs the statements in the order given, then the grants, in one write transaction that is
    // committed at the end. The connection is local to the call, so it is separate from the one
    // the main window opens.
    void run(const QStringList& statements, const QStringList& grantTo = {})
    {
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        for (const QString& sql : statements) {
            platform::firebird::Query q(db, tr, sql);
            q.ExecQuery();
        }
        for (const QString& user : grantTo)
            GrantProgramRole(db, tr, user);
        tr.Commit();
    }

    // Starts the main window and logs in as the user through the company list and the log-in window.
    void logIn(TfrmDesktop& window, TfbData& data, const QString& user)
    {
        // Both handlers are set before the window is shown, so they are in place when the dialogs
        // come up. The first accepts the company already in the list, the second fills in the
        // log-in.
        testing_support::WhenModal<TfrmOpenData>(&window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); });
        testing_support::WhenModal<TfrmLogin>(&window, [user](TfrmLogin* login) {
            // Typed keys are added to the text already in the field, so it is emptied first.
            login->edtUserID->clear();
            QTest::keyClicks(login->edtUserID, user);
            QTest::keyClicks(login->edtPWD, "masterkey");
            QTest::mouseClick(login->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
        });
        window.show();
        // Being connected is not enough: a dialog could still be open and would block the window,
        // so the wait also asks for no active modal widget. It gives up after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 30000));
    }

    // The application is declared first, so it is built before the other members and destroyed
    // after them.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir xdg, updates;
    TempDatabase company = TempDatabase::Company();
};

} // namespace

// The actions enabled after a log-in are compared with those EnableActions(true) enables by
// itself. Equal lists mean that an empty policy table takes nothing away and adds nothing.
TEST_F(MainWindowSecurity, WithoutPolicyRowsEveryActionStaysAsEnableActionsSetsIt)
{
    TfbData data;
    TfrmDesktop window;
    logIn(window, data, "anna");
    const QStringList afterLogIn = enabledActions(window);
    window.EnableActions(true);
    EXPECT_EQ(afterLogIn, enabledActions(window));
    // The equal lists above could both lack an action, so the Edit_ and Setup_ actions are also
    // checked one by one for being visible.
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (action->objectName().startsWith("Edit_") || action->objectName().startsWith("Setup_")) {
            EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
        }
    }
    EXPECT_TRUE(window.Action("Edit_Customers")->isEnabled());
    EXPECT_TRUE(data.zynSecurityManager.LoggedIn());
    // The name was typed as "anna"; the security manager reports it in capitals.
    EXPECT_EQ(data.zynSecurityManager.CurrentUser(), "ANNA");
}

TEST_F(MainWindowSecurity, ThePolicyOfTheMainWindowAppliesToTheLoggedInUser)
{
    // ANNA holds "Rates" herself; CARL holds "Billing" through the group Billers; BEN holds nothing.
    // The policy rows name the main window in either letter case; the timesheet's row is not the
    // main window's.
    run({"INSERT INTO TBLUSERACCESS (ID, LOGINID, PERMISSION) VALUES ('u1', 'ANNA', 'Rates')",
         "INSERT INTO TBLGROUPS (ID, GROUPNAME, DESCRIPTION) VALUES ('g1', 'Billers', 'Who may bill')",
         "INSERT INTO TBLGRPACCESS (GROUPNAME, GRPPERMISSION) VALUES ('Billers', 'Billing')",
         "INSERT INTO TBLGRPMEMBER (USERNAME, GROUPNAME) VALUES ('CARL', 'Billers')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p1', 'frmDesktop', 'Edit_ActivityRate', 'Disable', 'Rates')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p2', 'FrmDesktop', 'Setup_Settings', 'Hide', 'Billing')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p3', 'frmDesktop', 'Edit_Customers', 'Hide', 'Rates')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p4', 'frmDesktop', 'Edit_Customers', 'Hide', 'Billing')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p5', 'frmTSEntry', 'Edit_Projects', 'Hide', 'Rates')"});
    // Edit_Customers has two rows, one for Rates and one for Billing, and holding either is
    // enough: ANNA sees it through Rates, CARL through Billing, and BEN, who has neither, finds it
    // hidden. Edit_Projects stays enabled for all three because its only row names frmTSEntry.
    const struct {
        const char* user;
        Seen activityRates, settings, customers, projects;
    } cases[] = {
        {"anna", Seen::Enabled, Seen::Hidden, Seen::Enabled, Seen::Enabled},   // direct permission
        {"carl", Seen::Disabled, Seen::Enabled, Seen::Enabled, Seen::Enabled}, // group permission
        {"ben", Seen::Disabled, Seen::Hidden, Seen::Hidden, Seen::Enabled},    // none
    };
    // Each user gets a new data module and main window, so nothing the policy did for the user
    // before can carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TfbData data;
        TfrmDesktop window;
        logIn(window, data, c.user);
        EXPECT_EQ(seen(window.Action("Edit_ActivityRate")), c.activityRates);
        EXPECT_EQ(seen(window.Action("Setup_Settings")), c.settings);
        EXPECT_EQ(seen(window.Action("Edit_Customers")), c.customers);
        EXPECT_EQ(seen(window.Action("Edit_Projects")), c.projects);
        EXPECT_EQ(seen(window.Action("Help_UsersConnected")), Seen::Enabled); // no rule

        // Logged out, the policy gives back what it changed: actions off, none hidden.
        window.CloseDatabase();
        // BEN shows the most here: Setup_Settings and Edit_Customers were hidden for him, so
        // finding them Disabled proves that they became visible again.
        for (const char* name : {"Edit_ActivityRate", "Setup_Settings", "Edit_Customers"})
            EXPECT_EQ(seen(window.Action(name)), Seen::Disabled) << name;
        EXPECT_FALSE(data.zynSecurityManager.LoggedIn());
        window.close();
    }
}

// Works the dialog with keys alone, from making a group to ticking its permission and its member,
// and then checks that the main window follows. The handler copies the ticked items into local
// lists, because they are compared after the dialog has gone.
TEST_F(MainWindowSecurity, UsersAndPermissionsAreManagedByKeyboard)
{
    // "Billing" is known from the main window's policy; without it SYSDBA may not open customers.
    run({"INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p1', 'frmDesktop', 'Edit_Customers', 'Disable', 'Billing')"});
    TfbData data;
    TfrmDesktop window;
    logIn(window, data, "sysdba");
    // The administrator is bound by the policy too. This is the starting state that the last check
    // of the test must see changed.
    ASSERT_EQ(seen(window.Action("Edit_Customers")), Seen::Disabled);
    ASSERT_TRUE(window.Action("Setup_UsergrpMembership")->isEnabled());

    // Records the messages the program shows, so the two refusals below can be counted and read
    // afterwards. It has to exist before the dialog is opened.
    maker::ScriptedTaskMessages messages;
    QStringList userGroups, groupPermissions;
    testing_support::WhenModal<platform::security::SecurityDialog>(&window, [&](platform::security::SecurityDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Users and Permissions Management");
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        QTest::keyClick(dlg->pages, Qt::Key_G, Qt::AltModifier); // the Groups page
        EXPECT_EQ(dlg->pages->currentIndex(), 1);
        // An empty name is refused with a message naming the field; the focus stays.
        dlg->edtGroupName->setFocus();
        QTest::keyClick(dlg->edtGroupName, Qt::Key_Return);
        EXPECT_TRUE(dlg->edtGroupName->hasFocus());
        QTest::keyClicks(dlg->edtGroupName, "Billers");
        QTest::keyClick(dlg->edtGroupName, Qt::Key_Tab);
        QTest::keyClicks(dlg->edtGroupDescription, "Who may bill");
        QTest::keyClick(dlg->edtGroupDescription, Qt::Key_Return);
        EXPECT_EQ(dlg->lstGroups->count(), 1);
        // A second group of the same name is refused.
        QTest::keyClicks(dlg->edtGroupName, "billers");
        // The name differs from "Billers" only in its first letter, so the refusal shows that
        // letter case does not make a group name new.
        QTest::keyClick(dlg->edtGroupName, Qt::Key_Return);
        EXPECT_EQ(dlg->lstGroups->count(), 1);
        EXPECT_EQ(dlg->edtGroupName->text(), "billers"); // kept for correcting
        // The group holds "Billing".
        dlg->lstGroupPermissions->setFocus();
        dlg->lstGroupPermissions->setCurrentRow(0);
        QTest::keyClick(dlg->lstGroupPermissions, Qt::Key_Space);
        // The whole list is read, not just the row that was ticked, so a second ticked permission
        // would make the comparison below fail.
        for (int i = 0; i < dlg->lstGroupPermissions->count(); ++i)
            if (dlg->lstGroupPermissions->item(i)->checkState() == Qt::Checked)
                groupPermissions << dlg->lstGroupPermissions->item(i)->text();
        // SYSDBA joins the group.
        QTest::keyClick(dlg->pages, Qt::Key_U, Qt::AltModifier);
        EXPECT_EQ(dlg->pages->currentIndex(), 0);
        dlg->lstUsers->setFocus();
        // The search is by prefix, so the item may show more than the log-in name. Exactly one
        // match is required before it is made current.
        const auto users = dlg->lstUsers->findItems("SYSDBA", Qt::MatchStartsWith);
        ASSERT_EQ(users.size(), 1);
        dlg->lstUsers->setCurrentItem(users.front());
        dlg->lstUserGroups->setFocus();
        // Only one group was made, so it is row 0.
        dlg->lstUserGroups->setCurrentRow(0);
        QTest::keyClick(dlg->lstUserGroups, Qt::Key_Space);
        for (int i = 0; i < dlg->lstUserGroups->count(); ++i)
            if (dlg->lstUserGroups->item(i)->checkState() == Qt::Checked)
                userGroups << dlg->lstUserGroups->item(i)->text();
        // QPixmap::save does not create folders, so the folder is made first.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(dlg->grab().save(QDir::currentPath() + "/screenshots/ZYNSecurityDLG.png"));
        // Leaving with Escape does not undo the ticks: Edit_Customers is expected to be enabled
        // after the dialog has closed.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    window.Action("Setup_UsergrpMembership")->trigger();
    EXPECT_EQ(groupPermissions, QStringList({"Billing"}));
    EXPECT_EQ(userGroups, QStringList({"Billers"}));
    // One message came from the empty name and one from the duplicate "billers"; both begin with
    // the name of the field.
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked()[0].content.startsWith("Group name")) << messages.asked()[0].content.toStdString();
    EXPECT_TRUE(messages.asked()[1].content.startsWith("Group name")) << messages.asked()[1].content.toStdString();
    // The tables opened again: SYSDBA now holds "Billing" through his group.
    EXPECT_EQ(seen(window.Action("Edit_Customers")), Seen::Enabled);
    window.close();
}

// Follows one policy from the dialog into the table and the menu, and then deletes it with the key
// combination. No new log-in happens in between, so both changes must reach the window that is
// already open.
TEST_F(MainWindowSecurity, TheMenuPolicyIsEditedByKeyboardAndAppliedAtOnce)
{
    TfbData data;
    TfrmDesktop window;
    logIn(window, data, "sysdba");
    ASSERT_TRUE(window.Action("Setup_MenuPolicy")->isEnabled());
    maker::ScriptedTaskMessages messages;
    testing_support::WhenModal<platform::security::PolicyDialog>(&window, [&](platform::security::PolicyDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Menu Security Policies");
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        // An empty permission name is refused; then "Rates" becomes a column.
        dlg->edtPermission->setFocus();
        QTest::keyClick(dlg->edtPermission, Qt::Key_Return);
        EXPECT_TRUE(dlg->edtPermission->hasFocus());
        QTest::keyClicks(dlg->edtPermission, "Rates");
        QTest::keyClick(dlg->edtPermission, Qt::Key_Return);
        // One column past the fixed ones means that just one permission is known, and that the
        // refused empty name added none.
        ASSERT_EQ(dlg->grdPolicy->columnCount(), platform::security::PolicyDialog::kFirstPermissionColumn + 1);
        EXPECT_EQ(dlg->grdPolicy->horizontalHeaderItem(platform::security::PolicyDialog::kFirstPermissionColumn)->text(), "Rates");
        // "Activity Rates..." needs "Rates" and is hidden without it.
        const auto rows = dlg->grdPolicy->findItems("Activity Rates...", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        // The row is looked up by the action's caption, so the test does not depend on the order
        // of the actions in the grid.
        const int row = rows.front()->row();
        dlg->grdPolicy->setFocus();
        dlg->grdPolicy->setCurrentCell(row, platform::security::PolicyDialog::kFirstPermissionColumn);
        // The first Space ticks "Rates" for this action. Left then moves to the column before the
        // permissions, where the second Space sets Hide, the value later found in ACTIONTYPE.
        QTest::keyClick(dlg->grdPolicy, Qt::Key_Space);
        QTest::keyClick(dlg->grdPolicy, Qt::Key_Left);
        QTest::keyClick(dlg->grdPolicy, Qt::Key_Space);
        // The changes are pending in the editor at this point; pressing OK follows.
        EXPECT_TRUE(dlg->editor().Modified());
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(dlg->grab().save(QDir::currentPath() + "/screenshots/PolicyfrmMenu.png"));
        dlg->btnOK->setFocus();
        QTest::keyClick(dlg->btnOK, Qt::Key_Space);
    });
    window.Action("Setup_MenuPolicy")->trigger();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].content.startsWith("Permission")) << messages.asked()[0].content.toStdString();
    EXPECT_EQ(seen(window.Action("Edit_ActivityRate")), Seen::Hidden); // SYSDBA does not hold "Rates"
    EXPECT_EQ(seen(window.Action("Edit_Customers")), Seen::Enabled);
    // Both key presses together make a single row. It stores the action's object name,
    // Edit_ActivityRate, and not the caption by which the grid row was found.
    EXPECT_EQ(data.tblPermission.RecordCount(), 1);
    EXPECT_EQ(data.tblPermission.FieldByName("FORMNAME").AsString(), "FrmDesktop");
    EXPECT_EQ(data.tblPermission.FieldByName("ITEMS").AsString(), "Edit_ActivityRate");
    EXPECT_EQ(data.tblPermission.FieldByName("ACTIONTYPE").AsString(), "Hide");

    // Ctrl+Shift+9 deletes every policy after the question and shows the action again.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    // The shortcut is sent to the main window, which has to be active again after the dialog.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_9, Qt::ControlModifier | Qt::ShiftModifier);
    // The list keeps counting: one refusal from the dialog, plus the question and the message
    // after it, for which the two answers were set.
    ASSERT_EQ(messages.asked().size(), 3);
    EXPECT_TRUE(messages.asked()[1].content.startsWith("This process will delete all security policies"));
    EXPECT_EQ(seen(window.Action("Edit_ActivityRate")), Seen::Enabled);
    EXPECT_EQ(data.tblPermission.RecordCount(), 0);
    // No override cursor may be left behind once the deletion is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    window.close();
}

// An ordinary user presses the same keys. The refusal must leave three things as they were: the
// action's state, the open tables and the stored rows.
TEST_F(MainWindowSecurity, OnlyTheAdministratorResetsThePolicies)
{
    // One row goes into each of the two tables, so that a deletion in either would show in the
    // count at the end.
    run({"INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p1', 'frmDesktop', 'Edit_ActivityRate', 'Hide', 'Rates')",
         "INSERT INTO TBLUSERACCESS (ID, LOGINID, PERMISSION) VALUES ('u1', 'BEN', 'Billing')"});
    TfbData data;
    TfrmDesktop window;
    logIn(window, data, "ANNA"); // an ordinary user with the program's role only
    EXPECT_EQ(seen(window.Action("Edit_ActivityRate")), Seen::Hidden);
    maker::ScriptedTaskMessages messages;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_9, Qt::ControlModifier | Qt::ShiftModifier);
    // The only message is the refusal, offering just OK, so the question that comes before a
    // deletion was not asked.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Only the administrator (" + TempDatabase::user() + ") can delete all security policies.");
    EXPECT_EQ(messages.asked()[0].buttons, maker::TCommonButtons(maker::cbOK));
    EXPECT_EQ(seen(window.Action("Edit_ActivityRate")), Seen::Hidden);
    EXPECT_EQ(data.tblPermission.RecordCount(), 1);
    EXPECT_EQ(data.tblUserAccess.Active(), true);
    // A second connection reads what is stored in the database, independently of the tables the
    // window holds open.
    platform::firebird::Database db;
    company.connect(db);
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
    // RDB$DATABASE is Firebird's one-row system table, so the query gives a single number: 1
    // policy row + 1 access row = 2.
    platform::firebird::Query q(db, tr, "SELECT (SELECT COUNT(*) FROM TBLPERMISSION) + (SELECT COUNT(*) FROM TBLUSERACCESS) FROM RDB$DATABASE");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2) << "every policy row is kept";
    window.close();
}

// A shortcut could reach its function without the menu, so the key is tried as well as the
// action's state. ANNA holds "Words" and gets the dialog; for BEN the action is hidden and the key
// must do nothing.
TEST_F(MainWindowSecurity, TheThesaurusKeyHonoursThePolicyOfItsAction)
{
    run({"INSERT INTO TBLUSERACCESS (ID, LOGINID, PERMISSION) VALUES ('u1', 'ANNA', 'Words')",
         "INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p1', 'frmDesktop', 'Help_Thesaurus', 'Hide', 'Words')"});
    const struct {
        const char* user;
        bool opens;
    } cases[] = {{"ANNA", true}, {"BEN", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TfbData data;
        TfrmDesktop window;
        logIn(window, data, c.user);
        EXPECT_EQ(seen(window.Action("Help_Thesaurus")), c.opens ? Seen::Enabled : Seen::Hidden);
        // A text control of the program with a word under the caret.
        auto* editor = new QLineEdit("happy");
        auto* mdi = window.findChild<QMdiArea*>();
        // The sub-window becomes the editor's parent and the MDI area the sub-window's, so both
        // are deleted along with the main window.
        QMdiSubWindow* sub = mdi->addSubWindow(editor);
        sub->show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        mdi->setActiveSubWindow(sub);
        editor->setFocus();
        // The key press is meant for a focused text control, so the test goes on only once the
        // editor has the focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        // Stays false unless the dialog really appears. The handler rejects it at once, so that
        // the key press can return.
        bool opened = false;
        testing_support::WhenModal<TThesaurusDialog>(&window, [&](TThesaurusDialog* dlg) {
            opened = true;
            dlg->reject();
        });
        QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(opened, c.opens);
        window.close();
    }
}

