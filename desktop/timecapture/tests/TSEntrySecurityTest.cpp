/*
 * Checks that the access rules stored in TBLPERMISSION govern the buttons of a timesheet window.
 * The fixture seeds one user, one granted permission and three rules, and opens the security
 * tables only after that. The first test reads the button states, edits the policy through the
 * window's own policy dialog, then looks at the stored rows and at a second window. The second
 * test rewrites the rule of one button for each case and reopens the security tables, so that the
 * next window works from the changed rows.
 */
#include "EntryFixture.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include "platform/security/views/PolicyDialog.h"
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace desktop;

namespace {

// The timesheet of E1 with the policy of the timesheet form: deleting needs "Partners" (hidden
// otherwise), refreshing needs "Clerks" (disabled otherwise); the logged-in SYSDBA holds "Clerks".
class TimesheetSecurity : public EntryFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the statements below already use run() and data.
        EntryFixture::SetUp();
        // Set before a window is made: XDG_DATA_HOME moves the user's data folder, where windows
        // keep their settings, into this test's temporary directory.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)");
        run("INSERT INTO TBLUSERACCESS (ID, LOGINID, PERMISSION) VALUES ('u1', 'SYSDBA', 'Clerks')");
        run("INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p1', 'frmTSEntry', 'btnDelete', 'Hide', 'Partners')");
        run("INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p2', 'frmTSEntry', 'btnRefresh', 'Disable', 'Clerks')");
        // The third rule covers the disabling case: SYSDBA holds "Clerks" but not "Partners", so
        // p3 greys btnSave out while p2, which asks for "Clerks", leaves btnRefresh usable.
        run("INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p3', 'frmTSEntry', 'btnSave', 'Disable', 'Partners')");
        LoginUserID = "SYSDBA";
        // Opened last, when the user, the grant and the rules are all in the database. A rule
        // changed later needs the tables closed and opened again, as the F5 test does.
        data->OpenSecurityTables();
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir settings;
};

} // namespace

TEST_F(TimesheetSecurity, ThePolicyAppliesWhenTheWindowOpensAndItsButtonEditsIt)
{
    TfrmTSEntry window;
    window.EmployeeID = "E1";
    window.resize(1100, 800);
    window.show();
    EXPECT_TRUE(window.findChild<QPushButton*>("btnDelete")->isHidden());
    EXPECT_FALSE(window.findChild<QPushButton*>("btnSave")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("btnRefresh")->isEnabled()); // SYSDBA holds "Clerks"
    EXPECT_TRUE(window.findChild<QPushButton*>("btnAdd")->isEnabled());     // no rule

    auto* policies = window.findChild<QToolButton*>("btnSecurity");
    ASSERT_NE(policies, nullptr);
    EXPECT_EQ(policies->toolTip(), "Form security policies");
    QStringList offered, permissions;
    // The handler is handed over before the key press further down, because that press does not
    // return until the modal dialog has closed. By then offered and permissions are filled and can
    // be checked.
    testing_support::WhenModal<platform::security::PolicyDialog>(&window, [&](platform::security::PolicyDialog* dlg) {
        for (int row = 0; row < dlg->grdPolicy->rowCount(); ++row)
            offered << dlg->grdPolicy->item(row, platform::security::PolicyDialog::kItemColumn)->toolTip();
        for (int c = platform::security::PolicyDialog::kFirstPermissionColumn; c < dlg->grdPolicy->columnCount(); ++c)
            permissions << dlg->grdPolicy->horizontalHeaderItem(c)->text();
        // Saving needs "Clerks" too from now on.
        const int save = static_cast<int>(offered.indexOf("btnSave"));
        // offered gets one entry per grid row, so the index of "btnSave" is also its row.
        // Permissions start at kFirstPermissionColumn, so "Clerks", at index 0 of the list, sits
        // in that very column.
        dlg->grdPolicy->setFocus();
        dlg->grdPolicy->setCurrentCell(save, platform::security::PolicyDialog::kFirstPermissionColumn + permissions.indexOf("Clerks"));
        QTest::keyClick(dlg->grdPolicy, Qt::Key_Space);
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(dlg->grab().save(QDir::currentPath() + "/screenshots/PolicyTSEntry.png"));
        dlg->btnOK->setFocus();
        QTest::keyClick(dlg->btnOK, Qt::Key_Space);
    });
    policies->setFocus();
    QTest::keyClick(policies, Qt::Key_Space);
    EXPECT_TRUE(offered.contains("btnDelete"));
    EXPECT_TRUE(offered.contains("btnAdd"));
    EXPECT_EQ(permissions, QStringList({"Clerks", "Partners"}));
    // The rule on btnSave started with "Partners" alone. Ticking "Clerks" adds a second row rather
    // than replacing the first, and holding one of the two is enough to save.
    EXPECT_EQ(column("SELECT PERMISSION FROM TBLPERMISSION WHERE ITEMS = 'btnSave' ORDER BY PERMISSION"),
              QStringList({"Clerks", "Partners"}));

    // The next timesheet window opens under the new policy.
    TfrmTSEntry next;
    next.EmployeeID = "E1";
    EXPECT_TRUE(next.findChild<QPushButton*>("btnSave")->isEnabled());
    EXPECT_TRUE(next.findChild<QPushButton*>("btnDelete")->isHidden());
}

// F5 in the account editor has to obey the rule on btnFindCustomer, although the button itself is
// not clicked. A rule asking for "Partners" stops the key whether it hides or disables, while
// "Hide" for "Clerks" has no effect on a user who holds "Clerks".
TEST_F(TimesheetSecurity, F5OpensTheFinderOnlyWhereItsButtonMayBeUsed)
{
    const struct {
        const char* actionType; // the rule on the finder button; nullptr: none
        const char* permission;
        bool opens;
    } cases[] = {{nullptr, nullptr, true}, {"Hide", "Partners", false}, {"Disable", "Partners", false}, {"Hide", "Clerks", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actionType ? std::string(c.actionType) + " " + c.permission : std::string("no rule"));
        // Takes away the rule of the case before, so that each case starts with none on this
        // button and the ID p9 can be used again.
        run("DELETE FROM TBLPERMISSION WHERE ITEMS = 'btnFindCustomer'");
        if (c.actionType)
            run(QString("INSERT INTO TBLPERMISSION (ID, FORMNAME, ITEMS, ACTIONTYPE, PERMISSION) VALUES ('p9', 'frmTSEntry', "
                        "'btnFindCustomer', '%1', '%2')")
                    .arg(c.actionType, c.permission));
        data->CloseSecurityTables();
        data->OpenSecurityTables();
        TfrmTSEntry window;
        window.EmployeeID = "E1";
        window.resize(1100, 800);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* account = window.findChild<QLineEdit*>("edtAccount");
        ASSERT_NE(account, nullptr);
        account->setFocus();
        bool opened = false;
        // The flag is set only from inside the finder, so it stays false when F5 opens nothing.
        // Rejecting the finder lets the key press return.
        testing_support::WhenModal<TfrmFinder>(&window, [&](TfrmFinder* finder) {
            opened = true;
            finder->reject();
        });
        QTest::keyClick(account, Qt::Key_F5);
        EXPECT_EQ(opened, c.opens);
        window.close();
    }
}

