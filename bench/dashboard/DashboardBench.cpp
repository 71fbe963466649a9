// The employee dashboard and the actual-versus-committed charts over one employee with 100,000
// entries in the month shown (activities, admin and expenses, billable and not), measured from
// "Load Data" / "Load Graphs" to the filled window, as the user waits for them.
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "desktop/reports/views/ufrmDashBoard.h"
#include "desktop/reports/views/ufrmVwActualCommit.h"

#include "desktop/core/views/TypedEdit.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Script.h"
#include "platform/ui/MonthNotesCalendar.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QTabWidget>
#include <benchmark/benchmark.h>

using namespace desktop;

namespace {

constexpr int kEntries = 100000;

void Run(platform::firebird::Database& db, const QString& sql) { platform::firebird::ExecuteImmediate(db, sql); }

// The constructor connects first, because each insert runs through data.zynDB, and commits to
// nothing smaller than the whole fill: a failing statement that throws leaves no Company behind.
struct Company {
    Company()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
        Run(data.zynDB, QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR) VALUES (1, 0)"));
        Run(data.zynDB, QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED, CRMID, VWBILLING) VALUES "
                                       "('E01', 'Busy Employee', 1, 'BENCH', 1)"));
        Run(data.zynDB, QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E02', 'Other Employee', 1)"));
        Run(data.zynDB, QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C1', 'Customer')"));
        Run(data.zynDB, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, WORKDATE, QTY, RATE, QTYWOFF) "
            "VALUES (GEN_ID(GEN_BILLING, 1), 'E01', 'C1', 'A1', 1 + MOD(:I, 3), 1 + MOD(:I / 3, 3), "
            "DATEADD(MOD(:I, 31) DAY TO DATE '2026-03-01'), 0.25, 100, 0); "
            "I = I + 1; END END").arg(kEntries));
        // Matches the CRMID given to E01 above; the two must change together.
        LoginUserID = QStringLiteral("BENCH");
    }

    // Declared before data, so data is destroyed first, while the database it is connected to
    // still exists.
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
};

// Filled on the first call and shared by all benchmarks here. Each calls it before its timing
// loop, which keeps the fill out of the figures.
Company& TheCompany()
{
    static Company company;
    return company;
}

void BM_DashboardLoad(benchmark::State& state)
{
    Company& c = TheCompany();
    TfrmDashBoard window(c.data);
    // The window lives on the stack, so Qt must not delete it on close.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.SetEmployee(QStringLiteral("E01"));
    for (auto _ : state) {
        window.edtDate->setValue(QDate(2026, 3, 31));
        window.LoadData();
        // Handles the events the load has queued, such as repaints, within the measured time.
        QApplication::processEvents();
    }
    state.counters["notes"] = window.calendar->notes().size();
}
BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The dashboard's reads, one by one.
void BM_MonthHours(benchmark::State& state)
{
    Company& c = TheCompany();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadMonthHours(c.data.zynDB, QStringLiteral("E01"), QDate(2026, 3, 1), QDate(2026, 3, 31)));
}
BENCHMARK(BM_MonthHours)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DailyBilledValues(benchmark::State& state)
{
    // Called only for its effect: GetDailyBilledValue takes no connection, and this benchmark may
    // be the first or only one run.
    TheCompany();
    // One iteration is 31 calls, one per day; the loop ends when d reaches 1 April.
    for (auto _ : state)
        for (QDate d(2026, 3, 1); d.month() == 3; d = d.addDays(1))
            benchmark::DoNotOptimize(GetDailyBilledValue(QStringLiteral("E01"), d));
}
BENCHMARK(BM_DailyBilledValues)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChartsLoad(benchmark::State& state)
{
    Company& c = TheCompany();
    TfrmVwActualCommit window(c.data);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    for (auto _ : state) {
        window.edtMonth->setValue(QDate(2026, 3, 31));
        window.LoadGraphs();
        QApplication::processEvents();
    }
    // Reports how many tabs the chart window holds after the last load.
    state.counters["tabs"] = window.tabCharts->count();
}
BENCHMARK(BM_ChartsLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any benchmark creates a window. It also removes Qt's own options from argv
    // before the benchmark library parses the rest.
    QApplication app(argc, argv);
    maker::SetTaskMessagePresenter(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
