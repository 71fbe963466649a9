#pragma once
#include "platform/report/Report.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace runner {

class RunLog;

// The Pastel company the report functions read: the folder the task names ("PastelLink") and the
// data version found there (-1 when none was found, and the Pastel functions give empty results).
struct PastelCompany {
    QString path;
    int dataVersion = -1;
};

// The sixteen functions of the runner's report templates, in the "Zyn Tolvan" category.
const std::vector<platform::report::ReportFunctionInfo>& RunnerReportFunctions();

// Answers a call by the function's name in any case, arguments by position as declared (missing
// ones count as empty). No function raises: a failure gives an empty text, 0 or False and a log
// line. False for a name that is not one of ours.
bool zynReportUserFunction(const PastelCompany& company, RunLog& log, const QString& name, const QVariantList& args,
                           QVariant& result);

// Makes the functions known to the report and answers their calls for this company.
void RegisterRunnerFunctions(platform::report::Report& report, const PastelCompany& company, RunLog& log);

} // namespace runner
