#pragma once
#include "desktop/core/views/DesktopWindows.h"

#include <QHash>

namespace desktop {

// The windows of the main window's actions for holidays, work weeks, employees, codes and rates,
// for its window table: "Setup_Holiday" (TfrmCalendar), "Setup_WorkWeek" (TfrmWorkWeek),
// "Setup_employee" (TfrmUsers), "Edit_EmployeeRates" (TfrmEmployeeRate), "Setup_RateCodes",
// "Setup_AdminCodes", "Setup_Expensecodes", "Setup_ActivityCode", "Edit_ExpenseRates",
// "Edit_ActivityRate", "Edit_ItemCodes", "Edit_GLCodes", "Setup_Taxcodes" and "Setup_TermCodes".
QHash<QString, DesktopWindow> SetupWindows();

} // namespace desktop
