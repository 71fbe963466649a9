// Listing and refreshing 1,000 scheduled tasks, as the scheduled-reports list and the
// report runner do it.
#include "components/taskscheduler/saTask.h"
#include "platform/scheduler/ServiceControl.h"
#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace components;

namespace {

// BM_RunnerLookup asks for "Report 0500", so this must stay above 500.
constexpr int TaskCount = 1000;

// A private store with 1,000 report tasks and a schedule service on a frozen clock.
struct Fixture {
    // Declared before service and so destroyed after it: the store's directory outlives the
    // process working in it.
    QTemporaryDir dir;
    QProcess service;

    Fixture()
    {
        // Must be set before the root is asked for and before the service starts, since the child
        // process inherits this environment.
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        const QString root = platform::scheduler::TaskStore::defaultRoot();
        platform::scheduler::TaskStore store(root);
        QFile clock(dir.filePath(QStringLiteral("clock")));
        clock.open(QIODevice::WriteOnly);
        clock.write("2000-01-01T00:00:00");
        // Closing flushes the time to disk before the service is given the file. The clock stands
        // in 2000 and the triggers begin in 2024, so no task falls due during a run.
        clock.close();
        service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/zynschedd"),
                      {QStringLiteral("--store"), root, QStringLiteral("--clock-file"), clock.fileName()});
        platform::scheduler::ServiceControl control(root);
        // The wait doubles as a 20 ms pause between polls and returns early if the process exits.
        // The second condition ends the loop when the service could not start or has died.
        while (!control.isRunning() && service.state() != QProcess::NotRunning)
            service.waitForFinished(20);

        TTaskScheduler scheduler;
        scheduler.SetUseTaskScheduler1Only(true);
        scheduler.SetActive(true);
        // 40 lines of 39 bytes, so each task carries 1,560 bytes of settings.
        const QByteArray settings = QByteArray("DataLocation=server:/data/company.fdb\r\n").repeated(40);
        for (int i = 0; i < TaskCount; ++i) {
            TTaskItem* task = scheduler.CreateNewItem(QStringLiteral("Report %1").arg(i, 4, 10, QLatin1Char('0')));
            task->SetApplicationName(QStringLiteral("/opt/zyn/zynreprun.exe"));
            task->SetParameters(QStringLiteral("\"Report %1\"").arg(i));
            task->SetCreator(QStringLiteral("Vaza vud Udurivo (ZYN719)"));
            task->SetComment(QStringLiteral("/reports/report%1.fr3").arg(i));
            TTrigger* trigger = task->Triggers()->Add(ttDaily);
            trigger->SetBeginDate(ToTDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
            // A time of day as a fraction of 1,440 minutes, spread over 08:00 to 08:59. For i = 75
            // it is (480 + 15) / 1440 = 0.34375, which is 08:15.
            trigger->SetStartTime((8 * 60 + i % 60) / 1440.0);
            _TRIGGER_TYPE_UNION details{};
            details.Daily.DaysInterval = 1;
            trigger->SetDetails(details);
            task->Triggers()->UpdateTriggers();
            QByteArray bytes = settings;
            // A new buffer for each task starts at position 0; a shared one would stand at its end
            // after the first read.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            task->SetBinaryData(buffer);
            task->Deactivate(true);
        }
    }

    ~Fixture()
    {
        // Waiting after the kill makes sure the process is gone before its QProcess and the
        // directory are destroyed.
        service.kill();
        service.waitForFinished();
    }
};

// Built on the first call and shared by all the benchmarks here. That call must come after main
// has made the QCoreApplication, because the constructor uses applicationDirPath().
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_Refresh(benchmark::State& state)
{
    // Called ahead of the loop so that making the tasks is not timed.
    fixture();
    TTaskScheduler scheduler;
    // Arg 1 forces interface 1.0; Arg 2 leaves the switch off.
    scheduler.SetUseTaskScheduler1Only(state.range(0) == 1);
    scheduler.SetActive(true);
    for (auto _ : state) {
        scheduler.Refresh();
        benchmark::DoNotOptimize(scheduler.Count());
    }
    state.SetLabel(state.range(0) == 1 ? "interface 1.0" : "interface 2.0");
}
BENCHMARK(BM_Refresh)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Refresh and fill every row the way the scheduled-reports list does.
void BM_ListRows(benchmark::State& state)
{
    fixture();
    TTaskScheduler scheduler;
    scheduler.SetUseTaskScheduler1Only(true);
    scheduler.SetActive(true);
    for (auto _ : state) {
        scheduler.Refresh();
        for (int i = 0; i < scheduler.Count(); ++i) {
            TTaskItem* task = scheduler.Items(i);
            task->Activate();
            benchmark::DoNotOptimize(task->ApplicationName());
            benchmark::DoNotOptimize(task->TriggerString());
            benchmark::DoNotOptimize(task->NextRunTime());
            benchmark::DoNotOptimize(task->MostRecentRunTime());
            benchmark::DoNotOptimize(task->Status());
            benchmark::DoNotOptimize(task->Creator());
            // Nothing was changed, so this passes false, where the fixture passes true after
            // filling a task in.
            task->Deactivate(false);
        }
    }
}
BENCHMARK(BM_ListRows)->Unit(benchmark::kMillisecond);

// The runner's look-up: refresh through 2.0 and find one task by name.
void BM_RunnerLookup(benchmark::State& state)
{
    fixture();
    TTaskScheduler scheduler;
    scheduler.SetActive(true);
    for (auto _ : state) {
        scheduler.Refresh();
        TTaskItem* task = scheduler.ActivateTask(QStringLiteral("Report 0500"));
        task->Activate();
        // Made anew each pass, so its size covers one read only.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        task->GetBinaryData(buffer);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_RunnerLookup)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN because the application object must exist before the
// fixture is built.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
