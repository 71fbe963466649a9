/*
 * Checks how ReplaceDateMacros puts quoted ISO dates in place of period macros, counted from a
 * reference date the caller passes in. Because the date is passed in, the expected texts do not
 * depend on the day the tests run. Single macros, the edges of weeks and years and a whole select
 * text are covered in turn.
 */
#include "scheduledreports/DateMacros.h"

#include <gtest/gtest.h>

using namespace scheduledreports;

TEST(DateMacros, PeriodsOfAWednesday)
{
    // The week of this day runs from Monday the 11th to Sunday the 17th; 2024 is a leap year, so
    // last month ends on 29 February.
    const QDate wednesday(2024, 3, 13);
    const struct {
        const char* macro;
        const char* date;
    } cases[] = {
        {"?WeekStart", "'2024-03-11'"},      {"?WeekEnd", "'2024-03-17'"},
        {"?MonthStart", "'2024-03-01'"},     {"?MonthEnd", "'2024-03-31'"},
        {"?YearStart", "'2024-01-01'"},      {"?YearEnd", "'2024-12-31'"},
        {"?LastWeekStart", "'2024-03-04'"},  {"?LastWeekEnd", "'2024-03-10'"},
        {"?LastMonthStart", "'2024-02-01'"}, {"?LastMonthEnd", "'2024-02-29'"},
        {"?LastYearStart", "'2023-01-01'"},  {"?LastYearEnd", "'2023-12-31'"},
        {"?lastweekstart", "'2024-03-04'"},  {"?MONTHEND", "'2024-03-31'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceDateMacros(QString::fromLatin1(c.macro), wednesday), QString::fromLatin1(c.date)) << c.macro;
}

TEST(DateMacros, EdgesOfWeeksAndYears)
{
    // A Monday and a Sunday belong to the same week; January's last month is December before.
    EXPECT_EQ(ReplaceDateMacros("?WeekStart ?WeekEnd", QDate(2024, 3, 11)), "'2024-03-11' '2024-03-17'");
    EXPECT_EQ(ReplaceDateMacros("?WeekStart ?WeekEnd", QDate(2024, 3, 17)), "'2024-03-11' '2024-03-17'");
    EXPECT_EQ(ReplaceDateMacros("?LastMonthStart ?LastMonthEnd", QDate(2024, 1, 15)), "'2023-12-01' '2023-12-31'");
}

TEST(DateMacros, EveryOccurrenceInASelectText)
{
    // The text holds the start-of-last-week macro twice, the second time in lower case, and both
    // must become the same date.
    const QString sql = QStringLiteral("SELECT * FROM BILLING WHERE WORKDATE >= ?LastWeekStart AND "
                                       "WORKDATE <= ?LastWeekEnd OR WORKDATE = ?lastweekstart");
    EXPECT_EQ(ReplaceDateMacros(sql, QDate(2024, 3, 13)),
              "SELECT * FROM BILLING WHERE WORKDATE >= '2024-03-04' AND WORKDATE <= '2024-03-10' OR "
              "WORKDATE = '2024-03-04'");
    EXPECT_EQ(DateMacroText(DateMacro::MonthEnd), "?MonthEnd");
}
