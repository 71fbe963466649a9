// The run library of zynreprun (see report_runner/RunLibrary.h): the program loads it once it has
// found the task to run.
#include "report_runner/RunLibrary.h"

#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"
#include "report_runner/ScheduledTask.h"

#include "desktop/core/Deployment.h"
#include "platform/firebird/ClientShutdown.h"

#include <QApplication>
#include <exception>

extern "C" __attribute__((visibility("default"))) int zynreprunRun(int argc, char** argv, const char* name,
                                                                    const char* comment, const char* data,
                                                                    long long dataLength)
{
    // The report is laid out with fonts and written through the print system, which need a Qt
    // application, but never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zynreprun"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZYN - Scheduled Reports"));

    runner::RunLog log;
    bool delivered = false;
    try {
        const runner::ScheduledTask task{QString::fromUtf8(name), QString::fromUtf8(comment),
                                         QByteArray(data, static_cast<qsizetype>(dataLength))};
        runner::RunnerPorts ports;
        ports.passPhrase = desktop::DeploymentPassPhrase();
        // A scheduled run has nobody at the screen to sign in: the address goes into the log.
        ports.mail.office365.openBrowser = [&log](const QString& url) {
            log.Note(QStringLiteral("The Office365 sign-in needs a browser; sign in from the desktop program. Address: %1").arg(url));
        };
        delivered = runner::RunScheduledTask(task, ports, log);
    } catch (const std::exception& e) {
        log.Error(QString::fromUtf8(e.what()));
    }
    // The database client ends here, while the program still runs, not in an exit handler.
    return platform::firebird::ShutDownClient(delivered ? 0 : 1);
}
