// The floor of any new process that makes the runner's report: a program that makes its application
// object, attaches the company database through the embedded engine and makes the report exactly as
// the running desktop does, with nothing else (no task, no settings, no log, no mail), then ends as
// the runner ends (the client shut down, no library teardown).
//
//   bench_fresh_report_probe <database> <user> <password> <template> <dataset> <select> <pdf file>
//
// The select's one parameter FROMDAY is 1 January 2024, as in the runner's task.
#include "DesktopReport.h"

#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/Database.h"

#include <QApplication>
#include <QDate>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc != 8)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int code = 0;
    {
        QApplication app(argc, argv);
        try {
            platform::firebird::Database db;
            db.Connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
            bench::DesktopReport(db, QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                                 QString::fromLocal8Bit(argv[6]), {{QStringLiteral("FROMDAY"), QDate(2024, 1, 1)}},
                                 QString::fromLocal8Bit(argv[7]));
            code = 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what()); // the benchmark reports a run that wrote no PDF
        }
        code = platform::firebird::ShutDownClient(code);
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
