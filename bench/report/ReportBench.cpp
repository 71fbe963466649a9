// The report engine on a long listing: 50,000 rows in 500 groups with group totals, a summary
// and page numbers, about 1,000 pages, prepared and written to PDF. Reports the time of each
// stage and the peak memory of the run (the process's high-water mark is reset first).
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

const char* const kTemplate = R"(<zreport name="Benchmark listing">
  <page font="DejaVu Sans" size="8">
    <reporttitle height="10"><text width="190" height="8" size="14" bold="true">[ReportTitle]</text></reporttitle>
    <pageheader height="6"><text width="60" height="5" bold="true">Item</text>
      <text left="150" width="40" height="5" align="right" bold="true">Amount</text></pageheader>
    <data dataset="dbRows">
      <group condition="dbRows.ACCOUNT">
        <header height="6"><text width="100" height="5" bold="true">Account [dbRows.ACCOUNT]</text></header>
        <footer height="6"><text width="100" height="5">Total [dbRows.ACCOUNT] ([COUNT()] lines)</text>
          <text left="150" width="40" height="5" align="right" format="number:#,##0.00;(#,##0.00);-">[SUM(dbRows.AMOUNT)]</text></footer>
      </group>
      <row height="5.3">
        <text left="5" width="55" height="5">[dbRows.ITEM]</text>
        <text left="60" width="30" height="5" format="date:dd/mm/yyyy">[dbRows.SOLD]</text>
        <text left="90" width="50" height="5">[UpperCase(dbRows.NOTE)]</text>
        <text left="150" width="40" height="5" align="right" format="number:#,##0.00;(#,##0.00);-">[dbRows.QTY * dbRows.RATE]</text>
      </row>
    </data>
    <summary height="8"><text width="100" height="5" bold="true">Grand total</text>
      <text left="150" width="40" height="5" align="right" bold="true" format="number:#,##0.00;(#,##0.00);-">[SUM(dbRows.QTY * dbRows.RATE)]</text></summary>
    <pagefooter height="6"><text width="190" height="5" align="center">Page [Page] of [TotalPages]</text></pagefooter>
  </page>
</zreport>)";

MemoryTable Rows(int count)
{
    MemoryTable t({QStringLiteral("ACCOUNT"), QStringLiteral("ITEM"), QStringLiteral("SOLD"), QStringLiteral("NOTE"),
                   QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("AMOUNT")});
    for (int i = 0; i < count; ++i) {
        const double qty = 1 + i % 7;
        const double rate = 95.5 + i % 13;
        t.AppendRow({QStringLiteral("ACC%1").arg(i / 100, 4, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i),
                     QDate(2024, 1, 1).addDays(i % 365), QStringLiteral("note for line %1").arg(i), qty, rate, qty * rate});
    }
    return t;
}

qint64 StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_GroupedListingToPdf(benchmark::State& state)
{
    MemoryTable rows = Rows(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    double prepareSeconds = 0, pdfSeconds = 0;
    int pages = 0;
    qint64 peakKb = 0, baseKb = 0, preparedKb = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        baseKb = StatusKb("VmRSS:");
        Report report;
        report.RegisterDataset(QStringLiteral("dbRows"), &rows);
        report.LoadFromText(kTemplate, QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        report.Prepare();
        prepareSeconds = timer.nsecsElapsed() / 1e9;
        pages = report.PreparedPages().PageCount();
        preparedKb = StatusKb("VmHWM:");
        PdfExport pdf;
        pdf.Options().fileName = dir.filePath(QStringLiteral("bench.pdf"));
        pdf.Options().showDialog = false;
        OutputUi headless;
        timer.restart();
        pdf.Export(report.PreparedPages(), headless);
        pdfSeconds = timer.nsecsElapsed() / 1e9;
        peakKb = StatusKb("VmHWM:");
    }
    state.counters["pages"] = pages;
    state.counters["prepare_s"] = prepareSeconds;
    state.counters["pdf_s"] = pdfSeconds;
    state.counters["peak_MB"] = peakKb / 1024.0;
    state.counters["prepare_peak_MB"] = (preparedKb - baseKb) / 1024.0; // the prepared pages
    state.counters["pdf_extra_MB"] = (peakKb - preparedKb) / 1024.0;    // what writing adds on top
    state.counters["pdf_MB"] = QFileInfo(dir.filePath(QStringLiteral("bench.pdf"))).size() / 1048576.0;
}

} // namespace

BENCHMARK(BM_GroupedListingToPdf)->Arg(10000)->Arg(50000)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
