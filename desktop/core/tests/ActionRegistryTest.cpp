/*
 * Pins the table of desktop actions: its internal consistency, sample rows and the rule that turns
 * actions on or off. The first test walks the whole table against the menu table, the second looks
 * up chosen names, and the third asks the enabling rule about table entries. Names, captions and
 * counts are compared exactly, so an intended change to the table has to be made here too.
 */
#include "desktop/core/ActionRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace desktop;

TEST(ActionRegistry, EveryActionHasAUniqueNameAMenuAndAWindowForItsKind)
{
    QSet<QString> names, menus;
    for (const MenuSpec& m : DesktopMenus())
        menus << m.name;
    for (const ActionSpec& a : DesktopActions()) {
        EXPECT_FALSE(names.contains(a.name)) << a.name.toStdString();
        names << a.name;
        EXPECT_FALSE(a.caption.isEmpty()) << a.name.toStdString();
        EXPECT_TRUE(menus.contains(a.menu)) << a.name.toStdString();
        // Compares two truths, so it works both ways: a command must have no window, and an action
        // of another kind must name one.
        EXPECT_EQ(a.window.isEmpty(), a.kind == ActionKind::Command) << a.name.toStdString();
        // The same two-way check for the child name, which belongs to Child actions alone.
        EXPECT_EQ(a.childName.isEmpty(), a.kind != ActionKind::Child) << a.name.toStdString();
    }
    // Counts distinct names; adding or removing an action means changing this number.
    EXPECT_EQ(names.size(), 73); // the whole action table
}

TEST(ActionRegistry, TableOfWindowsKindsAndCaptions)
{
    struct Row {
        const char* action;
        const char* caption;
        ActionKind kind;
        const char* window;
        const char* child;
        bool restore;
    };
    // Captions must match to the letter, with their spelling, ampersand and spaces: the one of
    // Process_ContractFee ends in a blank. The two rows with false are child windows that are not
    // to be restored.
    const Row rows[] = {
        {"File_Open", "Connect to database...", ActionKind::Command, "", "", true},
        {"File_LogOut", "Logout/Connect to database...", ActionKind::Command, "", "", true},
        {"Setup_FirebirdExecute", "Firebird Connection settings...", ActionKind::Modal, "TfrmFirebird", "", true},
        {"Help_UsersConnected", "Users Connected...", ActionKind::Modal, "TfrmFBUsersConnected", "", true},
        {"File_ChangePwd", "Change Password...", ActionKind::Modal, "TfrmChangePWD", "", true},
        {"Edit_ItemCodes", "Item Codes...", ActionKind::Child, "Tfrmaccproduct", "frmAccProduct", true},
        {"Setup_Holiday", "Public holiday calendars...", ActionKind::Child, "TfrmCalendar", "frmcalendar", true},
        {"Process_TSEmpAllow", "Timesheets (switch employee)...", ActionKind::Child, "TfrmTSEntry", "frmTSEntry", true},
        {"Process_TSEmpNoResize", "Time sheet Entry - no resize...", ActionKind::Child, "TfrmTSEntry1", "frmTSEntry1", true},
        {"Process_WriteDownFreeText", "Invoice Write Down/Up Free Text...", ActionKind::Modal, "TfrmInvFree", "", true},
        {"Process_ContractFee", "Set customer rates based contract fee... ", ActionKind::Modal, "TfrmProcessContract", "", true},
        {"Report_Missing", "Missing Number sequence...", ActionKind::Child, "TfrmRepMiss", "frmREpMiss", true},
        {"View_ActualComit", "Employee Actual -v- Committed...", ActionKind::Child, "TfrmVwActualCommit", "frmVwActualCommit", false},
        {"vw_EmployeeCommission", "Commission calculation...", ActionKind::Child, "TfrmrepComm", "frmRepComm", false},
        {"Mobile_Transfer", "Transer data to/from Windows Mobile...", ActionKind::Modal, "TfrmWindowsCE", "", true},
        {"Help_Calc", "Windows Calculator...", ActionKind::Command, "", "", true},
        {"File_Exit", "E&xit", ActionKind::Command, "", "", true},
    };
    for (const Row& r : rows) {
        const ActionSpec* a = FindAction(r.action);
        // Stops the test here, as the lines below dereference the pointer.
        ASSERT_NE(a, nullptr) << r.action;
        EXPECT_EQ(a->caption, r.caption) << r.action;
        EXPECT_EQ(a->kind, r.kind) << r.action;
        EXPECT_EQ(a->window, r.window) << r.action;
        EXPECT_EQ(a->childName, r.child) << r.action;
        EXPECT_EQ(a->restoreChild, r.restore) << r.action;
    }
    EXPECT_EQ(FindAction("file_open"), nullptr); // names are exact
}

TEST(ActionRegistry, EnableActionsOffKeepsItsFourActions)
{
    QStringList onWhenOff;
    // The last argument is true throughout, so a missing window cannot be the reason for an action
    // being off. The names come out in table order, which the comparison relies on.
    for (const ActionSpec& a : DesktopActions())
        if (ActionEnabled(a.name, false, true))
            onWhenOff << a.name;
    EXPECT_EQ(onWhenOff, QStringList({"File_LogOut", "File_Exit", "Help_Content", "Help_About"}));

    EXPECT_TRUE(ActionEnabled("Edit_Customers", true, true));
    EXPECT_FALSE(ActionEnabled("Edit_Customers", true, false)); // its window is not built: stays off
    // Help_About is one of the four kept on, yet an unavailable window still turns it off.
    EXPECT_FALSE(ActionEnabled("Help_About", false, false));
}
