/*
 * Turns a report into a scheduled task. ProgramScheduleSources gathers the connection, options and
 * pass phrase, and SetTaskParameters combines them with the queries and the report's variables
 * into the settings lines. RunScheduleCommand drives the scheduler: wizard, settings, then save.
 * The caller connects the two through the callbacks of ScheduleCommand.
 */
#include "desktop/reports/ReportScheduling.h"

#include "components/taskscheduler/TTaskItem.h"
#include "desktop/core/Deployment.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "maker/zynTaskDialog.h"
#include "scheduledreports/TaskOptions.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>

namespace desktop {

namespace {

void ShowInformation(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

// The hourglass for the lifetime of the object (nothing without a GUI application).
class BusyCursor {
public:
    BusyCursor()
        : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    // Override cursors are stacked, so a copy would restore one more than was set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

scheduledreports::ReportDataset StoredDataset(const ReportQuery& query, const DateStep& dateStep, bool userReport)
{
    QString sql = query.sql;
    // The two tests differ for a text parameter such as UPDATEDBY: its name contains "DATE", so it
    // counts in a program report but not in a user report.
    const bool dated = userReport ? HasDateTypedParameters(query.params) : HasDateParameters(query.params);
    if (dated && dateStep) {
        const QString chosen = dateStep(query);
        // A blank answer from the date step keeps the original statement.
        if (!chosen.trimmed().isEmpty())
            sql = chosen;
    }
    scheduledreports::ReportDataset stored{query.name, scheduledreports::JoinSqlLines(sql), {}};
    // All parameters are stored, including those whose place in the text a date macro may have
    // taken.
    for (const StatementParam& p : query.params)
        stored.params.push_back({p.name, scheduledreports::ParamValueText(p.value)});
    return stored;
}

} // namespace

ScheduleSources ProgramScheduleSources(DateStep dateStep)
{
    const TfbData& data = fbData();
    return {{data.zynDB.DatabaseName(), data.zynDB.UserName(), LoginPassword, FBClientLibrary},
            scheduledreports::TaskOptions, DeploymentPassPhrase(), std::move(dateStep)};
}

QStringList SetTaskParameters(const std::vector<ReportQuery>& queries, const platform::report::Report& report,
                              bool userReport, const ScheduleSources& sources)
{
    BusyCursor busy;
    scheduledreports::ReportSettings settings;
    settings.connection = sources.connection;
    settings.options = sources.options;
    settings.userReport = userReport;
    for (const ReportQuery& query : queries)
        settings.datasets.push_back(StoredDataset(query, sources.dateStep, userReport));
    for (const QString& name : report.VariableNames())
        settings.variables.push_back({name, report.Variable(name)});
    return scheduledreports::WriteReportSettings(settings, sources.passPhrase);
}

std::vector<ReportQuery> TemplateQueries(platform::report::Report& report)
{
    std::vector<ReportQuery> queries;
    for (const platform::report::QueryDef& q : report.Definition().queries) {
        ReportQuery query{q.name, q.sql, {}};
        for (const platform::report::QueryParam& p : q.params) {
            // Only these two type names mark a date; a parameter of another type is still stored,
            // just without the flag.
            const bool dateType = p.type == QLatin1String("date") || p.type == QLatin1String("datetime");
            query.params.push_back({p.name, p.value, dateType});
        }
        queries.push_back(query);
    }
    return queries;
}

void RunScheduleCommand(components::TTaskScheduler& scheduler, const platform::report::Report& report,
                        const ScheduleCommand& command)
{
    if (command.needsReportRun && !command.reportRun) {
        ShowInformation(QStringLiteral("Please run the report with the required parameters first"));
        return;
    }
    // Switches the scheduler off on every way out, including a cancelled wizard and an exception.
    struct Deactivate {
        components::TTaskScheduler& scheduler;
        ~Deactivate() { scheduler.SetActive(false); }
    } deactivate{scheduler};
    scheduler.SetActive(true);
    // These are shared variables of the scheduling module, filled before the wizard starts so that
    // they describe this report.
    scheduledreports::ScheduledReportFile = report.FileName();
    scheduledreports::ScheduledReportTitle = report.Name();
    components::TTaskItem* task = command.runWizard();
    if (!task)
        return;
    task->Activate();
    const QStringList lines = command.writeSettings();
    if (lines.isEmpty()) {
        ShowInformation(QStringLiteral("ERROR: while setting required report parameters"));
    } else {
        QByteArray data = scheduledreports::ReportSettingsText(lines);
        // The buffer works on data without copying it, so data must live until the task has read
        // the stream.
        QBuffer stream(&data);
        stream.open(QIODevice::ReadOnly);
        task->SetBinaryData(stream);
    }
    task->Save();
    ShowInformation(QStringLiteral("Report scheduled"));
}

} // namespace desktop
