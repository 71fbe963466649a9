#pragma once
#include "scheduledreports/ReportSettings.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <vector>

namespace platform::report {
class Report;
struct ReportTemplate;
} // namespace platform::report

namespace runner {

class RunLog;

// What the stored settings change in a loaded template before it is prepared. A value that cannot
// be applied is logged and skipped; the others still apply.

// The report variables (expression texts) by name.
void ApplyVariables(platform::report::Report& report, const std::vector<scheduledreports::ReportVariable>& variables,
                    RunLog& log);

// "ReportFullName": the template file as a quoted text.
void SetReportFullName(platform::report::Report& report, const QString& reportFile);

// One parameter: every parameter named `name` (trimmed, any case) of the template query named `data`
// (trimmed, exact) takes `value` and loses its expression; every dialog control named `name` (any
// case) takes the value as its kind reads it. Each dialog page is hidden afterwards.
void ApplyReportParam(platform::report::ReportTemplate& definition, const QString& name, const QString& data,
                      const QString& value, RunLog& log);

// The stored datasets: a template query of the dataset's name takes the stored select text (when
// there is one) and the parameter values; a name the template does not define becomes a query of
// its own on the report's connection, so that reports whose rows a window handed over run too.
void ApplyDatasets(platform::report::ReportTemplate& definition,
                   const std::vector<scheduledreports::ReportDataset>& datasets, RunLog& log);

// Date macros ("?WeekStart" and the rest) in the select text of every query, counted from `today`.
void ApplyDateMacros(platform::report::ReportTemplate& definition, const QDate& today);

// "dlg_<control>" values (by lower-case control name) into the dialog pages' controls, then every
// dialog page is hidden so that preparing shows none.
void ApplyDialogValues(platform::report::ReportTemplate& definition, const QMap<QString, QString>& values, RunLog& log);

// Every database of the template whose server is `change` (any case) gets the server `replacement`;
// nothing when either is blank.
void SwapDatabaseServer(platform::report::ReportTemplate& definition, const QString& replacement, const QString& change);

} // namespace runner
