/*
 * Checks the employee dashboard, first its rules and then its window. The rules tests call
 * DashboardDayNote and CalculateDashboard with plain values and compare the finished texts,
 * colours and gauge percentages. The window test logs in as an employee of the report fixture,
 * loads March 2026 and reads calendar, figures and pie, then takes the billing view away and
 * switches to a second employee. The login is a global variable and the billing right a database
 * column, so the fixture sets both before the window is built and clears the login afterwards.
 */
#include "desktop/reports/Dashboard.h"
#include "desktop/reports/views/ufrmDashBoard.h"

#include "ReportsFixture.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/views/TypedEdit.h"
#include "platform/ui/MonthNotesCalendar.h"

#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QProgressBar>
#include <QPushButton>

using namespace desktop;

namespace {

// Rate and bill are given counting from 1 and stored counting from 0, so {3, 2, 1} adds 1 hour to
// hours[2][1]. Neither may be 0, as that would index before the array. Repeated pairs add up, and
// the total is kept in step with the cells.
DaySums Sums(std::initializer_list<std::tuple<int, int, double>> rows)
{
    DaySums s;
    for (const auto& [rate, bill, hours] : rows) {
        s.hours[rate - 1][bill - 1] += hours;
        s.total += hours;
    }
    return s;
}

} // namespace

TEST(DashboardRules, DayNotes)
{
    const struct {
        const char* name;
        DaySums sums;
        double planned;
        bool dayOff, view;
        double billed;
        std::optional<QString> text;
        bool excess;
    } cases[] = {
        {"a working day without hours is short by its planned hours", {}, 8, false, false, 0,
         QString("Hours entered: 0.00<br>Daily hours: 8.00<br>Short: -8.00<br><br><b>Breakdown</b><br>"), false},
        {"a weekend day without hours has no note", {}, 0, true, false, 0, std::nullopt, false},
        {"weekend work: planned 0, an excess", Sums({{1, 1, 2.5}}), 0, true, false, 0,
         QString("Hours entered: 2.50<br>Daily hours: 0.00<br>Excess: 2.50<br><br><b>Breakdown</b><br>Billable Activities: 2.50<br>"), true},
        {"categories in order, billing for those who may see it", Sums({{3, 2, 1}, {1, 3, 0.5}, {1, 1, 7}}), 8, false, true, 1234.5,
         QString("Hours entered: 8.50<br>Daily hours: 8.00<br>Excess: 0.50<br><br><b>Breakdown</b><br>Billable Activities: 7.00<br>"
                 "Do Not Bill Activities: 0.50<br>No Charge Admin: 1.00<br><br>Days billing: 1,234.50<br>"),
         true},
    };
    for (const auto& c : cases) {
        const std::optional<DayNote> note = DashboardDayNote(c.sums, c.planned, c.dayOff, c.view, c.billed);
        // This must stop the test on a mismatch, since the block below dereferences the expected
        // text whenever a note exists.
        ASSERT_EQ(note.has_value(), c.text.has_value()) << c.name;
        if (note) {
            EXPECT_EQ(note->text, *c.text) << c.name;
            EXPECT_EQ(note->excess, c.excess) << c.name;
        }
    }
}

TEST(DashboardRules, FiguresWithAndWithoutBillingAndEveryDivisionGuarded)
{
    // Traced: the rate is 1000/10 = 100, so the projection is 100 x 8 x 20 = 16,000, and 15,000
    // short over 5 days at that rate needs 30 hours a day. The commitment is worth 100 x 100 =
    // 10,000, and 9,000 short needs 18 hours a day. The gauges are 1000/10,000 = 10% and
    // 1000/16,000 = 6.25%, and 100 - 10 = 90 committed hours remain.
    DashboardInputs billing{.viewBilling = true, .billing = 1000, .hours = 10, .averageHours = 8, .workDays = 20,
                            .monthOver = false, .daysLeft = 5, .committed = 100};
    DashboardFigures f = CalculateDashboard(billing);
    EXPECT_EQ(f.projected, "16,000.00");
    EXPECT_EQ(f.variance.text, "-15,000.00");
    EXPECT_EQ(f.variance.color, QColor(Qt::red));
    EXPECT_EQ(f.hoursRequired, "30.00");
    EXPECT_EQ(f.averageRate, "100.00");
    EXPECT_EQ(f.projectedBillings, "10,000.00");
    EXPECT_EQ(f.committedVariance.text, "-9,000.00");
    EXPECT_EQ(f.hoursRequiredCommitted, "18.00");
    EXPECT_DOUBLE_EQ(f.gaugeCommitted, 10);
    EXPECT_DOUBLE_EQ(f.gaugeProjected, 6.25);
    EXPECT_EQ(f.minimumLeft.text, "90.00");
    EXPECT_EQ(f.minimumLeft.color, QColor(Qt::red));

    // With no hours there is no average rate, and everything derived from it has to come out as
    // zero instead of dividing by zero.
    billing.billing = 0;
    billing.hours = 0;
    f = CalculateDashboard(billing);
    EXPECT_EQ(f.projected, "0.00") << "no hours: no projection";
    EXPECT_EQ(f.averageRate, "0.00");
    EXPECT_EQ(f.projectedBillings, "0.00");
    EXPECT_EQ(f.hoursRequired, "0.00");
    EXPECT_DOUBLE_EQ(f.gaugeCommitted, 0);
    EXPECT_DOUBLE_EQ(f.gaugeProjected, 0);

    // Without the billing view the same figures are counted in hours, and the billing of 500 plays
    // no part: the projection is 8 x 20 = 160, the variance 10 - 160 = -150 and the gauge 10/160 =
    // 6.25%.
    DashboardInputs hours{.viewBilling = false, .billing = 500, .hours = 10, .averageHours = 8, .workDays = 20,
                          .monthOver = false, .daysLeft = 0, .committed = 0};
    f = CalculateDashboard(hours);
    EXPECT_EQ(f.projected, "160.00");
    EXPECT_EQ(f.variance.text, "-150.00");
    EXPECT_EQ(f.hoursRequired, "0") << "no working day left: nothing to divide by";
    EXPECT_EQ(f.projectedBillings, "0.00") << "without billing view the committed hours";
    EXPECT_EQ(f.committedVariance.text, "10.00");
    EXPECT_EQ(f.committedVariance.color, QColor(Qt::darkGreen));
    EXPECT_DOUBLE_EQ(f.gaugeCommitted, 0) << "no commitment";
    EXPECT_DOUBLE_EQ(f.gaugeProjected, 6.25);
    // An invalid QColor means that no colour was chosen, which differs from black.
    EXPECT_FALSE(f.minimumLeft.color.isValid());

    hours.monthOver = true;
    f = CalculateDashboard(hours);
    EXPECT_EQ(f.daysLeft, "0");
    EXPECT_EQ(f.hoursRequired, "0");
}

class DashboardTest : public RangeReportsTest {
protected:
    // The login name is matched through CRMID, so EVE becomes employee E1. The update is committed
    // here because the window reads the database outside this transaction.
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        LoginUserID = "EVE";
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(data->zynDB, tr, "UPDATE ZYNUSERS SET CRMID = 'EVE', VWBILLING = 1 WHERE EMPID = 'E1'").ExecQuery();
        tr.Commit();
    }
    // The global login outlives the fixture, so it is cleared to keep it from leaking into later
    // tests.
    void TearDown() override
    {
        LoginUserID.clear();
        RangeReportsTest::TearDown();
    }
};

TEST_F(DashboardTest, TheLoggedInEmployeesMonth)
{
    TfrmDashBoard window(*data);
    // Escape closes this stack object at the end, and Qt must not delete it then.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.lblEmployee->text(), "E1/Eve Employee");
    EXPECT_EQ(window.edtDate->typed().value.toDate(), QDate::currentDate());

    // The date is typed day first, and the field corrects it when it loses focus, so the Tab is
    // needed before the value is read.
    window.edtDate->setFocus();
    window.edtDate->selectAll();
    QTest::keyClicks(window.edtDate, "12/03/2026");
    QTest::keyClick(window.edtDate, Qt::Key_Tab);
    EXPECT_EQ(window.edtDate->typed().value.toDate(), QDate(2026, 3, 31)) << "leaving the date moves it to the month's end";
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    ASSERT_TRUE(messages.asked().isEmpty()) << messages.asked()[0].content.toStdString();

    const QString monday = window.calendar->note(QDate(2026, 3, 2)).text;
    EXPECT_TRUE(monday.contains("Billable Activities: 2.00<br>No Charge Admin: 2.00<br>")) << monday.toStdString();
    EXPECT_TRUE(monday.contains("Days billing: 200.00")) << monday.toStdString();
    EXPECT_FALSE(window.calendar->hasNote(QDate(2026, 3, 1))) << "a Sunday without hours";
    EXPECT_EQ(window.Figure("Total Billable Hours: ")->text(), "4.00");
    EXPECT_EQ(window.Figure("Total Billings: ")->text(), "200.00");
    // March 2026 starts on a Sunday, which leaves 22 weekdays.
    EXPECT_EQ(window.Figure("Work days for period: ")->text(), "22");
    EXPECT_EQ(window.Figure("Days left in period:")->text(), "0") << "a past month";
    EXPECT_TRUE(window.Figure("Total Billings: ")->isVisible());
    ASSERT_EQ(window.pie->count(), 2);
    EXPECT_EQ(window.pie->slices()[0]->label(), "Admin 2.00");
    EXPECT_EQ(window.pie->slices()[0]->brush().color(), QColor(0xA6, 0xCA, 0xF0));

    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmDashBoard.png"));

    // The change is committed before SetEmployee, after which the billing figures and the
    // projection gauge are expected to be hidden at once, while the calendar keeps the notes of
    // the previous employee until Load is clicked.
    platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
    platform::firebird::Query(data->zynDB, tr, "UPDATE ZYNUSERS SET VWBILLING = 0 WHERE EMPID = 'E1'").ExecQuery();
    tr.Commit();
    window.SetEmployee("E2");
    EXPECT_EQ(window.lblEmployee->text(), "E2/Sam Second");
    EXPECT_FALSE(window.Figure("Total Billings: ")->isVisible()) << "hours only without billing view";
    EXPECT_FALSE(window.gaugeProjected->isVisible());
    EXPECT_TRUE(window.Figure("Total Billable Hours: ")->isVisible());
    EXPECT_TRUE(window.calendar->hasNote(QDate(2026, 3, 2))) << "switching the employee does not load";
    QTest::mouseClick(window.btnLoad, Qt::LeftButton);
    EXPECT_EQ(window.Figure("Total Billable Hours: ")->text(), "2.00");
    EXPECT_FALSE(window.calendar->note(QDate(2026, 3, 2)).text.contains("Days billing"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
