/*
 * Checks the calendar of hours booked per employee and day, first the rules that build its lines
 * and printed cells, then the window that loads, shows and prints a month. The rule tests pass in
 * their own hours and day-off function and need no window. The window tests run on the fixture's
 * March 2026 entries plus a Saturday entry and a holiday, and compare the notes, messages and
 * prepared report page.
 */
#include "desktop/reports/EmployeeCalendar.h"
#include "desktop/reports/views/ufrmEmployeeCalendar.h"

#include "ReportsFixture.h"

#include "desktop/core/views/TypedEdit.h"
#include "maker/RegionalSettings.h"
#include "platform/ui/MonthNotesCalendar.h"

#include <QLabel>
#include <QPushButton>

using namespace desktop;

namespace {

// Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday.
bool Weekend(const QDate& d) { return d.dayOfWeek() >= 6; }

QStringList Texts(const std::vector<CalendarLine>& lines)
{
    QStringList texts;
    for (const CalendarLine& l : lines)
        texts << l.text;
    return texts;
}

} // namespace

TEST(EmployeeCalendarRules, WorkingDaysListEveryEmployeeDaysOffOnlyThoseWhoWorked)
{
    // Friday 6 to Sunday 8 March 2026.
    const BookedHours hours{{"E1", {{QDate(2026, 3, 6), 8.0}}}, {"E2", {{QDate(2026, 3, 7), 2.5}}}};
    const auto lines = CalendarLines(QDate(2026, 3, 6), QDate(2026, 3, 8), {"E1", "E2"}, hours, Weekend);
    // Friday is a working day, so E2 is listed with 0.00 although the hours hold nothing for that
    // day. On Saturday E1 is left out instead of being shown with zero.
    EXPECT_EQ(Texts(lines.value(QDate(2026, 3, 6))), QStringList({"E1  8.00  ", "E2  0.00  "}));
    EXPECT_EQ(Texts(lines.value(QDate(2026, 3, 7))), QStringList({"E2  2.50  "}));
    // The day must be absent from the map, not present with an empty list; value() would give an
    // empty list in both cases.
    EXPECT_FALSE(lines.contains(QDate(2026, 3, 8))) << "a day off with nobody's hours has no note";
}

TEST(EmployeeCalendarRules, PrintedCellsShowTheDayAndNoHoursInRed)
{
    const struct {
        QDate day;
        std::vector<CalendarLine> lines;
        QString cell;
    } cases[] = {
        {QDate(2026, 3, 6), {{"E1  10.00  ", 10}, {"E2  0.00  ", 0}},
         "<b>6</b><br><br>     E1  10.00  <br><FONT Color=\"#FF0000\">E2  0.00  </FONT><br>"},
        {QDate(2026, 3, 8), {}, "<b>8</b><br><br>"},
        {QDate(2026, 3, 9), {{"O<B  1.00  ", 1}}, "<b>9</b><br><br>     O&lt;B  1.00  <br>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalendarCellText(c.day, c.lines), c.cell);
}

class EmployeeCalendarTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        // The base class prepares the data first; the two rows below are added before the window
        // is created. 7 March gives a day off with hours, 20 March a Friday turned into a day off
        // without them.
        RangeReportsTest::SetUp();
        addEntry("C1", {{"WORKDATE", QDate(2026, 3, 7)}, {"QTY", 3.0}}); // a Saturday
        insert("CALENDAR", {{"ID", 1}, {"CALDATE", QDate(2026, 3, 20)}, {"HOLIDAYINFO", "Holiday"}});
        window = std::make_unique<TfrmEmployeeCalendar>(*data, report, &ui);
        // The pointer below owns the window. If closing it with Esc also deleted it, the later
        // visibility check would touch a dead object and the pointer would delete it a second
        // time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<TfrmEmployeeCalendar> window;
};

TEST_F(EmployeeCalendarTest, LoadsTheWholeMonthOfTheStartDate)
{
    // Two days in the middle of March; loading widens them to the 1st and the 31st and writes both
    // dates back to the edits.
    window->edtDateStart->setValue(QDate(2026, 3, 15));
    window->edtDateEnd->setValue(QDate(2026, 3, 16));
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    ASSERT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(window->edtDateStart->typed().value.toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(window->edtDateEnd->typed().value.toDate(), QDate(2026, 3, 31));
    EXPECT_EQ(window->calendar->monthTitle(), "March 2026");
    EXPECT_EQ(window->calendar->note(QDate(2026, 3, 2)).text, "E1  4.00  <br>E2  2.00  ")
        << "activities and admin; expenses and undone entries do not count";
    // A Tuesday without bookings still lists both employees.
    EXPECT_EQ(window->calendar->note(QDate(2026, 3, 3)).text, "E1  0.00  <br>E2  0.00  ");
    EXPECT_EQ(window->calendar->note(QDate(2026, 3, 7)).text, "E1  3.00  ")
        << "a Saturday lists those who worked";
    EXPECT_FALSE(window->calendar->hasNote(QDate(2026, 3, 8)));
    // As an ordinary Friday this day would carry two 0.00 lines, so the missing note shows that
    // the CALENDAR row is taken into account.
    EXPECT_FALSE(window->calendar->hasNote(QDate(2026, 3, 20))) << "a public holiday without hours";

    QTest::mouseDClick(window->calendar->noteLabel(QDate(2026, 3, 7)), Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "Time entered for " + maker::DateToText(QDate(2026, 3, 7)));
    EXPECT_EQ(messages.asked()[0].content, "E1  3.00  ");

    window->resize(1100, 760);
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window->grab().save(QDir::currentPath() + "/screenshots/frmEmployeeCalendar.png"));

    QTest::mouseClick(window->btnPrint, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);
    // The month arrives in the report as a quoted string, hence the inner quotes.
    EXPECT_EQ(report.Variable("Month"), "'March 2026'");
    const QString page = report.PreparedPages().PageTexts(0).join('\n');
    EXPECT_TRUE(page.contains("Monday")) << page.toStdString();
    EXPECT_TRUE(page.contains("E1  3.00")) << page.toStdString();
}

TEST_F(EmployeeCalendarTest, AMonthWithoutEntriesSaysSoAndPrintsNothing)
{
    window->edtDateStart->setValue(QDate(2025, 1, 10));
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "No transactions exist between dates entered");
    QTest::mouseClick(window->btnPrint, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 0) << "an empty calendar prints nothing";

    window->edtDateStart->selectAll();
    // There is no month 13, so the text cannot become a date and loading stops with the request
    // for a range.
    QTest::keyClicks(window->edtDateStart, "31/13/2026");
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    // The count goes from 1 to 2, which also shows that printing the empty calendar raised no
    // message of its own.
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked()[1].instruction.contains("Select date range to report on"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
