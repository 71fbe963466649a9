/*
 * Works the billed transactions window through its buttons and compares what it prints, exports
 * and says with the entries inserted beforehand. SetUp opens the window for March 2026. Load fills
 * the grid, and Print passes the rows the grid shows to the report's dbTransaction dataset, where
 * printedAccounts reads them back. The print and export tests therefore load first, while the
 * schedule test skips both steps to get the refusal.
 */
#include "desktop/reports/views/ufrmTransAdminAct.h"
#include "desktop/reports/views/RangeReportWindow.h"

#include "ReportsFixture.h"

#include "platform/ui/DataGrid.h"
#include "testing/ui/WindowTesting.h"

#include <QDateEdit>
#include <QPushButton>

using namespace desktop;

namespace {

class TransAdminActTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        // Inserted out of order, so that the sorted print proves the window's ordering.
        for (const char* account : {"C2", "C1", "C3"})
            addEntry(account, {{"BILLED", 1}, {"WORKDATE", QDate(2026, 3, 10)}});
        // Gives no WORKDATE and relies on addEntry's own, which has to lie in March for this to be
        // the fourth row.
        addEntry("C2", {{"BILLED", 1}, {"RATETYPE", 3}, {"RATEID", "AD1"}, {"BILLTYPE", 2}, {"EMPID", "E2"}});
        addEntry("C1", {{"BILLED", 1}, {"RATETYPE", 2}, {"RATEID", "X1"}}); // an expense: never listed
        window = std::make_unique<TfrmTransAdminAct>(*data, report, &ui);
        // The unique_ptr owns the window, so Qt must not delete it on closing as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->edtDateStart->setDate(QDate(2026, 3, 1));
        window->edtDateEnd->setDate(QDate(2026, 3, 31));
    }

    QStringList printedAccounts()
    {
        QStringList accounts;
        platform::report::Dataset* d = report.FindHostDataset("dbTransaction");
        // First() is false for an empty dataset, which gives an empty list.
        for (bool more = d->First(); more; more = d->Next())
            accounts << d->Value(d->FieldIndex("ACCOUNTNR")).toString().trimmed();
        return accounts;
    }

    std::unique_ptr<TfrmTransAdminAct> window;
};

} // namespace

TEST_F(TransAdminActTest, PrintsTheRowsTheGridShows)
{
    EXPECT_EQ(window->cbEmpStart->Value(), "");
    EXPECT_EQ(window->cbEmpEnd->Value(), "E2");
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    // Three activities and one admin entry make four; the expense is left out.
    ASSERT_EQ(window->cxGridTrans->shownRowCount(), 4) << "billed activities and admin entries of March only";
    EXPECT_EQ(window->cxGridTrans->footerText("LINETOTAL"), "800.00");
    EXPECT_EQ(window->cxGridTrans->footerText("ACTUALVALUE"), "600.00");

    QTest::mouseClick(window->btnPrint, Qt::LeftButton);
    // C2 comes twice, once for its activity and once for its admin entry.
    EXPECT_EQ(printedAccounts(), QStringList({"C1", "C2", "C2", "C3"}));
    EXPECT_EQ(ui.previews, 1);
    EXPECT_TRUE(window->ReportRun());

    window->cxGridTrans->setFilterText("NAME", "second");
    // Every account contains a "c" when case is ignored, so this filter removes nothing more: the
    // two rows of the second customer remain.
    window->cxGridTrans->setFilterText("ACCOUNTNR", "c");
    ASSERT_EQ(window->cxGridTrans->shownRowCount(), 2);
    // Printed again without loading, so the filter alone accounts for the shorter list.
    QTest::mouseClick(window->btnPrint, Qt::LeftButton);
    EXPECT_EQ(printedAccounts(), QStringList({"C2", "C2"}));
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window->grab().save(QDir::currentPath() + "/screenshots/frmTransAdminAct.png"));
}

TEST_F(TransAdminActTest, ExportWithoutExtensionGetsOne)
{
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    const QString bare = pdfFolder() + "transactions";
    window->AskExportFile = [&] { return bare; };
    // The question comes at the end of the export, so its answer is queued before the click; "No"
    // is why nothing gets opened.
    messages.answer(maker::mrNo);
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(bare + ".xlsx"));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Would you like to open the Excel file now ");
    EXPECT_TRUE(ui.opened.isEmpty());
}

TEST_F(TransAdminActTest, ScheduleNeedsAPrintedReport)
{
    window->actSchedule->trigger();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Please run the report with the required parameters first");
}
