/*
 * Hosts a master table window inside a dialog for editing which e-mail field text goes to which
 * table field. The constructor opens the table and hands it to m_list, which then owns it. Leaving
 * the dialog leads through done, which lets m_list close first and stays open if it refuses.
 */
#include "desktop/reports/views/ufrmSetupEmailProcess.h"

#include "desktop/core/views/MasterTableWindow.h"
#include "desktop/reports/EmailProcess.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmSetupEmailProcess::TfrmSetupEmailProcess(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetupEmailProcess"));
    setWindowTitle(QStringLiteral("Email Time Sheet Processing"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, also when opening the table throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(kEmailProcessExplanation, this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    const PickList targets = EmailProcessTargets();
    auto table = std::make_unique<MasterTable>(EmailProcessSpec());
    table->Open();
    m_list = new TMasterTableWindow(std::move(table), QStringLiteral("EmailProcess"), windowTitle(), this);
    layout->addWidget(m_list, 1);
    m_list->setStandardCaptions(QStringLiteral("&New"), QStringLiteral("&Delete..."), QStringLiteral("&Close"));
    m_list->button(QStringLiteral("Print List"))->hide();
    // The list's own Close button has to close the whole dialog; close() on a visible QDialog goes
    // through reject to done.
    m_list->closeWindow = [this] { close(); };
    m_list->addButton(QStringLiteral("Refresh"), [this] { Refresh(); });
    m_list->setColumns({{.field = "EMAILTXT", .caption = "Email Field Text", .width = 220},
                        {.field = "FLDNAME", .caption = "Transfer to table field", .width = 180},
                        {.field = "INCLUDE", .caption = "Include", .width = 60, .kind = platform::ui::ColumnKind::Check},
                        {.field = "ID", .caption = "ID", .visible = false}});
    m_list->setEditors({{.field = "EMAILTXT", .caption = "Email Field Text"},
                        {.field = "FLDNAME", .caption = "Transfer to table field", .kind = FieldEditor::Choice, .choices = targets},
                        {.field = "INCLUDE", .caption = "Include", .kind = FieldEditor::Check}});
    // Runs after addButton so that Refresh is included; findChildren also reaches the buttons
    // nested inside m_list.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false); // Enter moves between the editors; it never presses a button
    resize(640, 460);
}

// Saves the row being edited before reading the table again, since the fresh read would otherwise
// replace what was typed.
void TfrmSetupEmailProcess::Refresh()
{
    if (!m_list->table().Save()) { // the refused row stays to be put right
        m_list->showRows();
        return;
    }
    m_list->table().data().Refresh();
    m_list->showRows();
}

// Close button, window frame and Esc all arrive here, because QDialog sends each through reject.
// Returning without the base call leaves the dialog visible and its modal loop running.
void TfrmSetupEmailProcess::done(int result)
{
    if (!m_list->close()) // posts the row being edited; a refused one keeps the window open
        return;
    QDialog::done(result);
}

} // namespace desktop
