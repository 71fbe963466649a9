/*
 * Shows one employee's commitments by placing a TMasterTableWindow over a TEmpCommitList inside a
 * dialog. SetUser chooses the employee and shows his rows, so it has to be called before the
 * dialog is of use; done saves the list on the way out.
 */
#include "desktop/timecapture/views/ufrmEmpCommit.h"

#include "desktop/timecapture/Employees.h"
#include "desktop/core/views/MasterTableWindow.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmEmpCommit::TfrmEmpCommit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEmpCommit"));
    setWindowTitle(QStringLiteral("Employee Commitments"));
    auto* layout = new QVBoxLayout(this);
    m_list = new TMasterTableWindow(std::make_unique<TEmpCommitList>(), QStringLiteral("EmpCommit"), windowTitle(), this);
    layout->addWidget(m_list);
    m_list->setStandardCaptions(QStringLiteral("&New"), QStringLiteral("&Delete..."), QStringLiteral("Close"));
    m_list->button(QStringLiteral("Cancel"))->setText(QStringLiteral("&Cancel"));
    m_list->button(QStringLiteral("Print List"))->hide();
    // The inner window's close action is pointed at the dialog, so leaving by its button also runs
    // done and its Save.
    m_list->closeWindow = [this] { close(); };
    Choices months;
    for (int m = 1; m <= 12; ++m)
        months.append({m, QString::number(m)});
    m_list->setColumns({{.field = "YEARNO", .caption = "Year.", .width = 60},
                        {.field = "MONTHNO", .caption = "Month", .width = 60},
                        {.field = "COMMITBILLABLE", .caption = "Committed Billable hours", .width = 140}});
    m_list->setEditors({{.field = "YEARNO", .caption = "Year.", .kind = FieldEditor::Integer},
                        {.field = "MONTHNO", .caption = "Month", .kind = FieldEditor::Choice, .choices = months},
                        {.field = "COMMITBILLABLE", .caption = "Committed Billable hours", .kind = FieldEditor::Number}});
}

// The cast holds because the constructor gave m_list a TEmpCommitList; a different table there
// would break it.
TEmpCommitList& TfrmEmpCommit::list()
{
    return static_cast<TEmpCommitList&>(m_list->table());
}

void TfrmEmpCommit::SetUser(qint64 userKey)
{
    list().SetUser(userKey);
    m_list->showRows();
}

// The result is not looked at, so a dialog left with Esc saves as well.
void TfrmEmpCommit::done(int result)
{
    list().Save();
    QDialog::done(result);
}

} // namespace desktop
