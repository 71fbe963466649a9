// The shared grid with a long list: 10,000 and 100,000 rows of a 12-column dataset read from an
// embedded database and shown in the grid (rows copied out of the dataset, footer summed, painted
// once), beside the dataset's own open; then a filter-row text that narrows the rows and the sum.
// Runs offscreen.
#include "platform/firebird/Database.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::firebird;
using namespace platform::ui;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

// Fills the table once and keeps the connection open for the bench that owns it. dir is declared
// before db, so db is destroyed first and the directory is removed after it.
struct BenchData {
    QTemporaryDir dir;
    Database db;
    explicit BenchData(int rows)
    {
        Database::CreateOptions options;
        options.forcedWrites = false;
        db.Create(dir.filePath(QStringLiteral("grid.fdb")), kUser, kPassword, options);
        ExecuteImmediate(db, QStringLiteral("CREATE TABLE ENTRIES (ID INTEGER NOT NULL PRIMARY KEY, ACCOUNTNR VARCHAR(15), "
                                            "EMPID VARCHAR(20), WORKDATE DATE, BILLCODE VARCHAR(10), QTY NUMERIC(18,2), "
                                            "RATE NUMERIC(18,2), BILLTYPE INTEGER, BILLED SMALLINT, BILLNO VARCHAR(8), "
                                            "BRIEF VARCHAR(80), JOBNR VARCHAR(20))"));
        Transaction tr(db, TransactionKind::Write);
        // There is no column list, so the twelve values must follow the order of the CREATE TABLE
        // above; a column added or moved there has to be matched here.
        Query insert(db, tr, QStringLiteral("INSERT INTO ENTRIES VALUES (:ID, :ACC, 'E01', :DAY, 'CONSULT', :QTY, 450, 1, "
                                            ":BILLED, 'TB000001', :BRIEF, 'JOB-1')"));
        // The values repeat in cycles: i = 512 gives account ACC0012 (512 % 500, padded to four
        // digits), 2025-05-28, quantity 0.25 and billed 0. Quantities run from 0.25 to 4.00.
        for (int i = 0; i < rows; ++i) {
            insert.SetParam(QStringLiteral("ID"), i);
            insert.SetParam(QStringLiteral("ACC"), QStringLiteral("ACC%1").arg(i % 500, 4, 10, QLatin1Char('0')));
            insert.SetParam(QStringLiteral("DAY"), QDate(2025, 1, 1).addDays(i % 365));
            insert.SetParam(QStringLiteral("QTY"), 0.25 * (i % 16 + 1));
            insert.SetParam(QStringLiteral("BILLED"), i % 2);
            insert.SetParam(QStringLiteral("BRIEF"), QStringLiteral("Work item %1 for the client").arg(i));
            insert.ExecQuery();
        }
        tr.Commit();
    }
};

// ID comes first in the table but last and hidden here. QTY alone has a sum, which is why the
// benches ask for the footer of that field. The initialisers must keep the order in which
// GridColumn declares its members.
const QList<GridColumn> kColumns = {
    {.field = "ACCOUNTNR", .caption = "Account No."},  {.field = "EMPID", .caption = "Employee"},
    {.field = "WORKDATE", .caption = "Date"},          {.field = "BILLCODE", .caption = "Code"},
    {.field = "QTY", .caption = "Qty", .summary = GridSummary::Sum},
    {.field = "RATE", .caption = "Rate"},              {.field = "BILLTYPE", .caption = "Type"},
    {.field = "BILLED", .caption = "Billed", .kind = ColumnKind::Check},
    {.field = "BILLNO", .caption = "Bill No."},        {.field = "BRIEF", .caption = "Brief"},
    {.field = "JOBNR", .caption = "Job"},              {.field = "ID", .caption = "ID", .visible = false},
};

void BM_OpenAndShowDataset(benchmark::State& state)
{
    // Filling the table happens once per run, before the timed loop; transaction, dataset and grid
    // are made anew in each iteration.
    BenchData data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Transaction read(data.db, TransactionKind::Read);
        Dataset ds(data.db, read, read);
        ds.SelectSQL = QStringLiteral("SELECT * FROM ENTRIES ORDER BY ID");
        ds.Open();
        // Declared after the dataset, so the grid is destroyed before the dataset it was shown
        // from.
        DataGrid grid;
        grid.resize(1000, 600);
        grid.showDataset(ds, kColumns);
        grid.show();
        // grab renders the widget at once, so the paint falls inside the timed loop although no
        // event loop runs. The fixed size above keeps the painted area the same for both row
        // counts.
        grid.grab(); // the first paint
        benchmark::DoNotOptimize(grid.footerText(QStringLiteral("QTY")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenAndShowDataset)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same rows read into the dataset, without a grid.
void BM_DatasetOpenOnly(benchmark::State& state)
{
    BenchData data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Transaction read(data.db, TransactionKind::Read);
        Dataset ds(data.db, read, read);
        ds.SelectSQL = QStringLiteral("SELECT * FROM ENTRIES ORDER BY ID");
        ds.Open();
        // Same query and transaction kind as in BM_OpenAndShowDataset, so the difference between
        // the two times is the share of the grid.
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DatasetOpenOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening and showing the dataset stay outside the loop, and the grid is never painted, so the
// time is that of changing the filter and reading the sum.
void BM_FilterRowText(benchmark::State& state)
{
    BenchData data(static_cast<int>(state.range(0)));
    Transaction read(data.db, TransactionKind::Read);
    Dataset ds(data.db, read, read);
    ds.SelectSQL = QStringLiteral("SELECT * FROM ENTRIES ORDER BY ID");
    ds.Open();
    DataGrid grid;
    grid.showDataset(ds, kColumns);
    for (auto _ : state) {
        // The text fits ACC0120 to ACC0129. Each account has 200 of 100,000 rows, so 2,000 rows
        // pass, or 200 of 10,000.
        grid.setFilterText(QStringLiteral("ACCOUNTNR"), QStringLiteral("ACC012")); // 10 of 500 accounts
        benchmark::DoNotOptimize(grid.footerText(QStringLiteral("QTY")));
        // Clearing the text gives each iteration the full list to start from. One iteration
        // therefore holds two filter changes, while the item count below takes the rows once.
        grid.setFilterText(QStringLiteral("ACCOUNTNR"), QString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilterRowText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Written out instead of BENCHMARK_MAIN because a QApplication must exist before the first widget
// is made, and it has to outlive the benches.
int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // that. A value already set from outside is kept; an unset or empty one becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt has already taken its own options out of argc and argv here, and the benchmark library
    // then reads its flags from what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
