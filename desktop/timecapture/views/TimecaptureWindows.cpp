/*
 * Fills the main window's table of actions with the time-capture windows. Each entry pairs an
 * action name with a DesktopWindow, whose first function builds the widget and whose second, where
 * given, takes that widget to prepare it. The two templates supply these pairs, so the timesheet
 * variants differ just in window class and employee switch.
 */
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/views/MasterDataWindows.h"
#include "desktop/timecapture/views/SetupWindows.h"
#include "desktop/timecapture/views/ufrmAndroidUpdate.h"
#include "desktop/timecapture/views/ufrmWindowsCE.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "desktop/timecapture/views/ufrmtslog.h"

namespace desktop {

namespace {
// A timesheet window of the given kind; the switch decides whether the employee may be changed.
template <class Window>
DesktopWindow Timesheet(bool employeeSwitch)
{
    return {[](TfrmDesktop& desktop) -> QWidget* {
                auto* w = new Window(&desktop);
                w->FormShow();
                w->FormPaint();
                return w;
            },
            [employeeSwitch](QWidget* w) {
                // The cast is unchecked, so a class passed to Timesheet has to be a TfrmTSEntry.
                // The switch is set before the login employee is taken.
                auto* timesheet = static_cast<TfrmTSEntry*>(w);
                timesheet->SetEmployeeSwitch(employeeSwitch);
                timesheet->TakeLoginEmployee();
            }};
}

// A modal window of the Mobile menu, over the main window.
template <class Window>
DesktopWindow Mobile()
{
    return {[](TfrmDesktop& desktop) -> QWidget* { return new Window(&desktop); }, {}};
}
} // namespace

void RegisterTimecaptureWindows()
{
    AddDesktopWindows(MasterDataWindows());
    AddDesktopWindows(SetupWindows());
    // The log window is created without a parent, unlike the others in this list, which get the
    // main window.
    AddDesktopWindows({
        {QStringLiteral("Process_TSEmp"), Timesheet<TfrmTSEntry>(false)},
        {QStringLiteral("Process_TSEmpAllow"), Timesheet<TfrmTSEntry>(true)},
        {QStringLiteral("Process_TSEmpNoResize"), Timesheet<TfrmTSEntry1>(false)},
        {QStringLiteral("View_TransList"), {[](TfrmDesktop&) -> QWidget* { return new TfrmTSLog; }, {}}},
        {QStringLiteral("Mobile_Transfer"), Mobile<TfrmWindowsCE>()},
        {QStringLiteral("Mobile_Android"), Mobile<TfrmAndroidUpdate>()},
    });
}

} // namespace desktop
