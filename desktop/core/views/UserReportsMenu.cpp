/*
 * Connects the main window to the report functions, the spelling windows and the logged-in
 * employee's own reports. The menu is emptied and rebuilt as a whole, each entry carrying the id
 * of the report it runs. Errors while listing reports are dropped, whereas errors while running
 * one are shown to the user.
 */
#include "desktop/core/views/UserReportsMenu.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/ReportFunctions.h"
#include "desktop/core/Spelling.h"
#include "desktop/core/UserReports.h"
#include "desktop/core/views/SpellOptionsDialog.h"
#include "desktop/core/views/ThesaurusDialog.h"
#include "desktop/core/views/ufrmDesktop.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/security/views/FormPolicyEffects.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShortcut>

namespace desktop {

void InstallReportAndSpellingServices(TfrmDesktop& desktop)
{
    RegisterReportFunctions(desktop.zynReport);
    desktop.SetWindow(QStringLiteral("Setup_spell"),
                      {[](TfrmDesktop& owner) -> QWidget* { return new TSpellOptionsDialog(zynSpell(), &owner); }, {}});
    // The focused control is read when the window is asked for, not when this is registered, so
    // the thesaurus works on the control in use at that moment.
    desktop.SetWindow(QStringLiteral("Help_Thesaurus"),
                      {[](TfrmDesktop& owner) -> QWidget* { return MakeThesaurusDialog(QApplication::focusWidget(), zynSpell(), &owner); },
                       {}});
    auto* thesaurus = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), &desktop);
    thesaurus->setContext(Qt::ApplicationShortcut);
    QObject::connect(thesaurus, &QShortcut::activated, &desktop, [&desktop] {
        // The key stands for "Thesaurus...": where a policy hides or disables it, so is the key.
        if (!platform::security::UsableByUser(desktop.Action(QStringLiteral("Help_Thesaurus"))))
            return;
        // Outside a text control this is nullptr and the key does nothing.
        if (QWidget* dialog = MakeThesaurusDialog(QApplication::focusWidget(), zynSpell(), &desktop)) {
            // exec returns once the dialog is closed, and any replacement has been made in its
            // accept by then, so deleting it straight after loses nothing.
            qobject_cast<QDialog*>(dialog)->exec();
            delete dialog;
        }
    });
}

QMenu* UserReportsMenu(TfrmDesktop& desktop) { return desktop.findChild<QMenu*>(QStringLiteral("cxUserReport")); }

void ClearUserReportsMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The list is asked for anew on each pass because it shrinks with every removal. removeAction
    // only detaches an entry, so it is deleted as well, which also drops its connection to
    // RunUserReport.
    while (!menu->actions().isEmpty()) {
        QAction* first = menu->actions().constFirst();
        menu->removeAction(first);
        delete first;
    }
}

void BuildUserReportsMenu(TfrmDesktop& desktop)
{
    QMenu* menu = UserReportsMenu(desktop);
    if (!menu)
        return;
    // Emptied before the employee is read, so a failure there leaves an empty menu rather than the
    // entries of an earlier log-in.
    ClearUserReportsMenu(menu);
    try {
        QString employeeId, fullName;
        GetLoginEmployee(employeeId, fullName);
        ListUserReportsForMenu(employeeId, [menu, &desktop](const UserReportMenuEntry& entry) {
            QAction* action = menu->addAction(entry.caption);
            action->setData(entry.id);
            // The id is copied into the handler, since `entry` is only a reference passed to the
            // callback and the click comes much later.
            QObject::connect(action, &QAction::triggered, &desktop,
                             [&desktop, id = entry.id] { RunUserReport(desktop, id); });
        });
    } catch (const std::exception&) {
        // the entries added so far stay
    }
}

void RunUserReport(TfrmDesktop& desktop, const QString& reportId)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        platform::report::WidgetOutputUi ui(&desktop);
        // This is the overload with four arguments, which takes the window's report and PDF
        // components; the one defined here adds the cursor and the error message.
        RunUserReport(reportId, desktop.zynReport, desktop.zynPDFExport, ui);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
    }
    // Override cursors are stacked, so the one set above needs exactly one restore. The catch does
    // not return, so a failed report gets here too.
    QApplication::restoreOverrideCursor();
}

} // namespace desktop
