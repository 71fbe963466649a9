// The report engine on a long listing: 50,000 rows in 500 groups with group totals, a summary
// and page numbers, about 1,000 pages, prepared and written to PDF. Reports the time of each
// stage and the peak memory of the run (the process's high-water mark is reset first).
// And on many small documents, each prepared and written to a PDF of its own, as a bill run's
// documents are: one by one, and on the export queue's threads (argument: threads, 0 the cores).
#include "platform/report/ExportQueue.h"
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

// Both benchmarks feed the report engine from tables held in memory, so no database time enters
// the figures. Each registers a table's address under the dataset name its template uses, loads
// the template from text, prepares, and passes the prepared pages to a PDF export. The listing run
// works on one big table and reads the process's memory figures between the stages. The document
// run loads its template once, refills one small table before each prepare, and may move the PDF
// writing to other threads.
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

// The row counter determines each column, so runs of the same size see the same data. Rows of one
// account are adjacent, 100 at a time: 50,000 rows give ACC0000 to ACC0499.
MemoryTable Rows(int count)
{
    MemoryTable t({QStringLiteral("ACCOUNT"), QStringLiteral("ITEM"), QStringLiteral("SOLD"), QStringLiteral("NOTE"),
                   QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("AMOUNT")});
    for (int i = 0; i < count; ++i) {
        // Row 250 has account ACC0002, quantity 1 + 5 = 6, rate 95.5 + 3 = 98.5 and amount 591.
        // AMOUNT equals QTY * RATE, so the group totals add up to the grand total, which the
        // template computes from the product.
        const double qty = 1 + i % 7;
        const double rate = 95.5 + i % 13;
        t.AppendRow({QStringLiteral("ACC%1").arg(i / 100, 4, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i),
                     QDate(2024, 1, 1).addDays(i % 365), QStringLiteral("note for line %1").arg(i), qty, rate, qty * rate});
    }
    return t;
}

// Takes the number between the key and the unit, so "VmHWM:   2048 kB" gives 2048. The key must
// include its colon, or the parse fails and gives 0. The result is -1 when no line starts with the
// key.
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

// Lowers VmHWM to the current resident size, so a later reading does not carry the peak of an
// earlier benchmark in this process. The buffered write reaches the kernel when the QFile closes
// on return. If the file cannot be opened, the old peak stays.
void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_GroupedListingToPdf(benchmark::State& state)
{
    // Built before the baseline is read, so the table's own memory is part of baseKb and stays out
    // of prepare_peak_MB. It must outlive the report, which gets only its address.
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
        // The stages have their own timer because the benchmark loop's time also covers loading
        // the template and reading the memory figures.
        QElapsedTimer timer;
        timer.start();
        report.Prepare();
        prepareSeconds = timer.nsecsElapsed() / 1e9;
        pages = report.PreparedPages().PageCount();
        // Read before the exporter exists. The mark can only rise from here, so pdf_extra_MB is
        // the growth beyond it, and 0 if writing stays under the peak of preparing.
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
    // The size has to be read here, since the folder and the PDF are deleted when dir goes out of
    // scope.
    state.counters["pdf_MB"] = QFileInfo(dir.filePath(QStringLiteral("bench.pdf"))).size() / 1048576.0;
}

// A one-page invoice in the styles of the bill layout: bold title, regular lines, italic notes.
const char* const kDocumentTemplate = R"(<zreport name="Invoice">
  <page font="DejaVu Sans" size="8.5">
    <pageheader height="20">
      <text width="110" height="9" size="16" bold="true">TAX INVOICE</text>
      <text left="120" width="70" height="5" align="right">Invoice [dbLines.DOC]</text>
      <text top="10" width="100" height="5" bold="true">Customer [dbLines.ACCOUNT]</text>
    </pageheader>
    <data dataset="dbLines">
      <row height="5">
        <text width="20" height="5" format="date:dd/mm/yyyy">[dbLines.WORKDATE]</text>
        <text left="20" width="110" height="5" stretch="true">[dbLines.DESCR]</text>
        <text left="165" width="25" height="5" align="right" format="number:#,##0.00">[dbLines.AMOUNT]</text>
      </row>
      <row height="4"><text left="20" width="110" height="4" size="7.5" italic="true">[dbLines.NOTE]</text></row>
    </data>
    <summary height="6"><text left="130" width="35" height="6" bold="true">Total</text>
      <text left="165" width="25" height="6" align="right" bold="true" format="number:#,##0.00">[SUM(dbLines.AMOUNT)]</text></summary>
    <pagefooter height="6"><text left="140" width="50" height="5" size="7" align="right">Page [Page] of [TotalPages]</text></pagefooter>
  </page>
</zreport>)";

// One benchmark iteration makes this many documents, numbered BI000000 to BI000999.
constexpr int kDocuments = 1000;
constexpr int kLinesPerDocument = 10;

void BM_DocumentsToPdfs(benchmark::State& state)
{
    MemoryTable lines({QStringLiteral("DOC"), QStringLiteral("ACCOUNT"), QStringLiteral("WORKDATE"), QStringLiteral("DESCR"),
                       QStringLiteral("NOTE"), QStringLiteral("AMOUNT")});
    QTemporaryDir dir;
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Report report;
        report.RegisterDataset(QStringLiteral("dbLines"), &lines);
        report.LoadFromText(kDocumentTemplate, QStringLiteral("bench"));
        ExportQueue queue(threads);
        for (int d = 0; d < kDocuments; ++d) {
            const QString number = QStringLiteral("BI%1").arg(d, 6, 10, QLatin1Char('0'));
            // The report keeps pointing at this one table, so without clearing it each document
            // would also list the lines of those before it. Two successive documents share an
            // account: 6 and 7 both get C0003.
            lines.Clear();
            for (int i = 0; i < kLinesPerDocument; ++i)
                lines.AppendRow({number, QStringLiteral("C%1").arg(d / 2, 4, 10, QLatin1Char('0')), QDate(2026, 3, 1).addDays(i),
                                 QStringLiteral("Work item %1").arg(i), QStringLiteral("What was done for item %1").arg(i), 150.0});
            report.Prepare();
            // The closure holds its own pages object and file name, because the loop goes on to
            // prepare the next document while a queued write may still be waiting.
            const auto write = [pages = report.PreparedPages(), file = dir.filePath(number + QStringLiteral(".pdf"))] {
                PdfExport pdf;
                pdf.Options() = {file, false, false, false};
                OutputUi headless;
                pdf.Export(pages, headless);
            };
            // With one thread the write runs right here and the queue stays empty, so the
            // one-by-one figure contains no hand-off between threads.
            if (threads == 1)
                write();
            else
                queue.Add(write);
        }
        // Waiting inside the loop makes the measured time include the PDFs still being written.
        queue.Wait();
        // Asked of the queue, because an argument of 0 does not tell how many threads ran.
        state.counters["threads"] = queue.Threads();
    }
    state.counters["documents"] = kDocuments;
}

} // namespace

// Real time is used because the main thread's CPU time would leave out the work done on the
// queue's threads.
BENCHMARK(BM_DocumentsToPdfs)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GroupedListingToPdf)->Arg(10000)->Arg(50000)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept; an empty value counts as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
