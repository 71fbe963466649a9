// A reprint scheduled from the document reprint window, run by the report runner: the document it
// writes shows the amounts the desktop prints for it, line by line and in its totals.
#include "desktop/billing/views/ufrmDocReprint.h"

#include "BillingFixture.h"
#include "MonthOfBills.h"

#include "desktop/core/DocumentTotals.h"
#include "desktop/reports/ReportScheduling.h"
#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"
#include "report_runner/ScheduledTask.h"
#include "scheduledreports/ReportSettings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace desktop;

namespace {

const QDate kBillDate(2026, 3, 31);
const QString kPhrase = QStringLiteral("reprint phrase");

// The amounts among a document's texts (1,234.56 or (40.00)), sorted.
QStringList Amounts(const QStringList& texts)
{
    static const QRegularExpression amount(QStringLiteral(R"(^\(?[0-9][0-9,]*\.[0-9]{2}\)?$)"));
    QStringList found;
    for (const QString& text : texts)
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (amount.match(word).hasMatch())
                found << word;
    std::sort(found.begin(), found.end());
    return found;
}

class ScheduledReprintTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Reduced"}, {"TAXRATE", 14.5},
                               {"TAXSTART", QDate(2000, 1, 1)}, {"TAXEND", QDate(2099, 12, 31)}});
        ASSERT_TRUE(QDir().mkpath(out()));
    }

    QString out() const { return settings.path() + "/out"; }

    // Reprints the bill from the window to its preview and gives the task the window schedules
    // for it: a PDF into the out folder.
    runner::ScheduledTask scheduleReprint(int docType, const QString& billNo)
    {
        TfrmDocReprint window(*data, report, pdf, &ui);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.edtDateStart->setDate(kBillDate);
        window.edtDateEnd->setDate(kBillDate);
        window.edtDocType->setCurrentIndex(window.edtDocType->findData(docType));
        QTest::mouseClick(window.btnLoad, Qt::LeftButton);
        bool listed = false;
        for (int row = 0; row < window.cxGridBill->rowCount(); ++row) {
            if (window.cxGridBill->item(row, TfrmDocReprint::colBillNo)->text() == billNo) {
                window.cxGridBill->item(row, TfrmDocReprint::colReprint)->setCheckState(Qt::Checked);
                listed = true;
            }
        }
        EXPECT_TRUE(listed) << billNo.toStdString();
        QTest::mouseClick(window.cxButton1, Qt::LeftButton);
        EXPECT_TRUE(window.ReportRun());
        ScheduleSources sources;
        sources.connection = {data->zynDB.DatabaseName(), data->zynDB.UserName(),
                              testing_support::TempDatabase::password(), QString()};
        sources.options.Destination = 2;
        sources.options.DestinationName = out();
        sources.passPhrase = kPhrase;
        return {QStringLiteral("Reprint"), report.FileName(),
                scheduledreports::ReportSettingsText(window.SetTaskParameters(sources))};
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir settings;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};

} // namespace

// The documents of one customer as a practice makes them: a bill of two tax rates with a correction
// and a 10 % discount, a bill written down to an agreed total (printed in the free-text layout), and
// the credit note of the first bill. Each is reprinted, scheduled and run.
TEST_F(ScheduledReprintTest, TheRunnerPrintsEachDocumentWithTheAmountsTheDesktopPrints)
{
    DocumentMaker make(*data, kBillDate);
    addEntry("C1", {{"QTY", 1.15}, {"RATE", 103.33}});
    addEntry("C1", {{"QTY", 0.75}, {"RATE", 850.50}, {"TAXCODE", 2}});
    addEntry("C1", {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -40.0}});
    const QString bill = make.bill("C1", 10);
    const QStringList billTexts = make.previews.documents.value(make.previews.documents.size() - 1);
    addEntry("C1", {{"QTY", 1.0}, {"RATE", 100.0}});
    addEntry("C1", {{"QTY", 2.0}, {"RATE", 90.0}, {"TAXCODE", 2}});
    const QString writtenDown = make.writeDown("C1", 250.0, wdHours);
    const QStringList writtenDownTexts = make.previews.documents.value(make.previews.documents.size() - 1);
    const QString credit = make.reverse(bill);
    const QStringList creditTexts = make.previews.documents.value(make.previews.documents.size() - 1);

    const struct {
        QString number;
        int docType;
        QStringList desktopTexts;
    } cases[] = {{bill, kDocInvoice, billTexts}, {writtenDown, kDocInvoice, writtenDownTexts}, {credit, kDocCreditNote, creditTexts}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const Printed desktopPrint = PrintedTotals(c.desktopTexts);
        ASSERT_GT(desktopPrint.tax, 0);
        QDir(out()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out()));

        const runner::ScheduledTask task = scheduleReprint(c.docType, c.number);
        runner::RunnerPorts ports;
        ports.now = [] { return QDateTime(kBillDate.addDays(1), QTime(6, 30)); };
        ports.passPhrase = kPhrase;
        runner::RunLog log(settings.path());
        const bool reached = runner::RunScheduledTask(task, ports, log);
        QFile logFile(log.FilePath());
        const QString logged = logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
        ASSERT_TRUE(reached) << logged.toStdString();
        EXPECT_FALSE(log.Failed()) << logged.toStdString();

        const QStringList files = QDir(out()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString text = PdfText(out() + "/" + files[0]);
        EXPECT_TRUE(text.contains(c.number)) << text.toStdString();
        // Every amount of the desktop's print (the line amounts, the discount, the tax and the
        // total) is on the runner's document, and no other.
        EXPECT_EQ(Amounts({text}), Amounts(c.desktopTexts)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(std::abs(desktopPrint.total), 'f', 2))) << text.toStdString();
    }
}

// Only a document layout's line dataset, read by a select that gives what the amounts depend on and
// not the amounts, gets the amounts added; every other query's rows stay as the select gives them.
TEST_F(ScheduledReprintTest, OnlyADocumentsLineDatasetGetsTheLineAmounts)
{
    DocumentMaker make(*data, kBillDate);
    addEntry("C1", {{"QTY", 1.5}, {"RATE", 100.0}});
    const QString bill = make.bill("C1", 10);
    const QString lines = DocumentOutput::DocumentLinesSQL(false);
    const struct {
        QString dataset;
        QString sql;
        bool amounts;
    } cases[] = {
        {"dbBillings", lines, true},
        {" DBBILLINGS ", lines, true},
        {"dbSummary", lines, false},
        {"dbBillings", "SELECT BILLNO, BILLDATE FROM BILLINGDOCS WHERE BILLNO = :BILLNO", false},
        {"dbBillings", "SELECT 1.0 AS QTY, 2.0 AS RATE, 1 AS BILLTYPE, 0 AS CONTRACTTIME, 0 AS BILLDISCOUNT, 15.0 AS TAXRATE, "
                       "1 AS INVOICETYPE, 0 AS NEWTOTAL, 7.0 AS LINEVALUE FROM BILLINGDOCS WHERE BILLNO = :BILLNO", false},
    };
    DocumentQueryProvider provider(data->zynDB);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.dataset + " " + c.sql.left(40)).toStdString());
        platform::report::QueryDef query{c.dataset, {}, c.sql, {}, {}};
        const auto rows = provider.OpenQuery(nullptr, query, {{"BILLNO", bill}});
        const QStringList fields = rows->FieldNames();
        EXPECT_LE(fields.count("LINEVALUE"), 1) << fields.join(',').toStdString();
        EXPECT_EQ(fields.contains("LINETAX"), c.amounts);
        ASSERT_TRUE(rows->First());
        if (c.amounts) {
            EXPECT_DOUBLE_EQ(rows->Value(int(fields.indexOf("LINEVALUE"))).toDouble(), 150.0);
            EXPECT_DOUBLE_EQ(rows->Value(int(fields.indexOf("LINEGOODS"))).toDouble(), 135.0);
            EXPECT_DOUBLE_EQ(rows->Value(int(fields.indexOf("LINETAX"))).toDouble(), 20.25);
        }
    }
}
