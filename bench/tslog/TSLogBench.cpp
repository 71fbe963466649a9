// The timesheet log on a company database holding 100,000 entries of four employees, each with its
// notes: the window's first screen of the whole range (read, shown and summed), and the export of
// every row to a workbook; and the read alone (with every note), the grid part of the first screen
// alone, and the first screen followed by the export.
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "desktop/timecapture/TSLog.h"
#include "desktop/timecapture/views/ufrmtslog.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Script.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QDateEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace desktop;

namespace {

constexpr int kEntries = 100000;
const QDate kLastDay(2026, 3, 2);

class LogCompany {
public:
    LogCompany()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E1', 'Employee One', 1)"),
                 QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E2', 'Employee Two', 1)"),
                 QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E3', 'Employee Three', 1)"),
                 QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('C1', 'First Customer', 'G1')"),
                 QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('C2', 'Second Customer', 'G1')"),
                 QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A1', 'Consulting', 1)"),
                 QStringLiteral("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, TAXCODE) VALUES ('X1', 'Travel', 1)"),
                 QStringLiteral("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE) VALUES (1, 'C1', 'P1', 'Audit')"),
                 // E4 and C3 are gone: their entries list with empty names.
                 QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID BIGINT; BEGIN "
                                "WHILE (I < %1) DO BEGIN "
                                "ID = GEN_ID(GEN_BILLING, 1); "
                                "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, "
                                "TIMESTART, TIMEEND, HOURS, QTY, RATE, BILLED, PROJECTID, REFERENCE) VALUES (:ID, "
                                "'E' || (MOD(:I, 4) + 1), 'C' || (MOD(:I, 3) + 1), IIF(MOD(:I, 5) = 0, 'X1', 'A1'), "
                                "IIF(MOD(:I, 5) = 0, 2, 1), 1, 1, 'TB' || LPAD(:I, 6, '0'), DATEADD(-(:I / 25) DAY TO DATE '%2'), "
                                "'09:00', '10:00', 1, 1, 100, MOD(:I, 2), IIF(MOD(:I, 7) = 0, 1, NULL), 'JOB' || :I); "
                                "INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, "
                                "'Attended to the client''s matter and drafted the correspondence ' || :I, 'internal ' || :I); "
                                "I = I + 1; END END")
                     .arg(kEntries)
                     .arg(kLastDay.toString(Qt::ISODate))})
            platform::firebird::ExecuteImmediate(data.zynDB, sql);
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    maker::ScriptedTaskMessages messages;
    QTemporaryDir settings;
};

LogCompany& company()
{
    static LogCompany c;
    return c;
}

// The window over the whole range, loaded.
TfrmTSLog& loadedLog()
{
    static TfrmTSLog* log = [] {
        auto* w = new TfrmTSLog;
        w->edtDateStart->setDate(kLastDay.addYears(-20));
        w->edtDateEnd->setDate(kLastDay);
        w->resize(1200, 700);
        w->show();
        return w;
    }();
    return *log;
}

void BM_OpenAndSum(benchmark::State& state)
{
    company();
    TfrmTSLog& log = loadedLog();
    for (auto _ : state) {
        log.LoadTransactions();
        benchmark::DoNotOptimize(log.cxGridTrans->footerText(QStringLiteral("LINETOTAL")));
        QApplication::processEvents(); // the first screen painted
        if (log.cxGridTrans->shownRowCount() != kEntries)
            state.SkipWithError("not every entry listed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_OpenAndSum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadOnly(benchmark::State& state)
{
    company();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadTransList(kLastDay.addYears(-20), kLastDay));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The rest of the first: entries already read (as the window reads them: notes when shown), put into
// the grid, summed and painted.
void BM_ShowOnly(benchmark::State& state)
{
    company();
    TfrmTSLog& log = loadedLog();
    for (auto _ : state) {
        state.PauseTiming();
        log.cxGridTrans->model()->setRows({}, {});
        TransList list = LoadTransList(kLastDay.addYears(-20), kLastDay, TransListNotes::Deferred);
        state.ResumeTiming();
        log.cxGridTrans->model()->setRows(list.fields, std::move(list.rows));
        log.cxGridTrans->focusRow(0);
        benchmark::DoNotOptimize(log.cxGridTrans->footerText(QStringLiteral("LINETOTAL")));
        QApplication::processEvents();
        if (log.cxGridTrans->shownRowCount() != kEntries)
            state.SkipWithError("not every entry listed");
    }
}
BENCHMARK(BM_ShowOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportAll(benchmark::State& state)
{
    company();
    TfrmTSLog& log = loadedLog();
    if (log.cxGridTrans->shownRowCount() != kEntries)
        log.LoadTransactions();
    QTemporaryDir folder;
    for (auto _ : state)
        platform::ui::ExportGridToXlsx(*log.cxGridTrans, folder.filePath(QStringLiteral("log.xlsx")));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole way a user goes: the window loaded and shown, then every row exported (the notes of
// the rows not shown are read by the export).
void BM_OpenAndExport(benchmark::State& state)
{
    company();
    TfrmTSLog& log = loadedLog();
    QTemporaryDir folder;
    for (auto _ : state) {
        log.LoadTransactions();
        QApplication::processEvents();
        platform::ui::ExportGridToXlsx(*log.cxGridTrans, folder.filePath(QStringLiteral("log.xlsx")));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_OpenAndExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
