/*
 * Takes one scheduled report from its task to an exit code. RunReportRunner finds the task,
 * RunScheduledTask turns a std::exception into a logged failure, and Run does the work in between:
 * settings, company database, template, stored values, output, history. The run fails when the
 * database cannot be opened, the template file is missing, an exception escapes or the output does
 * not arrive; other troubles are logged and the run goes on. The loaded template is changed in
 * place by one step after another, so the order of those steps decides which value a query or
 * dialog control ends up with.
 */
#include "report_runner/ReportRun.h"

#include "report_runner/ReportSetup.h"
#include "report_runner/RunnerFunctions.h"
#include "report_runner/RunnerLog.h"
#include "report_runner/RunnerOutputs.h"
#include "report_runner/RunnerSettings.h"
#include "report_runner/ScheduledTask.h"

#include "desktop/core/DocumentTotals.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDefineu.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Report.h"

#include <QFileInfo>
#include <exception>

namespace runner {

namespace {

QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The company of "PastelLink" and its data version; -1 when none is found there.
PastelCompany FindPastelCompany(const QString& path, RunLog& log)
{
    PastelCompany company{path, -1};
    // An empty link ends here with version -1: nothing is logged and the Pastel library's shared
    // version is left as it was.
    if (path.isEmpty())
        return company;
    try {
        company.dataVersion = pastel::GetPastelDataVersion(path).version;
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The Pastel company %1 cannot be read: %2").arg(path, What(e)));
    }
    // Also reached when the read above threw, since the version is then still -1; such a company
    // gets both messages.
    if (company.dataVersion < 0)
        log.Error(QStringLiteral("%1 holds no Pastel company; the Pastel report functions give empty results").arg(path));
    // The readers behind the report functions belong to the Pastel library, so the version goes
    // into its shared state as well as into the result, -1 included.
    pastel::Pastel().PastelDataVersion = company.dataVersion;
    return company;
}

// The server swap of the PASTELCOMPANY row that "SystemID" names.
void SwapPastelServer(platform::report::ReportTemplate& definition, const QString& systemId,
                      platform::firebird::Database& db, platform::firebird::Transaction& read, RunLog& log)
{
    if (systemId.trimmed().isEmpty())
        return;
    // Both stay empty when no row has this system id, and SwapDatabaseServer then changes nothing.
    QString odbcNew, odbcChange;
    try {
        platform::firebird::Query q(db, read, QStringLiteral("SELECT * FROM PASTELCOMPANY WHERE SYSTEMID = :SYSTEMID"));
        q.SetParam(QStringLiteral("SYSTEMID"), systemId);
        q.ExecQuery();
        if (!q.Eof()) {
            odbcNew = q.FieldByName(QStringLiteral("ODBCNEW")).AsString();
            odbcChange = q.FieldByName(QStringLiteral("ODBCCHANGE")).AsString();
        }
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The Pastel company servers of system %1 cannot be read: %2").arg(systemId, What(e)));
        return;
    }
    SwapDatabaseServer(definition, odbcNew, odbcChange);
}

// Called once the report is out, so a failure here is logged and leaves the run's result alone.
void SaveReportHistory(const platform::report::Report& report, qint64 reportId, const QDateTime& now,
                       platform::firebird::Database& db, platform::firebird::Transaction& write, RunLog& log)
{
    const QString pages = report.PreparedPages().SaveToText().trimmed();
    if (pages.isEmpty()) {
        log.Error(QStringLiteral("The report has no prepared pages to keep in the run history"));
        return;
    }
    try {
        platform::firebird::InTransaction(write, [&] {
            platform::firebird::Query q(db, write,
                                        QStringLiteral("INSERT INTO REPORTHISTORY (ID, REPORTID, RUNBY, RUNDATE, "
                                                       "REPORTPREVIEW) VALUES (:ID, :REPORTID, :RUNBY, :RUNDATE, :PREVIEW)"));
            q.SetParam(QStringLiteral("ID"), maker::NewGuidKey());
            q.SetParam(QStringLiteral("REPORTID"), reportId);
            q.SetParam(QStringLiteral("RUNBY"), QStringLiteral("SCHEDULE"));
            q.SetParam(QStringLiteral("RUNDATE"), now);
            q.SetParam(QStringLiteral("PREVIEW"), pages);
            q.ExecQuery();
        });
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The run could not be kept in REPORTHISTORY: %1").arg(What(e)));
    }
}

bool Run(const ScheduledTask& task, const RunnerPorts& ports, RunLog& log)
{
    const QString reportFile = task.comment.trimmed();
    const RunnerSettings settings = ReadRunnerSettings(task.data, ports.passPhrase);
    const PastelCompany company = FindPastelCompany(settings.pastelLink, log);

    platform::firebird::Database db;
    const QString location = ConnectionPath(settings);
    try {
        desktop::ConnectCompanyDatabase(db, location, settings.report.connection.userName,
                                        settings.report.connection.password);
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The report database %1 could not be opened: %2").arg(location, What(e)));
        return false;
    }
    // Declared after the database, so both transactions are destroyed before the connection they
    // work on.
    platform::firebird::Transaction read(db, platform::firebird::TransactionKind::Read);
    platform::firebird::Transaction write(db, platform::firebird::TransactionKind::Write);

    // The path is the task's comment; isFile also turns down a folder of that name.
    if (reportFile.isEmpty() || !QFileInfo(reportFile).isFile()) {
        log.Error(QStringLiteral("The report template \"%1\" of the task %2 does not exist").arg(reportFile, task.name));
        return false;
    }
    platform::report::Report report;
    desktop::DocumentQueryProvider queries(db);
    report.SetQueryProvider(QStringLiteral("firebird"), &queries);
    RegisterRunnerFunctions(report, company, log);
    report.LoadFromFile(reportFile);

    platform::report::ReportTemplate& definition = report.Definition();
    SwapPastelServer(definition, settings.systemId, db, read, log);
    // A missing count is only reported: ApplyVariables still runs with whatever variables the
    // settings hold.
    if (!settings.hasVariableCount)
        log.Error(QStringLiteral("The task's settings give no \"Variables\"; the template's own values are used"));
    ApplyVariables(report, settings.report.variables, log);
    SetReportFullName(report, reportFile);
    ApplyDatasets(definition, settings.report.datasets, log);
    // Must follow ApplyDatasets, which may replace a query's select text with a stored one; macros
    // in the stored text would otherwise stay unexpanded.
    ApplyDateMacros(definition, ports.now().date());
    // Comes after the datasets because a stored parameter may already have set a control of the
    // same name; a dialog value the control can read then replaces it.
    ApplyDialogValues(definition, settings.dialogValues, log);

    OutputRun output{report, settings, reportFile, ports, log, db, read, write};
    const bool reached = OutputReport(output);
    // Only a report that reached its destination is kept in the history, and the outcome of
    // keeping it does not change what Run returns.
    if (settings.savePreview && reached)
        SaveReportHistory(report, settings.reportId, ports.now(), db, write, log);
    return reached;
}

} // namespace

bool RunScheduledTask(const ScheduledTask& task, const RunnerPorts& ports, RunLog& log)
{
    try {
        return Run(task, ports, log);
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The scheduled report %1 did not run: %2").arg(task.name, What(e)));
        return false;
    }
}

int RunReportRunner(const QStringList& arguments, const platform::scheduler::TaskStore& store, const RunnerPorts& ports,
                    RunLog& log)
{
    const std::optional<ScheduledTask> task = TaskToRun(arguments, store, log);
    // Reads as (task && run) ? 0 : 1, so without a task nothing is run and the exit code is 1.
    return task && RunScheduledTask(*task, ports, log) ? 0 : 1;
}

} // namespace runner
