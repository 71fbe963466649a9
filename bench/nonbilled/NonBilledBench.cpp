// The non-billed list over 100,000 unbilled entries (20 employees, 200 customers, every tenth
// entry with notes): the window opened as the user opens it (the list read and shown), then
// filtered on one employee, then on one customer's name; open_ms, filter_ms and name_filter_ms are
// those steps (the rest of a run is the window being freed); the names, texts and notes are read for the rows the first screen shows. Beside
// it the list's whole read alone (its entries, without notes), the part of it a first screen waits for,
// and the bare select under both.
// Run with QT_QPA_PLATFORM=offscreen.
#include "desktop/billing/views/ufrmNonBill.h"
#include "desktop/billing/NonBilledList.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace desktop;

namespace {

constexpr int kEntries = 100000;

void Run(platform::firebird::Database& db, const QString& sql) { platform::firebird::ExecuteImmediate(db, sql); }

struct Company {
    Company()
    {
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
        Run(data.zynDB, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < 20) DO BEGIN INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E' || LPAD(:I, 2, '0'), "
            "'Employee ' || :I, 1); I = I + 1; END "
            "I = 0; WHILE (I < 200) DO BEGIN INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C' || LPAD(:I, 3, '0'), "
            "'Customer ' || :I); I = I + 1; END "
            "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION) VALUES ('A1', 'Consulting'); END"));
        Run(data.zynDB, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
            "ID = GEN_ID(GEN_BILLING, 1); "
            "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLED, READYTOBILL, BILLSEP, WORKDATE, "
            "TIMESTART, TIMEEND, HOURS, QTY, RATE, BRFDESCR) "
            "VALUES (:ID, 'E' || LPAD(MOD(:I, 20), 2, '0'), 'C' || LPAD(MOD(:I, 200), 3, '0'), 'A1', 1, 1, 0, 1, 0, "
            "DATEADD(MOD(:I, 365) DAY TO DATE '2025-03-01'), TIME '08:00', TIME '09:30', 1.5, 1.5, 850, "
            "'Work on file ' || :I); "
            "IF (MOD(:I, 10) = 0) THEN INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (:ID, 'Notes of entry ' || :I); "
            "I = I + 1; END END").arg(kEntries));
    }

    QTemporaryDir settings;
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
};

void BM_NonBilledListOpenAndFilter(benchmark::State& state)
{
    Company company;
    platform::report::Report report;
    platform::report::OutputUi ui;
    int shown = 0, filtered = 0, named = 0;
    double opened = 0, filterMs = 0, nameFilterMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TfrmNonBill window(company.data, report, &ui);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show(); // the first show reads the list
        QApplication::processEvents();
        shown = window.cxGridBilling->shownRowCount();
        benchmark::DoNotOptimize(window.cxGridBilling->footerText(QStringLiteral("LINETOTAL")));
        opened += double(clock.restart());
        window.cxGridBilling->setFilterText(QStringLiteral("EMPID"), QStringLiteral("E05"));
        filtered = window.cxGridBilling->shownRowCount();
        benchmark::DoNotOptimize(window.cxGridBilling->footerText(QStringLiteral("LINETOTAL")));
        filterMs += double(clock.restart());
        // The names are not read with the first screen: a filter on them reads every row's.
        window.cxGridBilling->setFilterText(QStringLiteral("EMPID"), QString());
        window.cxGridBilling->setFilterText(QStringLiteral("NAME"), QStringLiteral("Customer 7"));
        named = window.cxGridBilling->shownRowCount();
        benchmark::DoNotOptimize(window.cxGridBilling->footerText(QStringLiteral("LINETOTAL")));
        nameFilterMs += double(clock.elapsed());
        ++runs;
    }
    state.counters["rows"] = shown;
    state.counters["filtered_rows"] = filtered;
    state.counters["open_ms"] = opened / runs; // the mean of the runs
    state.counters["filter_ms"] = filterMs / runs;
    state.counters["name_filter_ms"] = nameFilterMs / runs;
    // "Customer 7" and "Customer 70" to "Customer 79": 11 of the 200 customers.
    if (shown != kEntries || filtered != kEntries / 20 || named != kEntries / 200 * 11)
        state.SkipWithError("the list does not hold the entries");
}
BENCHMARK(BM_NonBilledListOpenAndFilter)->Unit(benchmark::kMillisecond)->Iterations(5);

// The part of it that reads the list from the database.
void BM_NonBilledListRead(benchmark::State& state)
{
    Company company;
    NonBilledList list(company.data);
    size_t rows = 0;
    for (auto _ : state)
        rows = list.LoadNonBilled().rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_NonBilledListRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The part of the read a first screen waits for: the rows in order with the fields they are ordered,
// totalled and filtered by employee with.
void BM_NonBilledListFirstRead(benchmark::State& state)
{
    Company company;
    NonBilledList list(company.data);
    size_t rows = 0;
    for (auto _ : state)
        rows = list.LoadNonBilledFirst().rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_NonBilledListFirstRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor under both: the same entry columns of the same 100,000 rows selected and fetched through
// the data layer in one read transaction, nothing kept, named, totalled or sorted.
void BM_BareSelect(benchmark::State& state)
{
    Company company;
    platform::firebird::Database& db = company.data.zynDB;
    int rows = 0;
    for (auto _ : state) {
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(db, tr, QStringLiteral(
            "SELECT B.ID, B.BILLNO, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.WORKDATE, B.REFERENCE, B.TIMESTART, B.TIMEEND, "
            "B.MINCHARGE, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, B.RATETYPE, B.READYTOBILL, "
            "B.OTRATE, B.BILLSEP, B.BILLTYPE, B.RATEID, B.PROJECTID, B.PROJECTSTAGE FROM BILLING B WHERE B.BILLED <> 1"));
        rows = 0;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            ++rows;
        q.Close();
        tr.Commit();
    }
    state.counters["rows"] = rows;
    if (rows != kEntries)
        state.SkipWithError("the select does not give the entries");
}
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond)->Iterations(3);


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
