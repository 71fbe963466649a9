#pragma once
// The daily timesheet report window belongs to the reports, which sit above the timesheet window;
// the reports tell it how to run the report when their windows are registered. Until then the
// timesheet window's "Daily Timesheet..." and "Todays Activity..." stay disabled.
#include <QString>
#include <functional>

class QWidget;

namespace desktop {

// Runs the daily summary of one employee over the owner window: for today only, or for the
// report's own default range (the current month).
using DailySummaryRunner = std::function<void(QWidget* owner, const QString& employeeId, bool todayOnly)>;

void SetDailySummaryRunner(DailySummaryRunner runner);
const DailySummaryRunner& DailySummary();

} // namespace desktop
