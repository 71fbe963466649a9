// The scheduled report runner as the schedule service starts it, a process of its own, beside the
// same report produced in the desktop program, which is running and connected already. The
// desktop's connection to the company stays open while the runner runs, as in a practice.
//   BM_ProcessStart:          start to exit for a task name the store does not hold (the program's
//                             start, the task look-up and the logged failure).
//   BM_QtProgramStart:        start to exit of a bare Qt Widgets program (the floor under the above).
//   BM_EngineStart:           start to exit of a bare program that attaches the company database
//                             through the embedded engine (the floor on the database side: the
//                             engine's start in a new process, its search for ICU included).
//   BM_RunnerToFirstQuery:    from the runner's start to the moment its report's first query runs
//                             in the company database (the report prints the moment).
//   BM_DesktopToFirstQuery:   the same report in the desktop: from "Generate Report" to that moment.
//   BM_RunnerToPdf/10000:     start to exit for a task whose report lists 10,000 rows of the company
//                             database into a PDF file (about 190 pages).
//   BM_DesktopToPdf/10000:    the same report in the desktop, as a report window makes it: the rows
//                             read, the report prepared and written as a PDF file.
//   BM_FreshProcessToPdf/10000: start to exit of a bare program that attaches the company database
//                             and makes the same report as the desktop does (the floor of any new
//                             process that makes it: start, engine, cold caches, fresh memory).
//   BM_RunnerAgainstDesktop/10000: 15 rounds, each making the report in the runner, in the desktop
//                             and in the bare new program one after the other, so that each ratio
//                             compares runs made under the same load: runner_to_desktop,
//                             fresh_to_desktop and runner_to_fresh are the medians of the rounds'
//                             ratios, the *_ms figures the medians of the times, load_before and
//                             load_after the one-minute load average around the rounds.
#include "DesktopReport.h"

#include "bench/support/Rounds.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "platform/scheduler/TaskStore.h"
#include "scheduledreports/ReportSettings.h"
#include "testing/firebird/TempDatabase.h"

#include "maker/ZYNCommon.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

using testing_support::TempDatabase;

namespace {

const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Fees listing">
  <page paper="A4" orientation="portrait" font="DejaVu Sans" size="8">
    <pageheader height="6">
      <text left="0" top="0" width="30" height="5" bold="true">Date</text>
      <text left="30" top="0" width="40" height="5" bold="true">Account</text>
      <text left="70" top="0" width="80" height="5" bold="true">Description</text>
      <text left="150" top="0" width="40" height="5" align="right" bold="true">Amount</text>
    </pageheader>
    <data name="Rows" dataset="dbFees">
      <row height="4.5">
        <text left="0" top="0" width="30" height="4.5">[dbFees.WORKDATE]</text>
        <text left="30" top="0" width="40" height="4.5">[dbFees.ACCOUNTNR]</text>
        <text left="70" top="0" width="80" height="4.5">[dbFees.DESCR]</text>
        <text left="150" top="0" width="40" height="4.5" align="right" format="number:#,##0.00">[dbFees.AMOUNT]</text>
      </row>
    </data>
    <summary height="6"><text left="150" top="1" width="40" height="5" align="right" format="number:#,##0.00">[SUM(dbFees.AMOUNT)]</text></summary>
    <pagefooter height="5"><text left="0" top="0" width="190" height="4" align="center">Page [Page] of [TotalPages]</text></pagefooter>
  </page>
</zreport>
)";

// A report whose one query notes the moment it runs.
const char* kFirstQueryTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="First query">
  <page paper="A4" orientation="portrait" font="DejaVu Sans" size="8">
    <data name="Rows" dataset="dbMark">
      <row height="4.5"><text left="0" top="0" width="80" height="4.5">[dbMark.MARKED]</text></row>
    </data>
  </page>
</zreport>
)";

const char* kFeesSql = "SELECT WORKDATE, ACCOUNTNR, DESCR, AMOUNT FROM FEES WHERE WORKDATE >= :FROMDAY ORDER BY ACCOUNTNR, WORKDATE";
const char* kMarkSql = "SELECT MARKED FROM MARK_QUERY";

// A user's home with a company database of `rows` fee rows, the templates and the tasks that list
// them into out/ as a PDF and that note their first query; the desktop's connection to the company.
class Workstation {
public:
    explicit Workstation(int rows)
    {
        QDir(home.path()).mkpath("out");
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(db, tr, "CREATE TABLE FEES (WORKDATE DATE, ACCOUNTNR VARCHAR(10), DESCR VARCHAR(60), "
                                          "AMOUNT NUMERIC(15,2))").ExecQuery();
        tr.Commit();
        tr.Start();
        platform::firebird::Query insert(db, tr, "INSERT INTO FEES VALUES (:D, :A, :T, :M)");
        for (int i = 0; i < rows; ++i) {
            insert.SetParam("D", QDate(2024, 1, 1).addDays(i % 366));
            insert.SetParam("A", QString("C%1").arg(i % 97, 4, 10, QLatin1Char('0')));
            insert.SetParam("T", QString("Professional services, item %1").arg(i));
            insert.SetParam("M", 100.0 + (i % 1000) / 4.0);
            insert.ExecQuery();
        }
        tr.Commit();
        // The moment a query runs, as text to the millisecond, which the report prints (a template's
        // query runs read-only: it cannot note the moment in a table).
        platform::firebird::RunScript(db, "SET TERM ^ ;\n"
                                          "CREATE PROCEDURE MARK_QUERY RETURNS (MARKED VARCHAR(30)) AS BEGIN\n"
                                          "  MARKED = CAST(CURRENT_TIMESTAMP AS VARCHAR(30));\n"
                                          "  SUSPEND;\n"
                                          "END^\n"
                                          "SET TERM ; ^\n"
                                          "COMMIT;\n");

        feesTemplate = WriteTemplate("feeslisting.fr3", kTemplate);
        markTemplate = WriteTemplate("firstquery.fr3", kFirstQueryTemplate);
        SaveTask("Fees listing", feesTemplate, {"dbFees", kFeesSql, {{"FROMDAY", "2024-01-01"}}});
        SaveTask("First query", markTemplate, {"dbMark", kMarkSql, {}});
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        env.remove("QT_QPA_PLATFORM");
    }

    // Runs the runner with the task name (or another program with its arguments); its exit code.
    int Run(const QString& task, const QString& program = ZYNREPRUN_PATH) { return Run(program, QStringList{task}); }
    int Run(const QString& program, const QStringList& arguments)
    {
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.start(program, arguments);
        runner.waitForFinished(120000);
        return runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
    }

    // The desktop's "Generate Report" of the template over the select, on its open connection.
    void DesktopReport(const QString& templateFile, const QString& dataset, const QString& sql,
                       const QVariantMap& params = {})
    {
        bench::DesktopReport(db, templateFile, dataset, sql, params, QDir(outFolder()).filePath("desktop.pdf"));
    }

    // The fees listing of the runner's task, made by the desktop.
    void DesktopFeesReport() { DesktopReport(feesTemplate, "dbFees", kFeesSql, {{"FROMDAY", QDate(2024, 1, 1)}}); }

    // The same report made by the fresh-process probe; its exit code.
    int FreshProcessReport()
    {
        return Run(FRESH_REPORT_PROBE, {company.path(), TempDatabase::user(), TempDatabase::password(), feesTemplate,
                                        "dbFees", kFeesSql, QDir(outFolder()).filePath("fresh.pdf")});
    }

    // The moment the query of MARK_QUERY ran, as the report in the output folder prints it; invalid
    // when there is none.
    QDateTime OutputMark() const
    {
        const QStringList files = QDir(outFolder()).entryList({"*.pdf"}, QDir::Files);
        if (files.size() != 1)
            return {};
        QProcess text;
        text.start("pdftotext", {QDir(outFolder()).filePath(files.front()), "-"});
        text.waitForFinished(60000);
        const QString printed = QString::fromUtf8(text.readAllStandardOutput()).trimmed();
        return QDateTime::fromString(printed.left(23), "yyyy-MM-dd HH:mm:ss.zzz");
    }

    QString outFolder() const { return home.filePath("out"); }
    QString companyPath() const { return company.path(); }
    void ClearOutput() const
    {
        QDir out(outFolder());
        for (const QString& f : out.entryList(QDir::Files))
            out.remove(f);
    }
    int OutputCount() const { return QDir(outFolder()).entryList(QDir::Files).size(); }

    QString feesTemplate, markTemplate;

private:
    QString WriteTemplate(const QString& name, const char* xml)
    {
        const QString file = home.filePath(name);
        QFile t(file);
        t.open(QIODevice::WriteOnly);
        t.write(xml);
        return file;
    }

    void SaveTask(const QString& name, const QString& templateFile, const scheduledreports::ReportDataset& dataset)
    {
        scheduledreports::ReportSettings s;
        s.connection = {company.path(), TempDatabase::user(), TempDatabase::password(), {}};
        s.options.Destination = 2;
        s.options.DestinationName = outFolder();
        s.datasets.push_back(dataset);
        // The password in the scrambled form older tasks keep, so that no pass phrase is involved.
        QStringList lines = scheduledreports::WriteReportSettings(s, "bench");
        for (QString& line : lines) {
            if (line.startsWith("DataPasssword="))
                line = "DataPasssword=" + maker::ScrambleText(TempDatabase::password());
        }
        platform::scheduler::TaskStore store(home.filePath("ZYN Tolvan/ZYN719/Tasks"));
        platform::scheduler::TaskDefinition task;
        task.name = name;
        task.description = templateFile;
        task.data = scheduledreports::ReportSettingsText(lines);
        store.save("\\", task);
    }

    QTemporaryDir home;
    TempDatabase company = TempDatabase::Company();
    QProcessEnvironment env;

public:
    platform::firebird::Database db; // the desktop's, connected while the benchmarks run
};

void BM_ProcessStart(benchmark::State& state)
{
    Workstation w(0);
    for (auto _ : state) {
        if (w.Run("No such task") != 1) {
            state.SkipWithError("the runner did not refuse the unknown task");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_QtProgramStart(benchmark::State& state)
{
    Workstation w(0);
    for (auto _ : state) {
        if (w.Run({}, QT_START_PROBE) != 1) {
            state.SkipWithError("the probe did not run");
            break;
        }
    }
}
BENCHMARK(BM_QtProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_EngineStart(benchmark::State& state)
{
    Workstation w(0);
    for (auto _ : state) {
        if (w.Run(ENGINE_START_PROBE, {w.companyPath(), TempDatabase::user(), TempDatabase::password()}) != 1) {
            state.SkipWithError("the probe did not attach the company database");
            break;
        }
    }
}
BENCHMARK(BM_EngineStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RunnerToFirstQuery(benchmark::State& state)
{
    Workstation w(0);
    for (auto _ : state) {
        w.ClearOutput();
        const QDateTime start = QDateTime::currentDateTime();
        const int code = w.Run("First query");
        const QDateTime mark = w.OutputMark();
        if (code != 0 || !mark.isValid() || mark < start.addSecs(-1)) {
            state.SkipWithError("the runner's report printed no moment");
            break;
        }
        state.SetIterationTime(double(start.msecsTo(mark)) / 1000.0);
    }
}
BENCHMARK(BM_RunnerToFirstQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_DesktopToFirstQuery(benchmark::State& state)
{
    Workstation w(0);
    for (auto _ : state) {
        w.ClearOutput();
        const QDateTime start = QDateTime::currentDateTime();
        w.DesktopReport(w.markTemplate, "dbMark", kMarkSql);
        state.SetIterationTime(double(start.msecsTo(w.OutputMark())) / 1000.0);
    }
}
BENCHMARK(BM_DesktopToFirstQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Milliseconds that `make` takes to write the report; negative when it wrote no PDF.
template <typename Make>
double timedReport(Workstation& w, Make&& make)
{
    const auto start = std::chrono::steady_clock::now();
    const bool made = make();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool written = made && w.OutputCount() == 1;
    w.ClearOutput();
    return written ? ms : -1;
}

// The report made by `make` of a workstation of the benchmark's rows, once per iteration.
template <typename Make>
void timeReports(benchmark::State& state, Make&& make, const char* failure)
{
    Workstation w(int(state.range(0)));
    for (auto _ : state) {
        const double ms = timedReport(w, [&] { return make(w); });
        if (ms < 0) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = double(state.range(0));
}

void BM_RunnerToPdf(benchmark::State& state)
{
    timeReports(state, [](Workstation& w) { return w.Run("Fees listing") == 0; }, "the runner wrote no PDF");
}
BENCHMARK(BM_RunnerToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DesktopToPdf(benchmark::State& state)
{
    timeReports(state, [](Workstation& w) { return w.DesktopFeesReport(), true; }, "the desktop wrote no PDF");
}
BENCHMARK(BM_DesktopToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FreshProcessToPdf(benchmark::State& state)
{
    timeReports(state, [](Workstation& w) { return w.FreshProcessReport() == 1; }, "the probe wrote no PDF");
}
BENCHMARK(BM_FreshProcessToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_RunnerAgainstDesktop(benchmark::State& state)
{
    Workstation w(int(state.range(0)));
    std::vector<double> runner, desktop, fresh, runnerToDesktop, freshToDesktop, runnerToFresh;
    const double loadBefore = bench::LoadAverage();
    for (auto _ : state) {
        runner.push_back(timedReport(w, [&] { return w.Run("Fees listing") == 0; }));
        desktop.push_back(timedReport(w, [&] { return w.DesktopFeesReport(), true; }));
        fresh.push_back(timedReport(w, [&] { return w.FreshProcessReport() == 1; }));
        if (runner.back() < 0 || desktop.back() < 0 || fresh.back() < 0) {
            state.SkipWithError("a round wrote no PDF");
            return;
        }
        runnerToDesktop.push_back(runner.back() / desktop.back());
        freshToDesktop.push_back(fresh.back() / desktop.back());
        runnerToFresh.push_back(runner.back() / fresh.back());
    }
    state.counters["runner_ms"] = bench::Median(runner);
    state.counters["desktop_ms"] = bench::Median(desktop);
    state.counters["fresh_ms"] = bench::Median(fresh);
    state.counters["runner_to_desktop"] = bench::Median(runnerToDesktop);
    state.counters["fresh_to_desktop"] = bench::Median(freshToDesktop);
    state.counters["runner_to_fresh"] = bench::Median(runnerToFresh);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = bench::LoadAverage();
}
BENCHMARK(BM_RunnerAgainstDesktop)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    // The desktop's reports are laid out with fonts, as in the program, but drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
