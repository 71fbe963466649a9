// The largest range report: the daily summary ("Daily Timesheet Entries") over 100,000 entries of
// one month (20 employees, 200 customers, each entry with its note), produced to a PDF file as the
// window's "Generate Report" does: the query, the report's pages and the PDF, with progress. The
// moments the stages begin are printed, so the time of each shows.
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"
#include "desktop/reports/RangeReportRun.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Script.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace desktop;

namespace {

constexpr int kEntries = 100000;

// The blocks' :NAMES are their own variables, so they run as they stand.
void Run(platform::firebird::Database& db, const QString& sql) { platform::firebird::ExecuteImmediate(db, sql); }

// Counts the progress reports an export gives, as the progress bar would show them.
class ProgressCounter : public platform::report::OutputUi {
public:
    int reports = 0;
    QElapsedTimer clock;
    QString stage;
    void Progress(const QString& s, int done, int total) override
    {
        ++reports;
        if (s != stage) {
            stage = s;
            qInfo("%lld ms: %s (%d of %d)", clock.elapsed(), qPrintable(s), done, total);
        }
    }
};

void BM_DailySummaryToPdf(benchmark::State& state)
{
    FBServerAddress.clear();
    FBAdminUser = testing_support::TempDatabase::user();
    FBAdminPassword = testing_support::TempDatabase::password();
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    company.connect(data.zynDB);
    QTemporaryDir pdfFolder;
    // The layouts are the shipped ones in "Reports" beside the benchmark.
    Run(data.zynDB, QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR, PDFFOLDER) VALUES (1, 0, '%1/')").arg(pdfFolder.path()));
    Run(data.zynDB, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
        "WHILE (I < 20) DO BEGIN INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E' || LPAD(:I, 2, '0'), "
        "'Employee ' || :I, 1); I = I + 1; END "
        "I = 0; WHILE (I < 200) DO BEGIN INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C' || LPAD(:I, 3, '0'), "
        "'Customer ' || :I); I = I + 1; END END"));
    Run(data.zynDB, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
        "ID = GEN_ID(GEN_BILLING, 1); "
        "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, WORKDATE, TIMESTART, TIMEEND, HOURS) "
        "VALUES (:ID, 'E' || LPAD(MOD(:I, 20), 2, '0'), 'C' || LPAD(MOD(:I, 200), 3, '0'), 'A1', 1, 1, "
        "DATEADD(MOD(:I, 28) DAY TO DATE '2026-03-01'), TIME '08:00', TIME '09:30', 1.5); "
        "INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (:ID, 'Work on the file of customer ' || MOD(:I, 200)); "
        "I = I + 1; END END").arg(kEntries));

    platform::report::Report report;
    platform::report::PdfExport pdf;
    ProgressCounter ui;
    RangeInputs in;
    in.dateStart = QDate(2026, 3, 1);
    in.dateEnd = QDate(2026, 3, 31);
    in.empStart = QStringLiteral("E00");
    in.empEnd = QStringLiteral("E99");
    for (auto _ : state) {
        ui.clock.start();
        RangeReportRun run(RangeReportKind::DaySummary, data.zynDB, report, pdf, ui);
        if (!run.Generate(in, omPdfSilent))
            state.SkipWithError("the report was not produced");
    }
    const QString file = pdfFolder.path() + QStringLiteral("/DailyTS.pdf");
    state.counters["pages"] = report.PreparedPages().PageCount();
    state.counters["pdf_MB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
    state.counters["progress_reports"] = ui.reports;
}
BENCHMARK(BM_DailySummaryToPdf)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    maker::SetTaskMessagePresenter(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
