/*
 * Sets up the window on the users and employees, held in a TUserList, with its grid, editors and
 * extra buttons. Two buttons open a dialog for the current row, one for the password and one for
 * the commitable hours. A third, kept hidden, writes the web user lines to a file whose name comes
 * from askWebFile.
 */
#include "desktop/timecapture/views/ufrmUsers.h"

#include "desktop/core/views/ufrmChangePWD.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/Employees.h"
#include "desktop/timecapture/views/ufrmEmpCommit.h"
#include "maker/zynTaskDialog.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTableView>

namespace desktop {

using platform::ui::ColumnKind;

TfrmUsers::TfrmUsers(QWidget* parent)
    : TMasterTableWindow(std::make_unique<TUserList>(), QStringLiteral("frmUsers"), QStringLiteral("Users / Employee Information "), parent)
{
    table().Open();
    // The stored codes and their texts are shared by the grid column and the editor, so a stored C
    // shows as "Standard User" in both.
    const Choices webLevels{{"F", "Limited User"}, {"C", "Standard User"}, {"A+", "Admin User"}};
    setColumns({{.field = "ID", .caption = "Internal ID", .width = 50},
                {.field = "ENABLED", .caption = "Enabled", .width = 50, .kind = ColumnKind::Check},
                {.field = "CRMID", .caption = "Firebird ID", .width = 90},
                {.field = "EMPID", .caption = "Employee ID", .width = 80},
                {.field = "FULLNAME", .caption = "Employee Name", .width = 160},
                {.field = "EMAIL", .caption = "Email Address", .width = 160},
                {.field = "VWBILLING", .caption = "Display Billings on Dashboard", .width = 60, .kind = ColumnKind::Check},
                {.field = "WEBID", .caption = "Web Access", .width = 90, .text = ChoiceTexts(webLevels)},
                {.field = "WORKNAME", .caption = "Work Week", .width = 110},
                {.field = "ALLOWEDADMIN", .caption = "% Daily admin allowed", .width = 70},
                {.field = "NEXTBILLNO", .caption = "Next Timesheet nr:", .width = 80},
                {.field = "MOBILEBILL", .caption = "Mobile Timesheet nr.", .width = 80},
                {.field = "OVERHEAD", .caption = "Employee Overhead cost", .width = 80},
                {.field = "LASTACCESS", .caption = "Last Access", .width = 80},
                {.field = "ACCESSCOUNT", .caption = "Access Count", .width = 60}});
    // ID, LASTACCESS and ACCESSCOUNT have no editor and are only displayed. The work week differs
    // between the two lists: the grid shows WORKNAME, while the editor sets WORKWEEK from a list
    // of IDs and descriptions.
    setEditors({{.field = "ENABLED", .caption = "Enabled", .kind = FieldEditor::Check},
                {.field = "CRMID", .caption = "Firebird ID", .kind = FieldEditor::Upper},
                {.field = "EMPID", .caption = "Employee ID", .kind = FieldEditor::Upper},
                {.field = "FULLNAME", .caption = "Employee Name"},
                {.field = "EMAIL", .caption = "Email Address"},
                {.field = "VWBILLING", .caption = "Display Billings on Dashboard", .kind = FieldEditor::Check},
                {.field = "WEBID", .caption = "Web Access", .kind = FieldEditor::Choice, .choices = webLevels},
                {.field = "WORKWEEK", .caption = "Work Week", .kind = FieldEditor::Choice,
                 .readChoices = [] {
                     // COALESCE keeps the weeks whose BLOCKED is null: null counts as 0 and is
                     // listed, 1 is left out. A plain BLOCKED <> 1 would drop the null rows too,
                     // because comparing with null is never true in SQL.
                     return ReadChoices(QStringLiteral("SELECT ID, DESCRIPTION FROM WORKWEEK WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY ID"));
                 }},
                {.field = "ALLOWEDADMIN", .caption = "% Daily admin allowed", .kind = FieldEditor::Number},
                {.field = "NEXTBILLNO", .caption = "Next Timesheet nr:", .kind = FieldEditor::Upper},
                {.field = "MOBILEBILL", .caption = "Mobile Timesheet nr.", .kind = FieldEditor::Upper},
                {.field = "OVERHEAD", .caption = "Employee Overhead cost", .kind = FieldEditor::Number}});
    editor("NEXTBILLNO")->setToolTip(QStringLiteral("Leave blank to use system default number"));
    setPrint({"Users / Employees", "users.fr3", "repUsers", true});
    addButton(QStringLiteral("Change user password..."), [this] { btnChangePasswordClick(); });
    addButton(QStringLiteral("Set Employee Commitable hours..."), [this] { btnCommitClick(); });
    QPushButton* web = addButton(QStringLiteral("Create web user file..."), [this] { btnWebFileClick(); });
    web->setVisible(false);
    web->setFocusPolicy(Qt::NoFocus);
    // The file name is asked through a replaceable function, so btnWebFileClick does not depend on
    // the dialog itself. Whatever replaces it must return an empty string for a cancel, as
    // getSaveFileName does.
    askWebFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Select file to hold web user log-in details"), QString(),
                                            QStringLiteral("Text Files (*.txt);;All Users (*.*)"));
    };
}

// The cast is unchecked. It holds because the constructor gives the base a TUserList; passing
// another table type there would make this undefined behaviour.
TUserList& TfrmUsers::list()
{
    return static_cast<TUserList&>(table());
}

// Does nothing without an open table and a current row. The dialog gets the row's CRMID as its
// user, not the internal ID that btnCommitClick passes on.
void TfrmUsers::btnChangePasswordClick()
{
    const auto& d = table().data();
    if (!d.Active() || d.RecNo() < 0)
        return;
    TfrmChangePWD dialog(this);
    dialog.UserID = d.FieldByName("CRMID").AsString();
    dialog.UserName = d.FieldByName("FULLNAME").AsString();
    dialog.exec();
}

void TfrmUsers::btnCommitClick()
{
    const auto& d = table().data();
    if (!d.Active() || d.RecNo() < 0)
        return;
    TfrmEmpCommit dialog(this);
    // The user must be set before exec, which returns only once the dialog is closed.
    dialog.SetUser(d.FieldByName("ID").AsInt64());
    dialog.exec();
}

// The grid stops repainting and the wait cursor is shown for the whole run. Both are put back
// after the catch, so a cancel, a finished file and a reported error all pass through the same two
// closing lines. The user lines are gathered before SaveWebUserFile is entered, so a failure in
// gathering them leaves the chosen file untouched.
void TfrmUsers::btnWebFileClick()
{
    grid()->view()->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QString file = askWebFile();
        if (!file.isEmpty())
            SaveWebUserFile(file, list().WebUserLines());
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QStringLiteral("ERROR"), QStringLiteral("ERROR"), QString::fromUtf8(e.what()), maker::cbOK,
                               maker::tiInformation, 0);
    }
    QApplication::restoreOverrideCursor();
    grid()->view()->setUpdatesEnabled(true);
}

} // namespace desktop
