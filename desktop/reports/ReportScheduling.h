#pragma once
#include "desktop/reports/RangeReports.h"
#include "platform/report/Report.h"
#include "scheduledreports/ReportSettings.h"

#include <QStringList>
#include <functional>

namespace components {
class TTaskItem;
class TTaskScheduler;
} // namespace components

namespace desktop {

// Scheduling a report: the settings a report window stores in its task, and the command behind
// every "Schedule Report".

// Asks the user which date parameters of a dataset become date macros (the "Parameter date
// options" dialog); gives the rewritten select text, or an empty text to keep the dataset's own.
using DateStep = std::function<QString(const ReportQuery& query)>;

// Where the settings come from besides the report: the connection, the wizard's choices, the
// pass phrase that enciphers the password, and the date step.
struct ScheduleSources {
    scheduledreports::ReportConnection connection;
    scheduledreports::TTaskOptions options;
    QString passPhrase;
    DateStep dateStep;
};

// The program's sources: the data module's connection (as the user logged in), the wizard's last
// choices and this installation's pass phrase.
ScheduleSources ProgramScheduleSources(DateStep dateStep);

// The settings text of a report (SetTaskParameters; for a user report the user-report form): every
// dataset with its select text (after the date step for a dataset with date parameters) and its
// bound values, and every variable of the report. Shows the hourglass while it works.
QStringList SetTaskParameters(const std::vector<ReportQuery>& queries, const platform::report::Report& report,
                              bool userReport, const ScheduleSources& sources);

// The queries a loaded template defines, with their parameters' current values, as a user report
// stores them.
std::vector<ReportQuery> TemplateQueries(platform::report::Report& report);

// The scheduling command: refuses a report window that has not produced its report yet
// ("Please run the report with the required parameters first"), runs the wizard (nullptr: cancelled)
// with the report's template and title, writes the settings into the task and saves it ("Report
// scheduled"); empty settings show "ERROR: while setting required report parameters". The scheduler
// is active only during the command.
struct ScheduleCommand {
    bool needsReportRun = true;
    bool reportRun = false;
    std::function<components::TTaskItem*()> runWizard;
    std::function<QStringList()> writeSettings;
};
void RunScheduleCommand(components::TTaskScheduler& scheduler, const platform::report::Report& report,
                        const ScheduleCommand& command);

} // namespace desktop
