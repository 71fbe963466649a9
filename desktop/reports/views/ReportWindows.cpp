/*
 * Builds the table that ties report action names to functions making their windows, and hands it
 * to the main window's code. The makers run later, when a window is wanted, so database access and
 * the main window's report and PDF components are picked up at that moment and not at
 * registration. Two helpers serve the timesheet window instead: one runs the day summary for an
 * employee without showing its window, the other opens the dashboard through the same action table
 * and then sets the employee.
 */
#include "desktop/reports/views/ReportWindows.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/UserReportsMenu.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/ufrmDashBoard.h"
#include "desktop/reports/views/ufrmEmployeeCalendar.h"
#include "desktop/reports/views/ufrmRepMiss.h"
#include "desktop/reports/views/ufrmRepUsers.h"
#include "desktop/reports/views/ufrmTaskList.h"
#include "desktop/reports/views/ufrmTransAdminAct.h"
#include "desktop/reports/views/ufrmVwActualCommit.h"
#include "desktop/reports/views/ufrmrepComm.h"
#include "desktop/reports/views/ufrmrepfeeDue.h"
#include "desktop/timecapture/views/DailySummaryLink.h"
#include "maker/EZYNError.h"
#include "platform/report/PreviewWidget.h"

#include <QDateEdit>

namespace desktop {

namespace {

// The timesheet window's daily timesheet: the report window made over it as a dialog, never shown,
// run for the employee and freed again; the preview it opens stays with the timesheet window.
void RunDailySummary(QWidget* owner, const QString& employeeId, bool todayOnly)
{
    // The report and PDF components belong to the main window, so without it there is nothing to
    // run the report with and the call ends in an exception.
    TfrmDesktop* desk = frmDesktop();
    if (!desk)
        throw maker::EZYNError(QStringLiteral("The main window's report component is not available"));
    // Declared before the report, which keeps a pointer to it as an argument, so that it is
    // destroyed after the report.
    platform::report::WidgetOutputUi ui(owner);
    RangeReportWindow report(RangeReportKind::DaySummary, fbData(), desk->zynReport, desk->zynPDFExport, &ui, owner);
    // The report lives on the stack, so Qt must not delete it when it closes.
    report.setAttribute(Qt::WA_DeleteOnClose, false);
    report.setWindowFlags(Qt::Dialog);
    // With todayOnly both ends of the range become today; otherwise the dates the window set up
    // for itself stay. This has to come before btnStartClick, as does the employee.
    if (todayOnly) {
        report.edtDateStart->setDate(QDate::currentDate());
        report.edtDateEnd->setDate(QDate::currentDate());
    }
    report.SetEmployee(employeeId);
    report.btnStartClick();
}

// The timesheet window's "Employee dashboard...": the main window's dashboard, made once or brought
// to the front, switched to the timesheet's employee.
void OpenDashboard(const QString& employeeId)
{
    TfrmDesktop* desk = frmDesktop();
    if (!desk)
        throw maker::EZYNError(QStringLiteral("The main window is not available"));
    // Goes through the action name, so the window comes from the entry registered below. The
    // search afterwards may find no dashboard, and then no employee is set.
    desk->Execute(QStringLiteral("View_DashBoard"));
    if (auto* board = desk->findChild<TfrmDashBoard*>())
        board->SetEmployee(employeeId);
}

} // namespace

void RegisterReportWindows()
{
    // Keyed by action name: inserting the same name twice would replace the earlier entry.
    QHash<QString, DesktopWindow> windows;
    for (const RangeReportDef& def : RangeReportDefs()) {
        // Copied because the maker captures it by value and runs after this loop, when def no
        // longer exists.
        const RangeReportKind kind = def.kind;
        DesktopWindow window{[kind](TfrmDesktop& desktop) -> QWidget* {
                                 return new RangeReportWindow(kind, fbData(), desktop.zynReport, desktop.zynPDFExport);
                             },
                             {}};
        // Of all entries only this one gets a prepare step. The cast holds because the maker above
        // creates a RangeReportWindow for it.
        if (kind == RangeReportKind::DaySummary)
            window.prepare = [](QWidget* w) { static_cast<RangeReportWindow*>(w)->SetEmployee(QString()); };
        windows.insert(def.action, window);
    }
    windows.insert(QStringLiteral("Report_AdminAct"),
                   {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmTransAdminAct(fbData(), desktop.zynReport); }, {}});
    windows.insert(QStringLiteral("Help_UserReports"),
                   {[](TfrmDesktop& desktop) -> QWidget* {
                        // The main window is the connection's context object, so the menu is
                        // rebuilt only while the captured reference is still valid.
                        auto* window = new TfrmRepUsers(fbData(), desktop.zynReport, desktop.zynPDFExport, nullptr, &desktop);
                        // The menu lists what the window left behind.
                        QObject::connect(window, &QDialog::finished, &desktop, [&desktop] { BuildUserReportsMenu(desktop); });
                        return window;
                    },
                    {}});
    windows.insert(QStringLiteral("Report_Missing"), {[](TfrmDesktop&) -> QWidget* { return new TfrmRepMiss(fbData()); }, {}});
    windows.insert(QStringLiteral("rep_FeesDue"),
                   {[](TfrmDesktop& desktop) -> QWidget* {
                        return new TfrmrepfeeDue(fbData(), desktop.zynReport, desktop.zynPDFExport);
                    },
                    {}});
    windows.insert(QStringLiteral("View_ActualComit"),
                   {[](TfrmDesktop&) -> QWidget* { return new TfrmVwActualCommit(fbData()); }, {}});
    windows.insert(QStringLiteral("vw_EmployeeCommission"),
                   {[](TfrmDesktop& desktop) -> QWidget* {
                        return new TfrmrepComm(fbData(), desktop.zynReport, desktop.zynPDFExport);
                    },
                    {}});
    windows.insert(QStringLiteral("Report_WorkHours"),
                   {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmEmployeeCalendar(fbData(), desktop.zynReport); }, {}});
    windows.insert(QStringLiteral("View_DashBoard"), {[](TfrmDesktop&) -> QWidget* { return new TfrmDashBoard(fbData()); }, {}});
    windows.insert(QStringLiteral("Help_Scheduled"), {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmTaskList(&desktop); }, {}});
    AddDesktopWindows(windows);
    // The timesheet side reaches these two functions through the registered pointers, so it needs
    // no include of the report windows.
    SetDailySummaryRunner(RunDailySummary);
    SetDashboardOpener(OpenDashboard);
}

} // namespace desktop
