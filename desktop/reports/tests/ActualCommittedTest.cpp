/*
 * Tests the actual against committed hours charts on three levels. The plain rules are checked
 * with fixed numbers, then the reading of charts from a filled database, then the window with its
 * tabs, input check and image export. Chart days are compared as one line of text, so a failure
 * shows the whole course of both lines. The database tests share the rows added in SetUp, and
 * their expected figures follow from those rows together with the entries of the base fixture.
 */
#include "desktop/reports/ActualCommitted.h"
#include "desktop/reports/views/ufrmVwActualCommit.h"

#include "ReportsFixture.h"

#include "desktop/core/Rating.h"
#include "desktop/core/views/TypedEdit.h"

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>

using namespace desktop;

namespace {

QString Points(const std::vector<ChartDay>& days)
{
    QStringList points;
    for (const ChartDay& d : days)
        points << QStringLiteral("%1:%2/%3").arg(d.label).arg(d.actual).arg(d.committed);
    return points.join(' ');
}

// Qt numbers the days from Monday 1 to Sunday 7, so 6 and 7 are the weekend.
bool Weekend(const QDate& d) { return d.dayOfWeek() >= 6; }

} // namespace

TEST(ActualCommittedRules, DailyShareRoundsToFourDecimalsAndNeedsWorkingDays)
{
    // 100 over 3 days is cut to 33.3333 and 160 over 22 to 7.2727. A day count of 0 or below has
    // to give 0 and not a division.
    const struct {
        double committed;
        int days;
        double share;
    } cases[] = {{210, 21, 10}, {100, 3, 33.3333}, {160, 22, 7.2727}, {100, 0, 0}, {100, -1, 0}, {0, 20, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DailyCommittedShare(c.committed, c.days), c.share) << c.committed << " over " << c.days;
}

TEST(ActualCommittedRules, BothLinesRiseDayByDay)
{
    // Monday 2 to Sunday 8 March 2026; Wednesday 4 a holiday.
    const auto dayOff = [](const QDate& d) { return Weekend(d) || d == QDate(2026, 3, 4); };
    // The working days are the 2nd, 3rd, 5th and 6th, so the committed line ends at 4 x 7.5 = 30.
    // The actual line is 8 from Monday and gains 3 on Saturday, which makes 11.
    const QMap<QDate, double> worked{{QDate(2026, 3, 2), 8}, {QDate(2026, 3, 7), 3}};
    EXPECT_EQ(Points(AccumulateMonth(QDate(2026, 3, 2), QDate(2026, 3, 8), 7.5, worked, dayOff)),
              "2/3:8/7.5 3/3:8/15 4/3:8/15 5/3:8/22.5 6/3:8/30 7/3:11/30 8/3:11/30")
        << "Saturday work raises the actual line only; the holiday keeps the committed line level";
    // Friday adds the share of 2 and Saturday adds nothing, so the committed line stays at 2.
    EXPECT_EQ(Points(AccumulateMonth(QDate(2026, 3, 6), QDate(2026, 3, 7), 2, {}, Weekend)), "6/3:0/2 7/3:0/2")
        << "no entries: a flat actual line at 0";
}

class ActualCommittedTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the rows below add to its data.
        RangeReportsTest::SetUp();
        // Counts as 3 + 0.5 = 3.5 hours; with the 2 hours already there by that Saturday, the
        // actual line reaches 5.5.
        addEntry("C1", {{"WORKDATE", QDate(2026, 3, 7)}, {"QTY", 3.0}, {"QTYWOFF", 0.5}});
        addEntry("C1", {{"WORKDATE", QDate(2026, 4, 1)}, {"QTY", 9.0}}); // another month
        insert("CALENDAR", {{"ID", 1}, {"CALDATE", QDate(2026, 3, 20)}, {"HOLIDAYINFO", "Holiday"}});
        // With 21 working days in the month, 210 hours give a share of 10 a day.
        insert("EMPBILLCOMMIT", {{"ID", 1}, {"USERID", GetUserKey("E1")}, {"YEARNO", 2026}, {"MONTHNO", 3}, {"COMMITBILLABLE", 210.0}});
        // Neither this user with a blank id nor the disabled one below may get a chart, which the
        // count of two charts confirms.
        insert("ZYNUSERS", {{"EMPID", " "}, {"FULLNAME", "No Id"}, {"ENABLED", 1}});
        insert("ZYNUSERS", {{"EMPID", "E9"}, {"FULLNAME", "Gone"}, {"ENABLED", 0}});
    }
};

TEST_F(ActualCommittedTest, OneChartPerEnabledEmployee)
{
    // March 2026 starts on a Sunday and has 22 weekdays; the holiday on Friday the 20th takes one
    // away.
    EXPECT_EQ(MonthWorkingDays(QDate(2026, 3, 1), QDate(2026, 3, 31)), 21) << "22 weekdays less the holiday";
    const std::vector<EmployeeChart> charts = ReadActualCommitted(data->zynDB, QDate(2026, 3, 15));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].title, "Eve Employee Actual -v- Committed");
    EXPECT_EQ(charts[0].tab, "Eve Employee (E1)");
    ASSERT_EQ(charts[0].days.size(), 31u);
    // Takes the day of the month from 1, while the vector counts from 0.
    const auto day = [&](int chart, int d) { return Points({charts[chart].days[d - 1]}); };
    EXPECT_EQ(day(0, 1), "1/3:0/0");
    EXPECT_EQ(day(0, 2), "2/3:2/10") << "the activity entries of the day; expenses, admin and undone entries do not count";
    // Five working days have passed by the 7th, so the committed value is 5 x 10 = 50.
    EXPECT_EQ(day(0, 7), "7/3:5.5/50") << "Saturday: worked hours with their write-off, committed level";
    // Fourteen working days lie before the 20th, which gives 140; counting the holiday would give
    // 150.
    EXPECT_EQ(day(0, 20), "20/3:5.5/140") << "the holiday keeps the committed line level";
    EXPECT_EQ(day(0, 31), "31/3:5.5/210") << "the committed line reaches the month's commitment";
    EXPECT_EQ(charts[1].tab, "Sam Second (E2)");
    EXPECT_EQ(day(1, 31), "31/3:2/0") << "no commitment row: a target of 0";
}

TEST_F(ActualCommittedTest, TheWindowShowsOneTabPerEmployeeAndExportsTheChart)
{
    TfrmVwActualCommit window(*data, &ui);
    // The window lives on the stack, so Qt must not delete it when Escape closes it at the end.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    // Simulated typing and keys need an active window, so the test stops here if it never becomes
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.edtMonth->typed().value.toDate(), MonthOf(QDate::currentDate()).second);

    // Selecting everything makes the typed text replace the preset month end. As 32 March is no
    // date, loading must ask once and add no tab.
    window.edtMonth->selectAll();
    QTest::keyClicks(window.edtMonth, "32/03/2026");
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].instruction.contains("\"Month ending\""));
    EXPECT_EQ(window.tabCharts->count(), 0);

    window.edtMonth->setValue(QDate(2026, 3, 31));
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    ASSERT_EQ(window.tabCharts->count(), 2) << "loading twice shows one set of tabs";
    EXPECT_EQ(window.tabCharts->tabText(0), "Eve Employee (E1)");
    auto* view = qobject_cast<QChartView*>(window.tabCharts->widget(0));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chart()->title(), "Eve Employee Actual -v- Committed");
    const auto series = view->chart()->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0]->name(), "Actual");
    EXPECT_EQ(series[1]->name(), "Committed");
    EXPECT_EQ(static_cast<QLineSeries*>(series[1])->pen().width(), 3);
    // Point 30 is the 31st, since the points count from 0; it must reach the full commitment of
    // 210.
    EXPECT_DOUBLE_EQ(static_cast<QLineSeries*>(series[1])->at(30).y(), 210);

    window.resize(1100, 650);
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmVwActualCommit.png"));

    const QString bare = pdfFolder() + "chart";
    // Answers for the file dialog with a name that has no extension. The export is expected to add
    // ".bmp" and to open the file under that full name.
    window.AskImageFile = [&] { return bare; };
    QTest::mouseClick(window.btnExport, Qt::LeftButton);
    EXPECT_FALSE(QImage(bare + ".bmp").isNull());
    EXPECT_EQ(ui.opened, QStringList({bare + ".bmp"}));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
