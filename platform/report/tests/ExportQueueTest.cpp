#include "ReportTestSupport.h"

#include "platform/report/ExportQueue.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <atomic>
#include <future>

using namespace platform::report;
using namespace platform::report::testing;

namespace {

// A small document in every style the engine paints: regular, bold, italic and coloured text,
// rich text, wrapped and stretched text, lines and frames, over its own rows.
const char* const kDocumentTemplate = R"(<zreport name="Statement">
  <page font="DejaVu Sans" size="8.5">
    <pageheader height="20">
      <text width="110" height="9" size="16" bold="true">STATEMENT [dbRows.DOC]</text>
      <text left="120" width="70" height="5" align="right" italic="true">Account [dbRows.ACCOUNT]</text>
      <text top="10" width="190" height="6" html="true">&lt;b&gt;Dear&lt;/b&gt; &lt;i&gt;client&lt;/i&gt; &lt;font color="#C00000"&gt;[dbRows.ACCOUNT]&lt;/font&gt;</text>
      <line top="17" width="190" height="0" linewidth="0.3"/>
    </pageheader>
    <data dataset="dbRows">
      <row height="5">
        <text width="30" height="5" format="date:dd/mm/yyyy">[dbRows.WORKDATE]</text>
        <text left="30" width="100" height="5" stretch="true">[dbRows.NOTE]</text>
        <text left="150" width="40" height="5" align="right" frame="bottom" format="number:#,##0.00">[dbRows.AMOUNT]</text>
      </row>
    </data>
    <summary height="8">
      <text left="100" width="50" height="6" bold="true" fill="#E8E8E8">Total</text>
      <text left="150" width="40" height="6" align="right" bold="true" format="number:#,##0.00">[SUM(dbRows.AMOUNT)]</text>
    </summary>
    <pagefooter height="6"><text width="190" height="5" size="7" align="center">Page [Page] of [TotalPages]</text></pagefooter>
  </page>
</zreport>)";

// Document n: its own account and n * 7 rows, some with long notes that wrap.
MemoryTable DocumentRows(int n)
{
    MemoryTable rows({QStringLiteral("DOC"), QStringLiteral("ACCOUNT"), QStringLiteral("WORKDATE"), QStringLiteral("NOTE"),
                      QStringLiteral("AMOUNT")});
    for (int i = 0; i < n * 7; ++i) {
        const QString note = i % 3 == 0 ? QStringLiteral("Drafting of the agreement, meetings with the other side and "
                                                         "their advisers about clause %1 and its schedules")
                                              .arg(i)
                                        : QStringLiteral("Work item %1 – café, naïve, Ærø").arg(i);
        rows.AppendRow({QStringLiteral("D%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("ACC%1").arg(n * 13),
                        QDate(2026, 3, 1).addDays(i % 28), note, 100.25 * (i + n)});
    }
    return rows;
}

// Writes the pages as one PDF, as a job of the queue does.
void WritePdf(const PreparedReport& pages, const QString& file)
{
    PdfExport pdf;
    pdf.Options() = {file, false, false, false};
    OutputUi headless;
    pdf.Export(pages, headless);
}

class ExportQueueTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

// Many documents written on threads at once read exactly as the same documents written one by one,
// with the same fonts in each file.
TEST_F(ExportQueueTest, DocumentsWrittenOnThreadsReadAsWrittenOneByOne)
{
    constexpr int kDocuments = 16;
    Report report;
    report.LoadFromText(kDocumentTemplate, QStringLiteral("statement.fr3"));
    ExportQueue queue(4);
    for (int n = 1; n <= kDocuments; ++n) {
        MemoryTable rows = DocumentRows(n);
        report.RegisterDataset(QStringLiteral("dbRows"), &rows);
        ASSERT_TRUE(report.Prepare());
        report.UnregisterDataset(QStringLiteral("dbRows"));
        const QString name = QStringLiteral("D%1.pdf").arg(n, 4, 10, QLatin1Char('0'));
        WritePdf(report.PreparedPages(), Path(QStringLiteral("alone-") + name));
        queue.Add([pages = report.PreparedPages(), file = Path(QStringLiteral("queued-") + name)] { WritePdf(pages, file); });
    }
    queue.Wait();

    for (int n = 1; n <= kDocuments; ++n) {
        const QString name = QStringLiteral("D%1.pdf").arg(n, 4, 10, QLatin1Char('0'));
        const QString alone = Path(QStringLiteral("alone-") + name);
        const QString queued = Path(QStringLiteral("queued-") + name);
        const QString text = PdfText(queued);
        EXPECT_TRUE(text.contains(QStringLiteral("STATEMENT D%1").arg(n, 4, 10, QLatin1Char('0')))) << name.toStdString();
        EXPECT_EQ(text, PdfText(alone)) << name.toStdString();
        EXPECT_EQ(PdfPageCount(queued), PdfPageCount(alone)) << name.toStdString();
        // pdffonts lists the fonts by object number, which differs with nothing else: compare names.
        const auto fonts = [](const QString& file) {
            QStringList names;
            for (const QString& line : RunTool(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n')).mid(2))
                names << line.section(QLatin1Char(' '), 0, 0);
            names.sort();
            return names;
        };
        EXPECT_EQ(fonts(queued), fonts(alone)) << name.toStdString();
    }
}

// The failure raised is that of the first failed job in the order added, whichever failed first in
// time; jobs added after a failure are not run; the queue works again after Wait.
TEST_F(ExportQueueTest, RaisesTheFirstFailureInOrderAndRunsNothingAfterIt)
{
    {
        ExportQueue queue(3);
        std::promise<void> secondFailing;
        std::shared_future<void> secondFailed = secondFailing.get_future().share();
        std::atomic<int> ran{0};
        queue.Add([&] { ++ran; });
        queue.Add([&, secondFailed] {
            secondFailed.wait();
            throw ReportError(QStringLiteral("document 2 failed"));
        });
        queue.Add([&] { ++ran; });
        queue.Add([&] {
            secondFailing.set_value();
            throw ReportError(QStringLiteral("document 4 failed"));
        });
        try {
            queue.Wait();
            FAIL() << "no failure raised";
        } catch (const ReportError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("document 2 failed"));
        }
        EXPECT_EQ(ran, 2);

        queue.Add([&] { ++ran; });
        queue.Wait();
        EXPECT_EQ(ran, 3);
    }
    {
        ExportQueue queue(1);
        std::atomic<bool> laterRan{false};
        queue.Add([] { throw ReportError(QStringLiteral("first failed")); });
        queue.Add([&] { laterRan = true; });
        queue.Add([&] { laterRan = true; });
        EXPECT_THROW(queue.Wait(), ReportError);
        EXPECT_FALSE(laterRan);
    }
}

// A file that cannot be written fails its job with the engine's message naming the file.
TEST_F(ExportQueueTest, AnUnwritableFileFailsNamingIt)
{
    Report report;
    report.LoadFromText(kDocumentTemplate, QStringLiteral("statement.fr3"));
    MemoryTable rows = DocumentRows(1);
    report.RegisterDataset(QStringLiteral("dbRows"), &rows);
    ASSERT_TRUE(report.Prepare());
    const QString file = Path(QStringLiteral("no such folder/D0001.pdf"));
    ExportQueue queue;
    queue.Add([pages = report.PreparedPages(), file] { WritePdf(pages, file); });
    try {
        queue.Wait();
        FAIL() << "no failure raised";
    } catch (const ReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(file)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(file));
}
