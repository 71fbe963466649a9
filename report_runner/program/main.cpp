// zynreprun: runs one scheduled report and ends.
//
//   zynreprun <task name>
//
// The schedule service (zynschedd), cron or a terminal starts it with the name of a task of the
// user's task store. It needs no display. Failures go to "zynreprun.log" in the user's log folder
// and to standard error; the exit code is 0 after a run without failures and 1 otherwise.
#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"

#include "desktop/core/Deployment.h"
#include "platform/scheduler/TaskStore.h"

#include <QApplication>
#include <exception>

int main(int argc, char* argv[])
{
    // The report is laid out with fonts and written through the print system, which need a Qt
    // application, but never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zynreprun"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZYN - Scheduled Reports"));

    runner::RunLog log;
    try {
        runner::RunnerPorts ports;
        ports.passPhrase = desktop::DeploymentPassPhrase();
        // A scheduled run has nobody at the screen to sign in: the address goes into the log.
        ports.mail.office365.openBrowser = [&log](const QString& url) {
            log.Note(QStringLiteral("The Office365 sign-in needs a browser; sign in from the desktop program. Address: %1").arg(url));
        };
        const platform::scheduler::TaskStore store(platform::scheduler::TaskStore::defaultRoot());
        return runner::RunReportRunner(QCoreApplication::arguments().mid(1), store, ports, log);
    } catch (const std::exception& e) {
        log.Error(QString::fromUtf8(e.what()));
        return 1;
    }
}
