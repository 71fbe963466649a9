/*
 * Checks the commission report at three levels. The rules tests pass hand-made rows straight to
 * CalculateCommission and compare the figures. The fixture tests then add March 2026 entries to
 * the shared report database, first reading them through LoadCommissionRows and then driving the
 * whole window by mouse and keyboard. The window test is one long sequence of load, tick,
 * recalculate, print, export, flag, reload and close, in which each step starts from the state the
 * one before left. The message log also grows through that test, so the expected message counts
 * are running totals.
 */
#include "desktop/reports/Commission.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/ufrmrepComm.h"

#include "ReportsFixture.h"

#include "desktop/core/Rating.h"
#include "desktop/core/views/TypedEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace desktop;

namespace {

// Rows are ticked unless the caller passes pay as false; fields not set here keep the defaults of
// CommissionRow.
CommissionRow Row(const QString& type, double adjHrs, bool pay = true)
{
    CommissionRow r;
    r.activityType = type;
    r.adjHrs = adjHrs;
    r.pay = pay;
    return r;
}

} // namespace

// Traced: consulting is 70 + 50 = 120 and allowed travel is 60% of 20 = 12, so 132 actual hours
// are 32 over the target of 100. The shares are 120/132 = 90.91% and 12/132 = 9.09%, rounded
// before they are used: 32 x 0.9091 x 500 = 14545.60 and 32 x 0.0909 x 300 = 872.64. Of that sum
// 40% is 6167.30, and the sales commission of 100 is added last.
TEST(CommissionRules, HoursOverTargetEarnCommissionByShare)
{
    const std::vector<CommissionRow> rows{Row(kConsulting, 70), Row(kConsulting, 50), Row(kTravel, 20),
                                          Row(kConsulting, 999, false)};
    CommissionInputs in{.travelPercent = 60, .commissionRate = 40, .salesCommission = 100, .target = 100,
                        .hourlyRate = 500, .travelRate = 300};
    const CommissionFigures f = CalculateCommission(rows, in);
    EXPECT_DOUBLE_EQ(f.consulting, 120) << "unticked rows do not count";
    EXPECT_DOUBLE_EQ(f.travel, 20);
    EXPECT_DOUBLE_EQ(f.allowedTravel, 12);
    EXPECT_DOUBLE_EQ(f.actual, 132);
    EXPECT_DOUBLE_EQ(f.hoursOver, 32);
    EXPECT_DOUBLE_EQ(f.consultingShare, 90.91);
    EXPECT_DOUBLE_EQ(f.travelShare, 9.09);
    EXPECT_DOUBLE_EQ(f.overTarget, 14545.60 + 872.64);
    EXPECT_EQ(f.overTargetCaption, "Value over target  =  Consulting - 90.91% Travel - 9.09%");
    EXPECT_DOUBLE_EQ(f.commission, 6167.30);
    EXPECT_DOUBLE_EQ(f.commissionForPeriod, 6267.30);
}

// With no ticked hours the shares would be 0/0, and with hours at or under the target there is
// nothing to pay. The target of -5 is the awkward case: 0 - (-5) gives 5 hours over, so a check on
// hours over alone would not stop the division by zero hours. The sales commission of 25 is still
// paid in each case.
TEST(CommissionRules, NothingToDivideGivesZero)
{
    const struct {
        const char* name;
        std::vector<CommissionRow> rows;
        double target;
        double hoursOver, overTarget;
    } cases[] = {
        {"every row unticked", {Row(kConsulting, 10, false), Row(kTravel, 5, false)}, 100, -100, 0},
        {"no hours and a target below zero", {}, -5, 5, 0},
        {"hours under target", {Row(kConsulting, 40)}, 100, -60, 0},
        {"hours exactly at target", {Row(kConsulting, 100)}, 100, 0, 0},
    };
    for (const auto& c : cases) {
        CommissionInputs in{.travelPercent = 60, .commissionRate = 40, .salesCommission = 25, .target = c.target,
                            .hourlyRate = 500, .travelRate = 300};
        const CommissionFigures f = CalculateCommission(c.rows, in);
        EXPECT_DOUBLE_EQ(f.hoursOver, c.hoursOver) << c.name;
        EXPECT_DOUBLE_EQ(f.overTarget, c.overTarget) << c.name;
        // Zero divided by zero in floating point gives NaN rather than an error, so the shares are
        // checked for being finite.
        EXPECT_TRUE(std::isfinite(f.consultingShare) && std::isfinite(f.travelShare)) << c.name;
        EXPECT_DOUBLE_EQ(f.commission, 0) << c.name;
        EXPECT_DOUBLE_EQ(f.commissionForPeriod, 25) << c.name;
    }
    // Without hours the caption carries no percentages at all.
    EXPECT_EQ(CalculateCommission({}, {}).overTargetCaption, "Value over target");
}

// E1's March entries of the report fixture plus a call-out (travel) entry, an entry counted
// before and an entry whose document is paid; E1 committed 10 hours for March.
class CommissionTest : public RangeReportsTest {
protected:
    // The base SetUp has to run first, as it provides the database and the entries these rows are
    // added to. The travel entry has 4 hours plus 1 written off, and the load test expects it as 5
    // adjusted hours worth 400, so the written-off hour counts in the hours but not in the value.
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        insert("ACTIVITY", {{"ACTIVITYCODE", "T1"}, {"ACTDESCRIPTION", "Call-out"}, {"CALLOUT", 1}, {"TAXCODE", 1}});
        travel = addEntry("C2", {{"RATEID", "T1"}, {"WORKDATE", QDate(2026, 3, 10)}, {"QTY", 4.0}, {"QTYWOFF", 1.0}});
        addEntry("C1", {{"WORKDATE", QDate(2026, 3, 11)}, {"COMPAID", 1}});
        paid = addEntry("C3", {{"WORKDATE", QDate(2026, 3, 12)}, {"QTY", 10.0}, {"BILLED", 1}});
        // The allocated amount equals goods plus VAT, 1000 + 150 = 1150, which makes the document
        // fully paid and its entry start ticked.
        insert("BILLINGDOCS", {{"ID", 7}, {"BILLID", paid}, {"BILLNO", "BI000007"}, {"BILLDATE", QDate(2026, 3, 20)},
                               {"GOODSTOTAL", 1000.0}, {"VATAMOUNT", 150.0}, {"ALLOCAMOUNT", 1150.0}, {"POSTED", 1},
                               {"DOCTYPE", 103}});
        insert("EMPBILLCOMMIT", {{"ID", 1}, {"USERID", GetUserKey("E1")}, {"YEARNO", 2026}, {"MONTHNO", 3}, {"COMMITBILLABLE", 10.0}});
    }

    // Counts flagged entries over the whole table, not just those of E1. SetUp leaves one, so a
    // successful flagging of three entries must give 4.
    int counted()
    {
        return column("SELECT COUNT(*) FROM BILLING WHERE COMPAID = 1").value(0).toInt();
    }

    qint64 travel = 0, paid = 0;
};

TEST_F(CommissionTest, LoadsUncountedBillableActivitiesCallOutsFirst)
{
    const std::vector<CommissionRow> rows = LoadCommissionRows(data->zynDB, "E1", QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Each row is flattened to type, date, adjusted hours, adjusted total and tick, so that one
    // comparison checks both content and order.
    QStringList shown;
    for (const CommissionRow& r : rows)
        shown << QStringLiteral("%1 %2 %3 %4 %5").arg(r.activityType, r.workDate.toString("d/M")).arg(r.adjHrs).arg(r.adjTotal).arg(r.pay);
    EXPECT_EQ(shown, QStringList({"Travel 10/3 5 400 0", "Consulting 2/3 2 200 0", "Consulting 2/3 2 200 0",
                                  "Consulting 12/3 10 1000 1"}))
        << "expenses, admin, E2's entries and the counted entry are left out; a paid document's entry starts ticked";
}

TEST_F(CommissionTest, TheWindowCalculatesPrintsAndFlagsTheTickedEntries)
{
    TfrmrepComm window(*data, report, pdf, &ui);
    // The window lives on the stack, so Qt must not delete it when Escape closes it further down.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.cbEmployee->SetValue("E1");
    window.edtDateStart->setValue(QDate(2026, 3, 1));
    window.edtDateEnd->setValue(QDate(2026, 3, 31));
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    ASSERT_TRUE(messages.asked().isEmpty()) << messages.asked()[0].content.toStdString();
    EXPECT_FALSE(window.btnLoad->isEnabled());
    EXPECT_TRUE(window.btnFlag->isEnabled());
    ASSERT_EQ(window.grdComm->topLevelItemCount(), 3) << "Travel, Consulting and the total";
    EXPECT_EQ(window.grdComm->topLevelItem(0)->text(0), "Activity Type : Travel");
    // The group's hours add up all its entries, ticked or not: 2 + 2 + 10 = 14. The grand total
    // below it is 400 + 200 + 200 + 1000 = 1,800.
    EXPECT_EQ(window.grdComm->topLevelItem(1)->text(10), "14.00");
    EXPECT_EQ(window.grdComm->topLevelItem(2)->text(11), "1,800.00");
    EXPECT_EQ(window.Result("Actual hours")->text(), "10.00") << "only the paid document's entry is ticked";
    // The 10 ticked hours exactly meet the commitment of 10, and a zero is shown as a dash.
    EXPECT_EQ(window.Result("Hours over target")->text(), "-");

    // Tick the travel entry and the first consulting entry, type a sales commission.
    window.grdComm->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    // Ticked now are 5 travel hours and 2 + 10 = 12 consulting hours. Allowed travel is 3, so
    // actual hours are 15, which is 5 over the target, with shares of 12/15 = 80% and 3/15 = 20%.
    window.grdComm->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    window.edtSalesCommission->selectAll();
    QTest::keyClicks(window.edtSalesCommission, "50");
    QTest::mouseClick(window.btnRecalculate, Qt::LeftButton);
    EXPECT_EQ(window.Result("Travel")->text(), "5.00");
    EXPECT_EQ(window.Result("Allowed travel")->text(), "3.00");
    EXPECT_EQ(window.Result("Actual hours")->text(), "15.00");
    EXPECT_EQ(window.Result("Hours over target")->text(), "5.00");
    EXPECT_EQ(window.lblOverTarget->text(), "Value over target  =  Consulting - 80.00% Travel - 20.00%");
    EXPECT_DOUBLE_EQ(window.Figures().commissionForPeriod, 50 + window.Figures().commission);

    // A typed commission rate that is no number is refused, naming the field.
    window.edtCommissionRate->selectAll();
    QTest::keyClicks(window.edtCommissionRate, "forty");
    QTest::mouseClick(window.btnRecalculate, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].instruction.contains("Commission rate")) << messages.asked()[0].instruction.toStdString();
    // The rate put back here is the one expected in the settings read at the end of the test.
    window.edtCommissionRate->setValue(40.0);

    window.cbDestination->setCurrentIndex(2);
    QTest::mouseClick(window.btnPrint, Qt::LeftButton);
    // Still the one message about the rate: printing to the PDF file adds none.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(QFile::exists(pdfFolder() + "EmpCommission.pdf"));
    platform::report::Dataset* printed = report.FindHostDataset("repComData");
    ASSERT_TRUE(printed);
    // The printed rows are the three ticked entries. They sort by type, customer and ISO date as
    // one text, so Consulting comes before Travel here, while the grid shows Travel first.
    QStringList order;
    for (bool more = printed->First(); more; more = printed->Next())
        order << printed->Value(printed->FieldIndex("SortOrder")).toString();
    EXPECT_EQ(order, QStringList({"ConsultingFirst Customer2026-03-02", "ConsultingThird Customer2026-03-12",
                                  "TravelSecond Customer2026-03-10"}));
    EXPECT_EQ(report.Variable("EMPID"), "'E1'");

    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmRepComm.png"));

    // The path is given without a suffix to show that the export adds .xlsx itself.
    const QString bare = pdfFolder() + "commission";
    window.AskExportFile = [&] { return bare; };
    // Answers are set before the click that raises the question, because the click does not return
    // until the question is answered.
    messages.answer(maker::mrNo);
    QTest::mouseClick(window.btnExport, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(bare + ".xlsx"));
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].content, "Would you like to open the Excel file now ");

    messages.answer(maker::mrNo);
    QTest::mouseClick(window.btnFlag, Qt::LeftButton);
    EXPECT_EQ(counted(), 1) << "No keeps everything as it was";
    messages.answer(maker::mrYes);
    QTest::mouseClick(window.btnFlag, Qt::LeftButton);
    EXPECT_EQ(counted(), 4);
    EXPECT_EQ(messages.asked().last().content, "Commission flagging has been completed");
    EXPECT_EQ(window.grdComm->topLevelItemCount(), 0);
    EXPECT_TRUE(window.btnLoad->isEnabled());

    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    // One group holding the remaining consulting entry, plus the total row.
    ASSERT_EQ(window.grdComm->topLevelItemCount(), 2) << "only the unticked entry comes back";
    messages.answer(maker::mrNo);
    // Unflagged entries are loaded again, so Escape has to ask before it closes the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "No keeps the unfinished calculation open";
    EXPECT_TRUE(messages.asked().last().content.startsWith("Current commission calculations are not complete"));
    messages.answer(maker::mrYes);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(ReadCommissionSettings().commissionRate, 40);
    EXPECT_EQ(ReadCommissionSettings().destination, 2);
}
