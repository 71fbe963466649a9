// The scheduled report runner as the schedule service starts it: a process of its own.
//   BM_ProcessStart:      start to exit for a task name the store does not hold (the program's
//                         start, the task look-up and the logged failure).
//   BM_QtProgramStart:    start to exit of a bare Qt Widgets program (the floor under the above).
//   BM_StartToPdf/10000:  start to exit for a task whose report lists 10,000 rows of the company
//                         database into a PDF file (about 190 pages).
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/scheduler/TaskStore.h"
#include "scheduledreports/ReportSettings.h"
#include "testing/firebird/TempDatabase.h"

#include "maker/ZYNCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// A user's home with a company database of `rows` fee rows, the template and a task that lists them
// into out/ as a PDF.
class Workstation {
public:
    explicit Workstation(int rows)
    {
        QDir(home.path()).mkpath("out");
        platform::firebird::Database db;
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
        db.Disconnect(); // the runner needs the database to itself

        const QString templateFile = home.filePath("feeslisting.fr3");
        QFile t(templateFile);
        t.open(QIODevice::WriteOnly);
        t.write(kTemplate);
        t.close();

        scheduledreports::ReportSettings s;
        s.connection = {company.path(), TempDatabase::user(), TempDatabase::password(), {}};
        s.options.Destination = 2;
        s.options.DestinationName = outFolder();
        s.datasets.push_back({"dbFees", "SELECT WORKDATE, ACCOUNTNR, DESCR, AMOUNT FROM FEES WHERE WORKDATE >= :FROMDAY "
                                        "ORDER BY ACCOUNTNR, WORKDATE",
                              {{"FROMDAY", "2024-01-01"}}});
        // The password in the scrambled form older tasks keep, so that no pass phrase is involved.
        QStringList lines = scheduledreports::WriteReportSettings(s, "bench");
        for (QString& line : lines) {
            if (line.startsWith("DataPasssword="))
                line = "DataPasssword=" + maker::ScrambleText(TempDatabase::password());
        }
        platform::scheduler::TaskStore store(home.filePath("ZYN Tolvan/ZYN719/Tasks"));
        platform::scheduler::TaskDefinition task;
        task.name = "Fees listing";
        task.description = templateFile;
        task.data = scheduledreports::ReportSettingsText(lines);
        store.save("\\", task);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        env.remove("QT_QPA_PLATFORM");
    }

    // Runs the runner with the task name (or another program); its exit code.
    int Run(const QString& task, const QString& program = ZYNREPRUN_PATH)
    {
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.start(program, {task});
        runner.waitForFinished(120000);
        return runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
    }

    QString outFolder() const { return home.filePath("out"); }
    void ClearOutput() const
    {
        QDir out(outFolder());
        for (const QString& f : out.entryList(QDir::Files))
            out.remove(f);
    }
    int OutputCount() const { return QDir(outFolder()).entryList(QDir::Files).size(); }

private:
    QTemporaryDir home;
    TempDatabase company = TempDatabase::Company();
    QProcessEnvironment env;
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
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
BENCHMARK(BM_QtProgramStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StartToPdf(benchmark::State& state)
{
    Workstation w(int(state.range(0)));
    for (auto _ : state) {
        const int code = w.Run("Fees listing");
        state.PauseTiming();
        if (code != 0 || w.OutputCount() != 1) {
            state.SkipWithError("the runner wrote no PDF");
            break;
        }
        w.ClearOutput();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_StartToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
