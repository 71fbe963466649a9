/*
 * Operates the reprint window as a user would: choose a document type and date range, load the
 * grid, tick rows, pick a destination and click the reprint button. The fixture stores five
 * documents, of which the type and the range let only some through. OutputRecorder notes previews,
 * print dialogs and opened files in place of a real desktop, while the mail queue and the PDF
 * folder are checked directly. A reprint also leaves its parameters with the window, and the
 * schedule settings are built from these, so the tests of scheduling depend on whether one has
 * run.
 */
#include "desktop/billing/views/ufrmDocReprint.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "testing/ui/EnterKey.h"

#include "desktop/reports/ReportScheduling.h"
#include "maker/ZYNCommon.h"
#include "scheduledreports/ReportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

// Invoices BI000001 (C1), BI000002 (C2, no address) and the free-text BI000003 (C3) of 31 March,
// credit note CR000001 (C1) of the same day, and an invoice of April.
class DocReprintTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // Qt takes its data folder on Linux from this variable. It is set before the window is
        // created, so anything stored there lands in the temporary folder and not in the user's
        // own.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        // Saving an image does not create missing folders, so the one for the screenshots is made
        // beforehand.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        document("BI000001", "C1", kDocInvoice, 1, march);
        document("BI000002", "C2", kDocInvoice, 1, march);
        document("BI000003", "C3", kDocInvoice, 2, march);
        document("CR000001", "C1", kDocCreditNote, 1, march);
        // One day past the end of the range set below, so it must not turn up in a list.
        document("BI000004", "C1", kDocInvoice, 1, march.addDays(1));
        window = std::make_unique<TfrmDocReprint>(*data, report, pdf, &ui);
        // The unique_ptr owns the window. If Qt deleted it on closing as well, it would be
        // destroyed twice, and the test could not ask a closed window whether it is visible.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->edtDateStart->setDate(QDate(2026, 3, 1));
        window->edtDateEnd->setDate(march);
    }

    // Stores a billed entry and the document row that points to it by BILLID. Invoice type 2 makes
    // it a free-text bill with totals of its own: 200 less an adjustment of 50 gives 150.
    void document(const QString& number, const QString& account, int docType, int invoiceType, const QDate& date)
    {
        const qint64 entry = addEntry(account, {{"BILLED", 1}, {"BILLTYPE", docType == kDocInvoice ? 1 : 1}});
        QVariantMap row{{"BILLID", entry}, {"BILLNO", number}, {"BILLDATE", date}, {"DOCTYPE", docType},
                        {"INVOICETYPE", invoiceType}, {"POSTED", 0}, {"NOTTRANSFER", 0}};
        if (invoiceType == 2)
            row.insert({{"BILLTOTAL", 200.0}, {"NEWTOTAL", 150.0}, {"ADJUSTTOTAL", -50.0}, {"FREETEXT", "Agreed fee"}});
        insert("BILLINGDOCS", row);
    }

    // Loads the documents of the chosen type and ticks the given rows.
    void loadAndTick(int docTypeIndex, const QList<int>& rows)
    {
        window->edtDocType->setCurrentIndex(docTypeIndex);
        // Rows can be ticked only after the click, because loading is what fills the grid. An
        // empty list of rows just loads.
        QTest::mouseClick(window->btnLoad, Qt::LeftButton);
        for (int row : rows)
            window->cxGridBill->item(row, TfrmDocReprint::colReprint)->setCheckState(Qt::Checked);
    }

    QStringList listed()
    {
        QStringList numbers;
        for (int r = 0; r < window->cxGridBill->rowCount(); ++r)
            numbers << window->cxGridBill->item(r, TfrmDocReprint::colBillNo)->text() + "/" +
                           window->cxGridBill->item(r, TfrmDocReprint::colAccount)->text();
        return numbers;
    }

    QStringList pdfFiles() { return QDir(pdfFolder()).entryList({"*.pdf"}, QDir::Files, QDir::Name); }

    const QDate march{2026, 3, 31};
    // Members are built in this order and destroyed in reverse. The application object has to
    // exist before the first widget and outlast the last one, and the window goes first because it
    // works with report, pdf and ui.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir settings;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    std::unique_ptr<TfrmDocReprint> window;
};

} // namespace

TEST_F(DocReprintTest, ListsTheDocumentsOfTheTypeAndRange)
{
    EXPECT_EQ(window->edtDocType->currentText(), "Invoice");
    EXPECT_EQ(window->cbReportDest->currentText(), "Window");
    EXPECT_TRUE(window->cbSaveEML->isChecked());
    EXPECT_TRUE(window->cbsummary->isChecked());
    loadAndTick(0, {});
    // The credit note is of the same day but another type, and BI000004 is of the same type but a
    // day too late.
    EXPECT_EQ(listed(), QStringList({"BI000001/C1", "BI000002/C2", "BI000003/C3"}));
    EXPECT_EQ(window->cxGridBill->item(0, TfrmDocReprint::colName)->text(), "First Customer");
    loadAndTick(1, {});
    EXPECT_EQ(listed(), QStringList({"CR000001/C1"}));
    EXPECT_TRUE(window->grab().save(QDir::currentPath() + "/screenshots/docreprint.png"));

    // By keyboard: Enter moves on from the dates and stays in the list; Esc closes the window.
    window->activateWindow();
    // Key events depend on the focus, which a widget gets only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));
    EXPECT_FALSE(testing_support::EnterMovesOn(window->cxGridBill));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The third ticked document is the free-text one, so its layout is the last one loaded and the
// report still carries that file name afterwards. The three documents share a single preview.
TEST_F(DocReprintTest, ReprintsToOnePreviewWithTheFreeTextLayoutForFreeTextBills)
{
    loadAndTick(0, {0, 1, 2});
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_GE(ui.previewPages, 3);
    EXPECT_TRUE(report.FileName().endsWith("billFreetxt.fr3")) << report.FileName().toStdString();
    // The summary box is ticked by default and reaches the layout as the text "True".
    EXPECT_EQ(report.Variable("SUMMARY"), "True");
    EXPECT_TRUE(window->ReportRun());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND"), "0");
    EXPECT_TRUE(messages.asked().isEmpty());
}

// The REPORTS table is not cleared between the cases, so the second list holds the invoice's two
// layouts plus the two of the credit note. Only ordinary documents are ticked, yet the free-text
// layouts are registered too.
TEST_F(DocReprintTest, BothLayoutsOfTheTypeAreRegisteredWhateverIsReprinted)
{
    const struct {
        int docTypeIndex;
        QStringList reports;
    } cases[] = {{0, {"Billing Document", "Free Text Document"}},
                 {1, {"Billing Document", "Credit Document", "Credit Free Txt", "Free Text Document"}}};
    for (const auto& c : cases) {
        loadAndTick(c.docTypeIndex, {0}); // an ordinary document
        QTest::mouseClick(window->cxButton1, Qt::LeftButton);
        EXPECT_EQ(column("SELECT TRIM(REPORTID) FROM REPORTS ORDER BY REPORTID"), c.reports);
    }
}

TEST_F(DocReprintTest, CreditNotesToACombinedPdf)
{
    loadAndTick(1, {0});
    window->cbReportDest->setCurrentIndex(bdPdfCombined);
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    const QStringList files = pdfFiles();
    ASSERT_EQ(files.size(), 1);
    // The name contains the time of the run as 14 digits, as in Bill_20260331140509. The test does
    // not set the clock here, so it can check only the pattern.
    EXPECT_TRUE(QRegularExpression("^Bill_\\d{14}\\.pdf$").match(files[0]).hasMatch()) << files[0].toStdString();
    EXPECT_EQ(ui.opened.size(), 1);
}

// C1 has a document address and C2 has none, so one bill is queued as a mail and the other goes to
// the printer. Both still get a PDF file.
TEST_F(DocReprintTest, EmailPdfQueuesOrPrintsAndAFailureRollsTheQueueBack)
{
    loadAndTick(0, {0, 1});
    window->cbReportDest->setCurrentIndex(bdEmailPdf);
    messages.answer(maker::mrNo); // do not send now
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    EXPECT_EQ(ui.printDialogs, 0) << "the document without an address is printed without asking";
    EXPECT_EQ(column("SELECT ACCOUNT FROM EMAILSEND"), QStringList({"C1"}));
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().instruction, "Emails to send");
    EXPECT_EQ(pdfFiles(), QStringList({"BI000001.pdf", "BI000002.pdf"}));

    // A file of another's in the way of the second document: nothing of the run is queued.
    run("DELETE FROM EMAILSEND");
    // Opening for writing empties the PDF from the first run, which replaces the program's own
    // file with foreign content. It is closed before the click so that the content is on disk when
    // the window looks at it.
    QFile foreign(pdfFolder() + "BI000002.pdf");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    foreign.close();
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().instruction, "ERROR");
    EXPECT_TRUE(messages.asked().last().content.startsWith("Operation Aborted\r\r")) << messages.asked().last().content.toStdString();
    // C1's bill could have been queued without trouble. A count of 0 shows that the run succeeds
    // or fails as a whole, and it means something only because the first run's row was deleted
    // above.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND"), "0");
}

TEST_F(DocReprintTest, ScheduleNeedsAReprintFirst)
{
    // No reprint has taken place in this window, so there are no parameters a schedule could
    // repeat.
    window->actSchedule->trigger();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Please run the report with the required parameters first");
}

TEST_F(DocReprintTest, SettingsTextWithTheEncipheredPassword)
{
    loadAndTick(0, {0, 1});
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    ASSERT_TRUE(window->ReportRun());
    ScheduleSources sources;
    sources.connection = {"srv:/data/company.fdb", "anna", "pa ss", "libfbclient.so.2"};
    sources.options.Destination = 3;
    sources.options.DestinationName = "Monthly bills";
    sources.options.ReportPath = "/srv/reports/";
    sources.options.EmailFrom = "office@example.com";
    sources.options.EmailTo = "boss@example.com";
    sources.options.EmailSubject = "Bills";
    sources.options.EmailBody = {"  Dear boss ", "", "Here they are"};
    sources.passPhrase = "phrase";
    const QStringList lines = window->SetTaskParameters(sources);
    // Guards the access to lines[2] below; without it a short list would crash the test instead of
    // failing it.
    ASSERT_GT(lines.size(), 2);
    const QString password = lines[2];
    ASSERT_TRUE(password.startsWith("DataPasssword="));
    // The 14 characters skipped are the key "DataPasssword=" with its three s in a row. The
    // enciphered value is checked by deciphering it, and the line then goes into the expected list
    // as it came.
    EXPECT_EQ(maker::DecryptText("phrase", password.mid(14)), "pa ss");
    EXPECT_FALSE(password.contains("pa ss"));

    const QString lines_sql = DocumentOutput::DocumentLinesSQL(false) + " ";
    const QString notes = "SELECT N.* FROM BILLINGDOCS D LEFT JOIN BILLINGNOTES N ON N.ID = D.BILLID WHERE D.BILLNO = :BILLNO "
                          "AND N.ID IS NOT NULL ORDER BY N.ID ";
    const QString summary = "SELECT D.BILLNO, D.BILLDATE, B.* FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID WHERE "
                            "D.DOCTYPE = 103 AND D.BILLNO BETWEEN :BILLNOFROM AND :BILLNOTO AND B.BILLTYPE IN (1, 2) "
                            "ORDER BY D.BILLNO, B.WORKDATE, B.ID ";
    const QString fullName = report.Variable("ReportFullName");
    // The first dataset has no suffix in its keys; the following ones use _1, _2 and _3.
    const auto variables = [&fullName](const QString& n) {
        return QStringList{"Variables" + n + "=0", "Var" + n + "_0=" + fullName, "VName" + n + "_0=ReportFullName"};
    };
    // The list is compared as a whole, so the order of the lines counts too. The body lines are
    // trimmed and each is closed by <cr>, which turns the empty one into a second <cr> in a row.
    // RepDBNo is the number of datasets that follow.
    QStringList expected{"DataLocation=srv:/data/company.fdb", "DataUserName=anna", password,
                         "DataClientDll=libfbclient.so.2", "Destination=3", "DestinationName=Monthly bills",
                         "ReportPath=/srv/reports/", "EmailFrom=office@example.com", "EmailTo=boss@example.com",
                         "Emailcc=", "Emailbcc=", "EmailSubject=Bills", "EmailRealName=",
                         "EmailBody=Dear boss<cr><cr>Here they are<cr>", "SMTPPDF=Monthly bills", "RepDBNo=4"};
    expected << "ParamCount=1" << "SQL=" + lines_sql << variables("") << "Param_0=BILLNO" << "VParam_0=BI000002"
             << "repDB=dbBillings";
    expected << "ParamCount_1=1" << "SQL_1=" + notes << variables("_1") << "Param_1_0=BILLNO" << "VParam_1_0=BI000002"
             << "repDB_1=dbBillNotes";
    // The single-document datasets carry the values of the last bill reprinted, BI000002 of C2.
    // Only the summary below spans the whole run, from BI000001 to BI000002.
    expected << "ParamCount_2=1" << "SQL_2=SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR " << variables("_2")
             << "Param_2_0=ACCOUNTNR" << "VParam_2_0=C2" << "repDB_2=dbCustomer";
    expected << "ParamCount_3=2" << "SQL_3=" + summary << variables("_3") << "Param_3_0=BILLNOFROM"
             << "VParam_3_0=BI000001" << "Param_3_1=BILLNOTO" << "VParam_3_1=BI000002" << "repDB_3=dbSummary";
    EXPECT_EQ(lines, expected);
    // The runner reads it back.
    const auto back = scheduledreports::ReadReportSettings(scheduledreports::ReportSettingsText(lines), "phrase");
    // Reading with the same pass phrase gives back the plain password, so the writing and the
    // reading side agree on the format.
    EXPECT_EQ(back.connection.password, "pa ss");
    ASSERT_EQ(back.datasets.size(), 4u);
    EXPECT_EQ(back.datasets[3].name, "dbSummary");
}
