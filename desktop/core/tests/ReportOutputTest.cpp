/*
 * Sends one small report through each output mode (window, printer, silent PDF, PDF with dialog)
 * and checks what came out. A scripted user stands in for the dialogs and records what it was
 * asked, while the PDFs are read back through the external program pdftotext, which has to be
 * installed. The fixture loads the template and one invoice row; a test then calls OutputReport
 * and compares the files on disk with the records of the user. The quoting of report variables and
 * the handling of trailing separators are tested beside it.
 */
#include "desktop/core/frreportlib.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using platform::report::MemoryTable;
using platform::report::OutputUi;
using platform::report::PdfExport;
using platform::report::Report;

namespace {

// Answers the outputs like a user would and records what they asked.
class RecordingUi : public OutputUi {
public:
    // Left empty, the suggested name is accepted as it stands.
    QString answerFile;
    QString printToPdf;
    QStringList asked;
    QStringList opened;
    // Counts pages, not windows: a one-page report adds 1, and pages kept from an earlier run
    // would make it 2.
    int previews = 0;
    int progress = 0;

    QString AskSaveFileName(const QString& suggested, const QString&, const QString&) override
    {
        asked << QStringLiteral("file:") + suggested;
        return answerFile.isEmpty() ? suggested : answerFile;
    }
    // Turns the printer into a PDF writer, so the test needs no real device and can read the
    // printout. printToPdf must be set before the output starts.
    bool AskPrinter(QPrinter& printer) override
    {
        asked << QStringLiteral("printer");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
        return true;
    }
    void OpenDocument(const QString& fileName) override { opened << fileName; }
    void Progress(const QString&, int, int) override { ++progress; }
    void ShowPreview(Report& report) override { previews += report.PreparedPages().PageCount(); }
};

// The argument "-" sends the text to standard output. If the program is missing, the result is
// empty and the caller's check fails.
QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A one-page invoice listing from a memory table, through the report component.
class ReportOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process, so one that already exists is used and not
        // owned here.
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
        m_rows.AppendRow({QStringLiteral("BI000001"), 1250.5});
        m_report.RegisterDataset(QStringLiteral("dbDocs"), &m_rows);
        // The summary stands before the data band in the template but prints after the rows.
        m_report.LoadFromText(R"(<zreport name="Invoices"><variables><variable name="ReportFullName">''</variable></variables><page><summary height="5"><text width="150" height="5">[Customer] [ReportFullName]</text></summary>
            <data dataset="dbDocs"><row height="5"><text width="100" height="5">[dbDocs.BILLNO] [dbDocs.AMOUNT]</text></row></data></page></zreport>)",
                              QStringLiteral("invoices"));
        SetReportVarStr(&m_report, QStringLiteral("Customer"), QStringLiteral("O'Brien"));
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // QApplication keeps references to argc and argv, so both are members declared before m_app
    // and outlive it.
    int m_argc = 1;
    char m_name[16] = "report_output";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
    QTemporaryDir m_dir;
    MemoryTable m_rows{{QStringLiteral("BILLNO"), QStringLiteral("AMOUNT")}};
    Report m_report;
    PdfExport m_pdf;
    RecordingUi m_ui;
};

} // namespace

TEST_F(ReportOutput, VariablesAreQuotedLiteralsAndNumbers)
{
    // A text variable is stored as a quoted literal with inner quotes doubled, and prints as
    // O'Brien again once the report evaluates it. A number is stored bare.
    EXPECT_EQ(m_report.Variable(QStringLiteral("Customer")).toStdString(), "'O''Brien'");
    SetReportVarFloat(&m_report, QStringLiteral("Rate"), -12.5);
    EXPECT_EQ(m_report.Variable(QStringLiteral("Rate")).toStdString(), "-12.5");
    SetReportFullName(&m_report, QStringLiteral("C:\\Reports\\Bob's.fr3"));
    EXPECT_EQ(m_report.Variable(QStringLiteral("ReportFullName")).toStdString(), "'C:\\Reports\\Bob''s.fr3'");
    SetReportVarStr(nullptr, QStringLiteral("X"), QStringLiteral("y")); // no report: nothing happens
    SetReportVarStr(&m_report, QString(), QStringLiteral("y"));       // a failed assignment is swallowed
    ASSERT_TRUE(m_report.Prepare());
    EXPECT_EQ(m_report.PreparedPages().PageTexts(0).join(QLatin1Char('|')).toStdString(),
              "BI000001 1250.5|O'Brien C:\\Reports\\Bob's.fr3");
}

TEST_F(ReportOutput, SilentPdfGoesIntoTheFolderUnderTheTemplatesName)
{
    // Neither Out nor Docs exists yet in the temporary folder, so the output has to create both.
    const QString folder = Path(QStringLiteral("Out/Docs"));
    OutputReport(m_report, m_pdf, omPdfSilent, QStringLiteral("C:\\Reports\\Invoice.fr3"), folder, m_ui);
    const QString file = folder + QStringLiteral("/Invoice.pdf");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(m_ui.asked.isEmpty());
    EXPECT_TRUE(m_ui.opened.isEmpty());
    EXPECT_GT(m_ui.progress, 0);
    EXPECT_TRUE(PdfText(file).contains(QLatin1String("BI000001 1250.5")));

    // Run again: the file is replaced, not doubled.
    m_rows.AppendRow({QStringLiteral("BI000002"), 10});
    // Forward slashes and a trailing separator on the folder must lead to the same Invoice.pdf as
    // the backslash path did.
    OutputReport(m_report, m_pdf, omPdfSilent, QStringLiteral("/reports/Invoice.fr3"), folder + QLatin1Char('/'), m_ui);
    EXPECT_TRUE(PdfText(file).contains(QLatin1String("BI000002")));
    // Hidden files are listed too, so a temporary file left behind would also be counted.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
        << "the user's own, as every document in the PDF folder";
}

TEST_F(ReportOutput, PdfWithDialogAsksAndOpens)
{
    OutputReport(m_report, m_pdf, omPdfDialog, QStringLiteral("Summary.fr3"), m_dir.path(), m_ui);
    EXPECT_EQ(m_ui.asked, QStringList{QStringLiteral("file:") + Path(QStringLiteral("Summary.pdf"))});
    EXPECT_EQ(m_ui.opened, QStringList{Path(QStringLiteral("Summary.pdf"))});
}

TEST_F(ReportOutput, WindowAndPrinterPrepareAfresh)
{
    // Pages are prepared beforehand on purpose, to show that the next output does not add to them.
    ASSERT_TRUE(m_report.Prepare());
    OutputReport(m_report, m_pdf, omWindow, QStringLiteral("x.fr3"), m_dir.path(), m_ui);
    EXPECT_EQ(m_ui.previews, 1); // prepared afresh: still one page, not two
    m_ui.printToPdf = Path(QStringLiteral("printed.pdf"));
    OutputReport(m_report, m_pdf, omPrinter, QStringLiteral("x.fr3"), m_dir.path(), m_ui);
    // One entry in all: the preview asked for nothing and the printer was asked for once.
    EXPECT_EQ(m_ui.asked, QStringList{QStringLiteral("printer")});
    EXPECT_TRUE(PdfText(Path(QStringLiteral("printed.pdf"))).contains(QLatin1String("BI000001")));
}

TEST_F(ReportOutput, OtherModesDoNothing)
{
    // The mode is a plain number, so values outside the named ones can arrive. They must not even
    // prepare the report.
    for (int mode : {4, -1, 99}) {
        OutputReport(m_report, m_pdf, mode, QStringLiteral("Invoice.fr3"), m_dir.path(), m_ui);
        EXPECT_TRUE(m_report.PreparedPages().IsEmpty());
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(m_ui.asked.isEmpty());
        EXPECT_EQ(m_ui.previews, 0);
    }
}

TEST(ReportLib, QuotesAndTrailingSeparators)
{
    EXPECT_EQ(DoubleQuoteChars(QStringLiteral("O'Brien's"), QLatin1Char('\'')).toStdString(), "O''Brien''s");
    EXPECT_EQ(DoubleQuoteChars(QStringLiteral("say \"hi\""), QLatin1Char('"')).toStdString(), "say \"\"hi\"\"");
    // The second argument 0 asks for a closing separator and 1 for none. A backslash counts as a
    // separator too, so "D:\Out\" stays as it is.
    EXPECT_EQ(AdjustTrailingBackslash(QStringLiteral("/data/out"), 0).toStdString(), "/data/out/");
    EXPECT_EQ(AdjustTrailingBackslash(QStringLiteral("/data/out/"), 1).toStdString(), "/data/out");
    EXPECT_EQ(AdjustTrailingBackslash(QStringLiteral("D:\\Out\\"), 0).toStdString(), "D:\\Out\\");
}

