#pragma once
// The daily timesheet report and the employee dashboard belong to the reports, which sit above the
// timesheet window; the reports tell it how to open them when their windows are registered. Until
// then the timesheet window's "Daily Timesheet...", "Todays Activity..." and "Employee dashboard..."
// stay disabled.
#include <QString>
#include <functional>

class QWidget;

namespace desktop {

// Runs the daily summary of one employee over the owner window: for today only, or for the
// report's own default range (the current month).
using DailySummaryRunner = std::function<void(QWidget* owner, const QString& employeeId, bool todayOnly)>;

void SetDailySummaryRunner(DailySummaryRunner runner);
const DailySummaryRunner& DailySummary();

// Shows the employee's dashboard: the open one brought to the front and switched to the employee,
// else a new one.
using DashboardOpener = std::function<void(const QString& employeeId)>;

void SetDashboardOpener(DashboardOpener opener);
const DashboardOpener& EmployeeDashboard();

} // namespace desktop
