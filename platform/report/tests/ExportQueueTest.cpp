#include "ReportTestSupport.h"

#include "platform/report/ExportQueue.h"
#include "platform/report/Output.h"
#include "platform/report/PdfSplit.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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

using PdfExportEach = ExportQueueTest;

// The font names pdffonts lists, one per font object of the file, sorted (object numbers differ).
QStringList FontNames(const QString& file)
{
    QStringList names;
    for (const QString& line : RunTool(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n')).mid(2)) {
        if (!line.isEmpty())
            names << line.section(QLatin1Char(' '), 0, 0);
    }
    names.sort();
    return names;
}

// What poppler says is wrong with a file while reading its text (nothing for a sound file).
QString PopplerComplaints(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("/dev/null")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardError()) + (process.exitCode() != 0 ? QStringLiteral("exit code") : QString());
}

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
        EXPECT_EQ(FontNames(queued), FontNames(alone)) << name.toStdString();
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

// Documents painted through one writer and split come out as each document written alone: the same
// pages and texts, each font embedded once, nothing of the other documents, files poppler reads
// without a complaint; PDF/A files keep their metadata and output intent. An empty document is a
// blank page, as alone; a title that reads like a reference is not taken for one.
TEST_F(PdfExportEach, DocumentsWrittenTogetherReadAsEachWrittenAlone)
{
    // The statement with a half-transparent logo (an image and its mask, shared by the documents).
    QImage logo(40, 16, QImage::Format_ARGB32);
    logo.fill(QColor(200, 30, 30, 128));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&png, "PNG"));
    const QString withLogo = QString::fromUtf8(kDocumentTemplate)
                                 .replace(QStringLiteral("<pageheader height=\"20\">"),
                                          QStringLiteral("<pageheader height=\"20\"><picture left=\"170\" width=\"20\" "
                                                         "height=\"8\">%1</picture>")
                                              .arg(QString::fromLatin1(png.data().toBase64())));
    Report report;
    report.LoadFromText(withLogo.toUtf8(), QStringLiteral("statement.fr3"));
    std::vector<PreparedReport> documents;
    for (int n : {1, 9, 2}) { // the second runs over two pages
        MemoryTable rows = DocumentRows(n);
        report.RegisterDataset(QStringLiteral("dbRows"), &rows);
        ASSERT_TRUE(report.Prepare());
        report.UnregisterDataset(QStringLiteral("dbRows"));
        documents.push_back(report.PreparedPages());
    }
    documents.insert(documents.begin() + 1, PreparedReport());
    ASSERT_GT(documents[2].PageCount(), 1);
    std::vector<PdfExport::Document> each;
    for (size_t d = 0; d < documents.size(); ++d)
        each.push_back({&documents[d], QStringLiteral("Statement %1 (1 0 R) & <2 0 R>").arg(d)});

    for (bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA ? "PDF/A" : "PDF");
        PdfExport pdf;
        pdf.pdfA = pdfA;
        const QList<QByteArray> files = pdf.ExportEach(each, QStringLiteral("statements"));
        ASSERT_EQ(files.size(), qsizetype(documents.size()));
        for (size_t d = 0; d < documents.size(); ++d) {
            SCOPED_TRACE(d);
            const QString together = Path(QStringLiteral("together-%1.pdf").arg(d));
            QFile out(together);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(files[qsizetype(d)]);
            out.close();
            const QString alone = Path(QStringLiteral("alone-%1.pdf").arg(d));
            pdf.title = each[d].title;
            pdf.Options() = {alone, false, false, false};
            OutputUi headless;
            pdf.Export(documents[d], headless);

            const QString complaints = PopplerComplaints(together);
            EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
            EXPECT_EQ(PdfPageCount(together), std::max(1, documents[d].PageCount()));
            EXPECT_EQ(PdfText(together), PdfText(alone));
            EXPECT_EQ(FontNames(together), FontNames(alone));
            const auto images = [](const QString& file) { // pdfimages lists them with object numbers
                QStringList sizes;
                for (const QString& line : RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n').mid(2)) {
                    if (!line.isEmpty())
                        sizes << line.simplified().section(u' ', 2, 7);
                }
                return sizes;
            };
            EXPECT_EQ(images(together), images(alone));
            EXPECT_EQ(images(together).isEmpty(), documents[d].IsEmpty());
            const QString info = RunTool(QStringLiteral("pdfinfo"), {together});
            EXPECT_TRUE(info.contains(QStringLiteral("Title:           ") + each[d].title + u'\n')) << info.toStdString();
            const QByteArray bytes = FileBytes(together);
            EXPECT_EQ(bytes.contains("/OutputIntents"), pdfA);
            EXPECT_EQ(bytes.contains("/Type /Metadata"), pdfA);
            EXPECT_EQ(bytes.contains(each[d].title.toHtmlEscaped().toUtf8()), pdfA); // the metadata's title
            EXPECT_EQ(bytes.contains("/ID"), FileBytes(alone).contains("/ID"));
        }
    }
}

// What cannot be split raises instead of giving files that do not open.
TEST_F(PdfExportEach, WhatCannotBeSplitRaises)
{
    Report report;
    report.LoadFromText(kDocumentTemplate, QStringLiteral("statement.fr3"));
    MemoryTable rows = DocumentRows(1);
    report.RegisterDataset(QStringLiteral("dbRows"), &rows);
    ASSERT_TRUE(report.Prepare());
    const QString file = Path(QStringLiteral("one.pdf"));
    WritePdf(report.PreparedPages(), file);
    const QByteArray pdf = FileBytes(file);
    const struct {
        const char* what;
        QByteArray bytes;
        QList<PdfPart> parts;
    } cases[] = {
        {"not a PDF", "plain text", {{1}}},
        {"cut off", pdf.left(pdf.size() / 2), {{1}}},
        {"more pages asked for", pdf, {{1}, {1}}},
        {"a document of no pages", pdf, {{1}, {0}}},
        {"a stream of a length given elsewhere changed", pdf, {{1, {{"endstream", "end stream"}}}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(SplitPdf(c.bytes, c.parts), ReportError) << c.what;
    EXPECT_EQ(SplitPdf(pdf, {{1}}).size(), 1);
}
