/*
 * Checks how a time entry is split against an employee's out-of-hours bands, and the calendar,
 * flag and work week lookups around that. The fixture fills one work week with bands, and the
 * tests compare results with tables of cases. Times of day are fractions of a day throughout, so
 * 12:00 is 0.5.
 */
#include "desktop/core/OutOfHours.h"

#include "RatingFixture.h"

using namespace desktop;

namespace {

// E1 has work week 1 and NOWEEK has none; C1 is an ordinary customer and NOOT is flagged for no
// overtime. Wednesday's evening band is stored before its morning one, so its case also covers
// rows out of time order.
class OutOfHours : public RatingFixture {
protected:
    void SetUp() override
    {
        RatingFixture::SetUp();
        addWorkWeek(1);
        addEmployee("E1", {{"WORKWEEK", 1}});
        addEmployee("NOWEEK");
        addCustomer("C1");
        addCustomer("NOOT", {{"NOOTHRS", 1}});
        band(1, QTime(0, 0), QTime(8, 0));   // Monday
        band(1, QTime(17, 0), QTime(23, 59));
        band(2, QTime(12, 0), QTime(13, 0)); // Tuesday
        band(3, QTime(19, 0), QTime(23, 59)); // Wednesday
        band(3, QTime(0, 0), QTime(7, 0));
        band(6, QTime(0, 0), QTime(23, 59)); // Saturday (a day off anyway)
    }
    // Days run from 1 for Monday, so 6 is Saturday. Each band belongs to work week 1.
    void band(int day, QTime from, QTime to)
    {
        insert("WORKOUTHOURS", {{"ID", data.zynDB.GenId("GEN_OUTHOURS")}, {"WORKWEEK", 1}, {"DAYNO", day},
                                {"HRSSTART", from}, {"HRSEND", to}});
    }
};

const QDate kMonday(2026, 3, 2), kTuesday(2026, 3, 3), kWednesday(2026, 3, 4), kSaturday(2026, 3, 7);

// Turns a length in hours into a fraction of a day: 1.5 gives 0.0625.
double hours(double h) { return h / 24.0; }

} // namespace

TEST_F(OutOfHours, CheckOutOfHoursSplits)
{
    // head runs from the entry's start to the end of the band holding it: 7:00 to 8:00 is 1 hour.
    // tail runs from the start of the band holding the entry's end: 17:00 to 18:30 is 1.5 hours.
    // When one band holds both ends the two overlap: 18:00 to 20:00 gives a head of 5:59 and a
    // tail of 3:00, more than the entry itself, so they must not be added. A band lying inside the
    // entry touches neither end and does not count.
    struct Case {
        const char* name;
        QDate date;
        double start, end;
        const char* account;
        bool applies, wholeDay;
        double head, tail;
        bool within;
    } cases[] = {
        {"band holds the start", kMonday, dayFraction(7), dayFraction(9), "C1", true, false, hours(1), 0, false},
        {"band holds the end", kMonday, dayFraction(16), dayFraction(18, 30), "C1", true, false, 0, hours(1.5), false},
        {"band holds both", kMonday, dayFraction(18), dayFraction(20), "C1", true, false, dayFraction(23, 59) - dayFraction(18),
         hours(3), true},
        {"two bands", kWednesday, dayFraction(6), dayFraction(22), "C1", true, false, hours(1), hours(3), false},
        {"band inside the entry", kTuesday, dayFraction(9), dayFraction(17), "C1", false, false, 0, 0, false},
        {"working hours", kMonday, dayFraction(9), dayFraction(15), "C1", false, false, 0, 0, false},
        {"ends where a band starts", kMonday, dayFraction(16), dayFraction(17), "C1", true, false, 0, 0, false},
        {"day off", kSaturday, dayFraction(9), dayFraction(12), "C1", true, true, 0, 0, true},
        {"day off at the year's end", QDate(2027, 1, 2), dayFraction(9), dayFraction(12), "C1", true, true, 0, 0, true},
        {"working day at the year's end", QDate(2026, 12, 31), dayFraction(9), dayFraction(12), "C1", false, false, 0, 0, false},
        {"customer without overtime", kSaturday, dayFraction(9), dayFraction(12), "NOOT", false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        OutOfHoursSpans spans;
        EXPECT_EQ(CheckOutOfHours("E1", c.account, c.date, c.start, c.end, spans), c.applies) << c.name;
        EXPECT_EQ(spans.wholeDay, c.wholeDay) << c.name;
        // A tolerance of 1e-9 day is under a tenth of a millisecond.
        EXPECT_NEAR(spans.head, c.head, 1e-9) << c.name;
        EXPECT_NEAR(spans.tail, c.tail, 1e-9) << c.name;
        if (std::string(c.account) == "C1") {
            EXPECT_NEAR(spans.dayStart, dayFraction(8), 1e-9) << c.name;
            EXPECT_NEAR(spans.dayEnd, dayFraction(16), 1e-9) << c.name;
        }
        // This check takes no customer, so it is true on Saturday for NOOT although overtime does
        // not apply.
        EXPECT_EQ(IsWithinOutOfHoursBand("E1", c.date, c.start, c.end), c.within) << c.name;
    }
    OutOfHoursSpans spans;
    EXPECT_FALSE(CheckOutOfHours("NOWEEK", "C1", kSaturday, dayFraction(9), dayFraction(12), spans));
    EXPECT_FALSE(IsWithinOutOfHoursBand("NOWEEK", kMonday, dayFraction(18), dayFraction(20)));
}

TEST_F(OutOfHours, TimeInRangeIncludesBothEnds)
{
    // The order is time, end, start: the later bound comes before the earlier one.
    EXPECT_TRUE(TimeInRange(dayFraction(8), dayFraction(9), dayFraction(8)));
    EXPECT_TRUE(TimeInRange(dayFraction(9), dayFraction(9), dayFraction(8)));
    EXPECT_TRUE(TimeInRange(17.0 / 24.0, dayFraction(17), dayFraction(8))); // the same time reached another way
    EXPECT_FALSE(TimeInRange(dayFraction(9, 1), dayFraction(9), dayFraction(8)));
}

TEST_F(OutOfHours, CalendarAndCodeFlags)
{
    insert("CALENDAR", {{"ID", 1}, {"CALDATE", QDate(2026, 3, 21)}}); // a Saturday
    insert("CALENDAR", {{"ID", 2}, {"CALDATE", QDate(2026, 4, 3)}});
    insert("ACTIVITY", {{"ACTIVITYCODE", "CALL"}, {"CALLOUT", 1}});
    insert("ACTIVITY", {{"ACTIVITYCODE", "NORM"}});

    // Calendar dates are subtracted whatever weekday they fall on. April has 22 weekdays less
    // Friday the 3rd, giving 21; the weekend of 21 March has 0 less 1, giving -1. New Year's Day
    // 2027 has no calendar row and counts as worked. A span of no length gives 0.
    struct Case {
        QDateTime start, end;
        int days;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 999)), 21}, // 22 less a Saturday holiday
        {QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 30), QTime(23, 59, 59, 999)), 21},
        {QDateTime(QDate(2026, 3, 21), QTime(0, 0)), QDateTime(QDate(2026, 3, 22), QTime(23, 59, 59, 999)), -1},
        {QDateTime(QDate(2026, 12, 28), QTime(0, 0)), QDateTime(QDate(2027, 1, 3), QTime(23, 59, 59, 999)), 5},
        {QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 0},
    };
    // The end is passed before the start.
    for (const Case& c : cases)
        EXPECT_EQ(CountWorkingDays(c.end, c.start), c.days) << c.start.toString().toStdString();

    EXPECT_TRUE(IsPublicHoliday(QDate(2026, 3, 21)));
    EXPECT_FALSE(IsPublicHoliday(QDate(2026, 3, 20)));
    EXPECT_TRUE(IsWeekend(QDate(2026, 3, 21)));
    EXPECT_FALSE(IsWeekend(QDate(2026, 4, 3))); // a holiday on a Friday is no weekend
    EXPECT_FALSE(IsWeekend(QDate(2027, 1, 1)));
    EXPECT_TRUE(IsWeekend(QDate(2027, 1, 3)));
    EXPECT_TRUE(IsCallOutActivity("CALL"));
    EXPECT_FALSE(IsCallOutActivity("NORM"));
    // A code without a row answers false, as an unflagged one does.
    EXPECT_FALSE(IsCallOutActivity("NONE"));
    EXPECT_TRUE(CustomerNoOvertime("NOOT"));
    EXPECT_FALSE(CustomerNoOvertime("C1"));
    EXPECT_FALSE(CustomerNoOvertime("NONE"));
}

TEST_F(OutOfHours, WorkWeekFigures)
{
    // 8:00 to 16:00 is 480 minutes. Days outside 1 to 7, and an employee without a work week, give
    // 0.
    EXPECT_EQ(GetWorkDayMinutes("E1", 1), 480);
    EXPECT_EQ(GetWorkDayMinutes("E1", 7), 480);
    EXPECT_EQ(GetWorkDayMinutes("E1", 0), 0);
    EXPECT_EQ(GetWorkDayMinutes("E1", 8), 0);
    EXPECT_EQ(GetWorkDayMinutes("NOWEEK", 1), 0);
    EXPECT_DOUBLE_EQ(GetDailyWorkHours("E1", 5), 8.0);
    EXPECT_DOUBLE_EQ(GetDailyWorkHours("E1", 0), 0.0);
    EXPECT_DOUBLE_EQ(GetDailyWorkHours("NOWEEK", 5), 0.0);
    EXPECT_EQ(GetWorkWeekDescription(1), "Week 1");
    // An unknown week gives empty text.
    EXPECT_EQ(GetWorkWeekDescription(2), "");
}
