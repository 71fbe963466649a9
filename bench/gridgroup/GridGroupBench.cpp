// The shared grid grouped over a long list: 10,000 and 100,000 rows of a log-like list (500
// customers, 20 employees, three rate types) grouped by one and by two columns, up to the first
// paint; the grouped list written to a workbook; and the flat list of a grid that offers grouping
// beside one that does not, so that the offer itself costs the flat list nothing. Runs offscreen.
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"

#include <QApplication>
#include <QDate>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::ui;

namespace {

const QStringList kFields = {"ID", "ACCOUNTNR", "NAME", "FULLNAME", "WORKDATE", "RATETYPETXT", "NOTES",
                             "HOURS", "HOURSNOCHARGE", "QTY", "RATE", "LINETOTAL"};

QString amount(double v) { return v == 0 ? QStringLiteral("-") : QString::number(v, 'f', 2); }

QList<GridColumn> columns()
{
    QList<GridColumn> list;
    for (const QString& field : kFields) {
        GridColumn c{.field = field, .caption = field};
        if (field == "HOURS" || field == "HOURSNOCHARGE" || field == "QTY" || field == "LINETOTAL") {
            c.summary = GridSummary::Sum;
            c.format = amount;
        }
        list << c;
    }
    return list;
}

std::vector<QVariantList> rows(int count)
{
    static const char* const types[] = {"Activity", "Expense", "Admin"};
    std::vector<QVariantList> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double qty = 0.25 * (i % 16 + 1);
        out.push_back({i, QStringLiteral("ACC%1").arg(i % 500, 4, 10, QLatin1Char('0')),
                       QStringLiteral("Customer %1").arg(i % 500), QStringLiteral("Employee %1").arg(i % 20),
                       QDate(2025, 1, 1).addDays(i % 365), QString::fromLatin1(types[i % 3]),
                       QStringLiteral("Work item %1 for the client").arg(i), qty, 0.0, qty, 450.0, qty * 450.0});
    }
    return out;
}

void showGrid(DataGrid& grid, int count, bool offerGrouping)
{
    grid.resize(1200, 700);
    grid.showRows(kFields, rows(count), columns());
    if (offerGrouping)
        grid.enableGrouping();
    grid.show();
}

void BM_FlatFirstScreen(benchmark::State& state)
{
    for (auto _ : state) {
        DataGrid grid;
        showGrid(grid, static_cast<int>(state.range(0)), state.range(1) != 0);
        grid.grab();
        benchmark::DoNotOptimize(grid.footerText(QStringLiteral("LINETOTAL")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Second argument: 1 = the grid offers grouping (nothing grouped).
BENCHMARK(BM_FlatFirstScreen)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupAndPaint(benchmark::State& state)
{
    DataGrid grid;
    showGrid(grid, static_cast<int>(state.range(0)), true);
    grid.grab();
    const QStringList by = state.range(1) == 1   ? QStringList{"NAME"}
                           : state.range(1) == 2 ? QStringList{"FULLNAME", "RATETYPETXT"}
                                                 : QStringList{"NOTES"};
    for (auto _ : state) {
        for (const QString& field : by)
            grid.groupBy(field);
        grid.grab(); // the first paint of the tree
        state.PauseTiming();
        grid.clearGrouping();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Second argument: 1 = by customer (500 groups), 2 = by employee and rate type (20 x 3 groups),
// 3 = by the notes (a group per row).
BENCHMARK(BM_GroupAndPaint)->Args({10000, 1})->Args({100000, 1})->Args({100000, 2})->Args({10000, 3})->Args({100000, 3})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterWhileGrouped(benchmark::State& state)
{
    DataGrid grid;
    showGrid(grid, static_cast<int>(state.range(0)), true);
    if (state.range(1) != 0)
        grid.groupBy(QStringLiteral("NAME"));
    for (auto _ : state) {
        grid.setFilterText(QStringLiteral("RATETYPETXT"), QStringLiteral("Expense"));
        QApplication::processEvents(); // the groups follow
        grid.grab();
        grid.setFilterText(QStringLiteral("RATETYPETXT"), QString());
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Second argument: 1 = grouped by customer, 0 = the flat list beside it.
BENCHMARK(BM_FilterWhileGrouped)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterKeystrokes(benchmark::State& state)
{
    DataGrid grid;
    showGrid(grid, static_cast<int>(state.range(0)), true);
    if (state.range(1) != 0)
        grid.view()->sortByColumn(kFields.indexOf(QStringLiteral("LINETOTAL")), Qt::DescendingOrder);
    grid.focusRow(0);
    grid.grab();
    const QString typed = QStringLiteral("Customer 12");
    for (auto _ : state) {
        // Key by key, each shown before the next, then erased key by key.
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            grid.setFilterText(QStringLiteral("NAME"), typed.left(n));
            QApplication::processEvents();
            grid.grab();
        }
        for (qsizetype n = typed.size() - 1; n >= 0; --n) {
            grid.setFilterText(QStringLiteral("NAME"), typed.left(n));
            QApplication::processEvents();
            grid.grab();
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * typed.size()); // items: keystrokes
}
// Second argument: 1 = the list sorted by a column (each keystroke sorts what passes), 0 = unsorted.
BENCHMARK(BM_FilterKeystrokes)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportGrouped(benchmark::State& state)
{
    QTemporaryDir dir;
    DataGrid grid;
    showGrid(grid, static_cast<int>(state.range(0)), true);
    if (state.range(1) != 0)
        grid.groupBy(QStringLiteral("NAME"));
    for (auto _ : state)
        ExportGridToXlsx(grid, dir.filePath(QStringLiteral("grouped.xlsx")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Second argument: 1 = grouped by customer, 0 = the flat list beside it.
BENCHMARK(BM_ExportGrouped)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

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
