/*
 * Checks what becomes of a prepared report: PDF and spreadsheet files, saved pages, printing, the
 * preview window and the dialog page. The fixture prepares a sales listing of three pages before
 * each of its tests, which hand those pages to an output and read the result back, for files
 * mostly through outside tools. ScriptedUi plays the user: a test sets its answers first and looks
 * at the recorded questions afterwards. Windows are deleted late and painted late, so the preview
 * tests push events through before they check.
 */
#include "ReportTestSupport.h"

#include "platform/report/DialogPageWindow.h"
#include "platform/report/Output.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QApplication>
#include <QTimer>
#include <QFileDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/resource.h>

using namespace platform::report;
using namespace platform::report::testing;

namespace {

// The sales listing of three pages, prepared.
class PreparedSales : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_report.RegisterDataset(QStringLiteral("dbSales"), &m_sales);
        m_report.LoadFromText(SalesTemplate(), QStringLiteral("sales.fr3"));
        ASSERT_TRUE(m_report.Prepare());
        // Later checks on page counts, progress calls and "Page 3 of 3" rest on this number, so a
        // layout change shows here first.
        ASSERT_EQ(m_report.PreparedPages().PageCount(), 3);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
    // Five fixed rows and 100 extra ones give the 105 lines of the summary. The table is declared
    // before the report that is given its address, so it is destroyed after it.
    MemoryTable m_sales = SalesTable(100);
    Report m_report;
};

// Records what the outputs asked for, answering like a user would.
class ScriptedUi : public OutputUi {
public:
    // Left empty, it stands for a user who cancels the file dialog.
    QString answerFile;
    bool answerPrinter = true;
    QString printToPdf; // the printer writes this PDF instead of paper
    QStringList asked;
    QStringList opened;
    int progressCalls = 0;

    QString AskSaveFileName(const QString& suggested, const QString&, const QString&) override
    {
        // The suggested name is recorded with the question, so a test can check both that it was
        // asked and what was offered.
        asked << QStringLiteral("file:") + suggested;
        return answerFile;
    }
    bool AskPrinter(QPrinter& printer) override
    {
        asked << QStringLiteral("printer");
        // Turning the printer into a PDF writer before answering lets a test count the printed
        // pages without a real printer.
        if (!printToPdf.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printToPdf);
        }
        return answerPrinter;
    }
    void OpenDocument(const QString& fileName) override { opened << fileName; }
    void Progress(const QString&, int, int) override { ++progressCalls; }
};

// Cell texts of the first sheet of an .xlsx file, as "A1=value" lines in sheet order.
QStringList XlsxCells(const QString& file)
{
    // A text cell in an .xlsx file holds an index into a shared list of strings, not the text
    // itself, so that list has to be read first and kept in file order.
    QStringList shared;
    QXmlStreamReader strings(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml")}));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared << strings.readElementText();
    }
    QStringList cells;
    QXmlStreamReader sheet(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")}));
    QString ref, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("c")) {
            // The reference and type sit on the cell element, but the value is in a child element
            // read on a later pass, so both are remembered until then.
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // Type "s" marks an index into the shared strings; other values are taken as written.
            // A number thus gives "D4=1500.5", while an index that is out of range gives an empty
            // text.
            cells << ref + QLatin1Char('=') + (type == QLatin1String("s") ? shared.value(v.toInt()) : v);
        }
    }
    return cells;
}

} // namespace

TEST_F(PreparedSales, PdfHoldsTheValuesInOrderOnEveryPage)
{
    PdfExport pdf;
    pdf.Options().fileName = Path("sales.pdf");
    pdf.Options().showDialog = false;
    pdf.Options().openAfterExport = false;
    ScriptedUi ui;
    ASSERT_TRUE(pdf.Export(m_report.PreparedPages(), ui));
    EXPECT_TRUE(ui.asked.isEmpty());
    EXPECT_TRUE(ui.opened.isEmpty());
    // Three pages make three progress calls.
    EXPECT_EQ(ui.progressCalls, 3);

    EXPECT_EQ(PdfPageCount(pdf.Options().fileName), 3);
    const QString text = PdfText(pdf.Options().fileName);
    // The amounts follow from SalesTable: 1500.50 + 250.25 + 10 is 1,760.75 for A100, 2000 - 300
    // is 1,700.00 for B200, and 100 rows of 1 for C300 bring the grand total to 3,560.75.
    const QStringList expectedOrder{QStringLiteral("Sales by account for O'Brien & Co"), QStringLiteral("Account A100"),
                                    QStringLiteral("Consulting"), QStringLiteral("1,500.50"), QStringLiteral("Total A100"),
                                    QStringLiteral("1,760.75"), QStringLiteral("Account B200"), QStringLiteral("(300.00)"),
                                    QStringLiteral("1,700.00"), QStringLiteral("Page 1 of 3"), QStringLiteral("Line 100"),
                                    QStringLiteral("Total C300"), QStringLiteral("Grand total"), QStringLiteral("3,560.75"),
                                    QStringLiteral("105 lines"), QStringLiteral("Page 3 of 3")};
    // Each search starts where the last text was found, so a text that stands only earlier in the
    // file counts as missing. After a miss the position stays, and the remaining texts are still
    // checked.
    int at = 0;
    for (const QString& expected : expectedOrder) {
        const int found = text.indexOf(expected, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << expected.toStdString();
        if (found >= 0)
            at = found;
    }
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3); // pdftotext ends every page with a form feed

    // One page as an image for people to look at.
    const QString png = TestOutputFolder() + QStringLiteral("/sales-page1");
    // With -singlefile the tool adds just ".png" to the given name, without a page number, which
    // is the name checked below.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                         pdf.Options().fileName, png});
    EXPECT_TRUE(QFile::exists(png + QStringLiteral(".png")));
}

TEST_F(PreparedSales, PdfWithDialogAsksOpensAndCanBeCancelled)
{
    PdfExport pdf;
    pdf.pdfA = true;
    pdf.Options().fileName = Path("suggested.pdf");
    // The dialog and opening switches are left at their defaults here, and the checks expect both
    // to be on: one question, then the chosen file is opened.
    ScriptedUi ui;
    ui.answerFile = Path("chosen.pdf");
    ASSERT_TRUE(pdf.Export(m_report.PreparedPages(), ui));
    EXPECT_EQ(ui.asked.join(QLatin1Char(',')), QStringLiteral("file:") + Path("suggested.pdf"));
    EXPECT_EQ(ui.opened, QStringList{Path("chosen.pdf")});
    EXPECT_FALSE(QFile::exists(Path("suggested.pdf")));
    QFile chosen(Path("chosen.pdf"));
    ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chosen.readAll().contains("pdfaid:part")); // PDF/A identification in the metadata

    // An empty answer is a cancel, not an error: Export returns false without throwing, and
    // nothing is opened.
    ui.answerFile.clear();
    ui.opened.clear();
    EXPECT_FALSE(pdf.Export(m_report.PreparedPages(), ui));
    EXPECT_TRUE(ui.opened.isEmpty());
}

TEST_F(PreparedSales, ExportToAnUnwritablePlaceFailsClearly)
{
    for (ReportExport* exporter : std::initializer_list<ReportExport*>{new PdfExport, new XlsxExport}) {
        // The list holds raw pointers because a unique_ptr cannot be moved out of an
        // initializer_list; each pass takes ownership before anything can throw.
        std::unique_ptr<ReportExport> owner(exporter);
        exporter->Options().fileName = Path("no/such/folder/out.file");
        exporter->Options().showDialog = false;
        OutputUi headless;
        EXPECT_THROW(exporter->Export(m_report.PreparedPages(), headless), ReportError);
    }
}

// A disk that fills up while the report is written: the export fails, naming the file, instead of
// saying it wrote a file that is cut off; by name, nothing is left under the name. The process may
// write files of 8 KB at most meanwhile.
TEST_F(PreparedSales, AFileCutOffWhileWritingFailsTheExport)
{
    // Lowers the file size limit of the whole process for the life of the object. The destructor
    // puts back both the limit and the signal handler, as the last export here and the tests that
    // follow need to write larger files.
    struct FileSizeLimit {
        rlimit before{};
        void (*signalBefore)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &before);
            signalBefore = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
            rlimit limited = before;
            // Only the soft limit is lowered. The hard limit stays, because an ordinary process
            // could not raise that one again.
            limited.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, signalBefore);
        }
    };
    const QString byName = Path("by name.pdf");
    const QString intoDevice = Path("into device.pdf");
    QFile device(intoDevice);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    PdfExport pdf;
    pdf.Options() = {byName, false, false, false};
    OutputUi headless;
    // Turns the outcome into text: the message of a ReportError, or an empty string when the write
    // went through. Other exceptions pass through and fail the test.
    const auto failureOf = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const ReportError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    {
        FileSizeLimit limit(8 * 1024);
        const QString failure = failureOf([&] { pdf.Export(m_report.PreparedPages(), headless); });
        EXPECT_TRUE(failure.contains(byName)) << failure.toStdString();
        // ExportTo writes into a device that is already open; the name is passed along so that the
        // message can tell which file was cut off.
        const QString deviceFailure = failureOf([&] { pdf.ExportTo(m_report.PreparedPages(), device, intoDevice, headless); });
        EXPECT_TRUE(deviceFailure.contains(intoDevice)) << deviceFailure.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(byName));
    // With room again the same export writes the whole file.
    EXPECT_TRUE(failureOf([&] { pdf.Export(m_report.PreparedPages(), headless); }).isEmpty());
    EXPECT_EQ(PdfPageCount(byName), 3);
}

TEST_F(PreparedSales, SpreadsheetKeepsTextsNumbersAndDates)
{
    XlsxExport xlsx;
    xlsx.Options().fileName = Path("sales.xlsx");
    xlsx.Options().showDialog = false;
    OutputUi headless;
    ASSERT_TRUE(xlsx.Export(m_report.PreparedPages(), headless));
    const QStringList cells = XlsxCells(xlsx.Options().fileName);
    ASSERT_FALSE(cells.isEmpty());
    // Columns by position: A title/group texts, B item, C date, D amount.
    EXPECT_EQ(cells[0].toStdString(), "A1=Sales by account for O'Brien & Co");
    // Rows count the printed lines: 1 is the title, 2 the column heads, 3 "Account A100", and 4
    // its first sale. Two more sales, the total, the next group head and the Audit line put the
    // credit of B200 in row 10 and its total in row 11.
    EXPECT_TRUE(cells.contains(QStringLiteral("B4=Consulting"))) << cells.mid(0, 30).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("D4=1500.5")));
    // Spreadsheet dates count days. 1 January 2024 is 45292, and the 31 days of January with the
    // 29 of February make 45352.
    EXPECT_TRUE(cells.contains(QStringLiteral("C4=45352"))); // 01/03/2024 as a spreadsheet date
    // The cell keeps the number itself, not the "(300.00)" that the page shows.
    EXPECT_TRUE(cells.contains(QStringLiteral("D10=-300")));
    EXPECT_TRUE(cells.contains(QStringLiteral("A11=Total B200")));
    EXPECT_TRUE(cells.contains(QStringLiteral("D11=1700")));
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("=Line \\d{3}$"))).size(), 100);
}

TEST_F(PreparedSales, SavedPagesLoadBackTheSame)
{
    const PreparedReport& original = m_report.PreparedPages();
    const QString text = original.SaveToText();
    PreparedReport loaded;
    loaded.LoadFromText(text);
    ASSERT_EQ(loaded.PageCount(), original.PageCount());
    for (int p = 0; p < original.PageCount(); ++p) {
        EXPECT_EQ(loaded.PageTexts(p), original.PageTexts(p));
        // Comparing images as well catches a lost position, font or line that the texts alone
        // would not show.
        EXPECT_EQ(RenderPageImage(loaded, p, 50), RenderPageImage(original, p, 50)) << "page " << p;
    }
    // Saving the loaded pages again must give the same text, so nothing is lost or reordered on
    // the way.
    EXPECT_EQ(loaded.SaveToText(), text);

    original.SaveToFile(Path("sales.zpr"));
    PreparedReport fromFile;
    fromFile.LoadFromFile(Path("sales.zpr"));
    EXPECT_EQ(fromFile.PageCount(), 3);

    // Three kinds of bad input: a width that is not a number, the root element of a template
    // instead of saved pages, and a text item whose s value has nothing to match in the document.
    EXPECT_THROW(loaded.LoadFromText(QStringLiteral("<zpreparedreport><page width=\"x\"/></zpreparedreport>")), ReportError);
    EXPECT_THROW(loaded.LoadFromText(QStringLiteral("<zreport/>")), ReportError);
    EXPECT_THROW(loaded.LoadFromText(QStringLiteral("<zpreparedreport><page width=\"1\" height=\"1\"><t x=\"0\" y=\"0\" w=\"1\" h=\"1\" s=\"7\"/></page></zpreparedreport>")),
                 ReportError);
    EXPECT_EQ(loaded.PageCount(), 3); // a failed load leaves the pages as they were
}

TEST_F(PreparedSales, PrintingReportsWhetherItPrinted)
{
    ScriptedUi ui;
    ui.printToPdf = Path("printed.pdf");
    PrintOptions options;
    options.showDialog = true;
    EXPECT_TRUE(PrintReport(m_report.PreparedPages(), options, ui));
    EXPECT_EQ(ui.asked, QStringList{QStringLiteral("printer")});
    EXPECT_EQ(PdfPageCount(Path("printed.pdf")), 3);

    // The reason comes back through an optional last argument, which the first call left out. A
    // cancel at the printer dialog gives false and a reason, not an exception.
    QString why;
    ui.answerPrinter = false;
    EXPECT_FALSE(PrintReport(m_report.PreparedPages(), options, ui, &why));
    EXPECT_EQ(why, "printing was cancelled");

    // No dialog and a printer that does not exist: nothing printed, and the caller hears why.
    options.showDialog = false;
    options.printerName = QStringLiteral("No Such Printer 7");
    OutputUi headless;
    EXPECT_FALSE(PrintReport(m_report.PreparedPages(), options, headless, &why));
    EXPECT_EQ(why, "the printer \"No Such Printer 7\" is not installed");
}

TEST_F(PreparedSales, APreviewOutlivesTheAnswersItWasShownWith)
{
    {
        WidgetOutputUi ui; // gone when the block ends; the preview stays open
        ui.ShowPreview(m_report);
    }
    // The preview is looked up among the top-level windows, since the call above hands none back.
    PreviewWidget* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PreviewWidget*>(w))
            preview = p;
    ASSERT_NE(preview, nullptr);
    QPointer<PreviewWidget> guard(preview);
    // The PDF button asks for a file through the preview's own answers: the dialog comes up and
    // is cancelled; nothing is written and nothing breaks.
    bool asked = false;
    // ExportPdf does not return while its dialog is open, so the answer is queued beforehand and
    // runs from the event loop. It may fire before the dialog is up, hence the wait of at most
    // five seconds for a modal window.
    QTimer::singleShot(0, preview, [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    preview->ExportPdf();
    EXPECT_TRUE(asked);
    preview->close();
    // The guard turns null if the window is already gone, and deleting null does nothing;
    // otherwise the window goes now, before the fixture destroys the report it shows.
    delete guard.data();
}

TEST_F(PreparedSales, ThePreviewFitsTheScreenAndEscapeClosesIt)
{
    ScriptedUi ui;
    PreviewWidget* preview = ShowPreview(m_report, ui);
    QPointer<PreviewWidget> guard(preview);
    // The size is compared only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    const QSize screen = preview->screen()->availableGeometry().size();
    EXPECT_LE(preview->width(), screen.width());
    EXPECT_LE(preview->height(), screen.height());
    // The key goes to the inner view, not to the window, so Escape has to work from where the
    // pages are shown.
    QTest::keyClick(preview->View(), Qt::Key_Escape);
    // Closing only posts a deferred delete, which plain event processing would not carry out at
    // this loop level, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "Escape closes the preview";
}

TEST_F(PreparedSales, PreviewShowsThePagesAndPages)
{
    ScriptedUi ui;
    PreviewWidget* preview = ShowPreview(m_report, ui);
    QPointer<PreviewWidget> guard(preview);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    // The page count is known only after the view has laid out its pages, so the layout is forced
    // before counting.
    preview->View()->updatePreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->View()->pageCount(), 3);
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_EQ(preview->windowTitle().toStdString(), "Sales by account");
    // The action is found by its visible text, so renaming "Next" breaks this test. Pages count
    // from 1, and one step leads to page 2.
    for (QAction* action : preview->findChildren<QAction*>()) {
        if (action->text() == QLatin1String("Next"))
            action->trigger();
    }
    EXPECT_EQ(preview->CurrentPage(), 2);
    preview->View()->setCurrentPage(1);
    preview->View()->fitToWidth();
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->grab().save(TestOutputFolder() + QStringLiteral("/preview.png")));

    // The preview's PDF button exports what it shows.
    ui.answerFile = Path("from-preview.pdf");
    // The answer was set after the preview was shown and still reaches it, so the preview works
    // with this very ui object, which must live as long as the window does.
    preview->ExportPdf();
    EXPECT_EQ(PdfPageCount(Path("from-preview.pdf")), 3);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()); // the window frees itself when closed
}

TEST(DialogPageWindow, ShowsTheControlsAndWritesBackOnOk)
{
    Report report;
    report.LoadFromText(R"(<zreport name="d"><dialog name="Options" caption="Report options">
        <edit name="edtName" caption="Name" text="Smith"/><dateedit name="dtFrom" date="2024-01-01"/>
        <checkbox name="chkAll" caption="All"/><combobox name="cbOrder" items="Employee|Customer" itemindex="0"/></dialog>
        <page><summary height="5"><text width="150" height="5">[edtName.Text]/[dtFrom.Date]/[chkAll.Checked]/[cbOrder.Text]</text></summary></page></zreport>)",
                        QStringLiteral("d"));
    int shown = 0;
    // The runner is called from within Prepare and its result decides whether the report goes on.
    // The window is shown but not run as a modal loop, so the code below can fill in the controls
    // and close it itself.
    report.SetDialogRunner([&shown](DialogPageDef& page) {
        ++shown;
        DialogPageWindow window(page);
        window.show();
        auto* name = window.findChild<QLineEdit*>(QStringLiteral("edtName"));
        EXPECT_EQ(name->text().toStdString(), shown == 1 ? "Smith" : "Jones"); // the page keeps what OK wrote
        // Selecting the old text first makes the typed text replace it instead of being added to
        // it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Jones"));
        window.findChild<QDateEdit*>(QStringLiteral("dtFrom"))->setDate(QDate(2024, 6, 30));
        // A check box reacts to clicks on its box and caption, not on the empty space beside them,
        // so the click goes near the left edge and not to the centre.
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("chkAll")), Qt::LeftButton, {}, QPoint(5, 5));
        window.findChild<QComboBox*>(QStringLiteral("cbOrder"))->setCurrentIndex(1);
        // The first run ends with OK and the second with a cancel, which covers both results in
        // one test.
        if (shown == 1)
            window.accept();
        else
            window.reject();
        return window.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageTexts(0).value(0).toStdString(), "Jones/30/06/2024/True/Customer");
    // The second run cancels the dialog, and Prepare answers false.
    EXPECT_FALSE(report.Prepare());
}
