#pragma once
#include "platform/report/Report.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace desktop {

// The desktop's own functions for report templates: WeekoftheYear, SimpleRound, ZynRound and
// getDefaultTaxRate, in the "Zyn Tolvan" category.

// The four functions as the template author sees them (declaration, category, description).
const std::vector<platform::report::ReportFunctionInfo>& DesktopReportFunctions();

// Makes the functions known to the report component and answers their calls.
void RegisterReportFunctions(platform::report::Report& report);

// The report component's handler: the name is compared in capitals; the arguments come in
// declaration order (a date or number for dates and values, integers for decimals). False for a
// name that is not one of ours, which leaves the result unchanged. A wrong argument count raises
// ReportError.
bool zynReportUserFunction(const QString& name, const QVariantList& args, QVariant& result);

} // namespace desktop
