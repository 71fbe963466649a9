#pragma once

namespace platform::report {

class Report;
class PreparedReport;

// Runs the loaded template of `report` and appends its pages to `target`. Returns false when
// a dialog page was cancelled. Raises ReportError on a failure.
bool BuildReport(Report& report, PreparedReport& target);

} // namespace platform::report
