#pragma once
#include "report_runner/RunnerMail.h"

#include <QString>

namespace platform::firebird {
class Database;
class Transaction;
} // namespace platform::firebird

namespace platform::report {
class Report;
}

namespace runner {

class RunLog;
struct RunnerPorts;
struct RunnerSettings;

// Destinations of a run: 1 printer, 2 PDF file, 3 PDF by e-mail, 4 spreadsheet file, 5 spreadsheet
// by e-mail.
enum Destination { dPrint = 1, dPdf = 2, dPdfMail = 3, dXls = 4, dXlsMail = 5 };

// What an output works on: the loaded report, the run's settings and connection, the template's
// file (its name names the output files).
struct OutputRun {
    platform::report::Report& report;
    const RunnerSettings& settings;
    const QString& reportFile;
    const RunnerPorts& ports;
    RunLog& log;
    platform::firebird::Database& database;
    platform::firebird::Transaction& read;
    platform::firebird::Transaction& write;
};

// Prepares the report and sends it to the settings' destination; failures are logged. True when the
// report reached its destination.
bool OutputReport(OutputRun& run);

} // namespace runner
