/*
 * Checks how date parameters of a stored SQL statement are replaced by macros that are worked out
 * later, on the day a scheduled report runs. ParamDateRows picks the date parameters and offers a
 * choice for each, ApplyParamDateChoices writes the chosen macros into the text, and
 * ReplaceDateMacros turns those into quoted dates. The last test runs the final two steps one
 * after the other.
 */
#include "desktop/reports/ParamDate.h"
#include "scheduledreports/DateMacros.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {
// Holds the start date twice, the second time in small letters, and two employee parameters that
// must stay untouched.
const QString kSql = QStringLiteral("SELECT * FROM BILLING A WHERE A.WORKDATE >= :DateStart AND A.WORKDATE <= :DateEnd "
                                    "AND A.EMPID BETWEEN :EmpStart AND :EmpEnd OR A.BILLDATE = :datestart");
}

TEST(ParamDate, ListsDateParametersByTypeOrName)
{
    // WHEN_DONE counts through its type alone and InvoiceDate through its name alone, although its
    // value is no date. EmpStart meets neither condition and is left out.
    const std::vector<StatementParam> params{
        {QStringLiteral("DATESTART"), QDate(2024, 3, 1), true},
        {QStringLiteral("EmpStart"), QStringLiteral("ANNA"), false},
        {QStringLiteral("InvoiceDate"), QStringLiteral("x"), false},
        {QStringLiteral("WHEN_DONE"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)), true},
    };
    const auto rows = ParamDateRows(params);
    ASSERT_EQ(rows.size(), 3u);
    // Names come back with one capital followed by small letters, whatever their case in the
    // statement.
    EXPECT_EQ(rows[0].name, "Datestart");
    EXPECT_EQ(rows[0].currentValue, "2024-03-01");
    EXPECT_EQ(rows[1].name, "Invoicedate");
    EXPECT_EQ(rows[2].name, "When_done");
    // Choice 1 leaves the parameter as it is, so an untouched row changes nothing.
    for (const auto& row : rows)
        EXPECT_EQ(row.choice, 1);
    EXPECT_TRUE(HasDateParameters(params));
    EXPECT_FALSE(HasDateParameters({{QStringLiteral("EmpStart"), QString(), false}}));
}

TEST(ParamDate, ChoicesReplaceEveryOccurrence)
{
    // Even choices here are the start and odd ones the end of a period: 2 and 3 the week, 4 and 5
    // the month, 6 and 7 the year. The macro takes the place of the colon as well as the name.
    const struct {
        int first, second;
        const char* expected;
    } cases[] = {
        {4, 5, "SELECT * FROM BILLING A WHERE A.WORKDATE >= ?MonthStart AND A.WORKDATE <= ?MonthEnd AND A.EMPID "
               "BETWEEN :EmpStart AND :EmpEnd OR A.BILLDATE = ?MonthStart"},
        {1, 1, nullptr}, // the text as it was
        {2, 3, "SELECT * FROM BILLING A WHERE A.WORKDATE >= ?WeekStart AND A.WORKDATE <= ?WeekEnd AND A.EMPID "
               "BETWEEN :EmpStart AND :EmpEnd OR A.BILLDATE = ?WeekStart"},
        {6, 7, "SELECT * FROM BILLING A WHERE A.WORKDATE >= ?YearStart AND A.WORKDATE <= ?YearEnd AND A.EMPID "
               "BETWEEN :EmpStart AND :EmpEnd OR A.BILLDATE = ?YearStart"},
    };
    for (const auto& c : cases) {
        // The rows say "Datestart" while the statement has both "DateStart" and "datestart", so
        // matching must ignore case.
        std::vector<ParamDateRow> rows{{QStringLiteral("Datestart"), QString(), c.first},
                                       {QStringLiteral("Dateend"), QString(), c.second}};
        EXPECT_EQ(ApplyParamDateChoices(kSql, rows), c.expected ? QString::fromLatin1(c.expected) : kSql);
    }
}

TEST(ParamDate, OnlyWholeNamesAreReplaced)
{
    // "Date" is also the beginning of DATEEND; a plain text replacement would damage the longer
    // name.
    const std::vector<ParamDateRow> rows{{QStringLiteral("Date"), QString(), 2}};
    EXPECT_EQ(ApplyParamDateChoices(QStringLiteral("WHERE D = :DATE AND E <= :DATEEND"), rows),
              "WHERE D = ?WeekStart AND E <= :DATEEND");
}

TEST(ParamDate, MacrosResolveOnTheDayOfTheRun)
{
    const std::vector<ParamDateRow> rows{{QStringLiteral("Datestart"), QString(), 2},
                                         {QStringLiteral("Dateend"), QString(), 3}};
    const QString stored = ApplyParamDateChoices(QStringLiteral("W >= :DATESTART AND W <= :DATEEND"), rows);
    // 13 March 2024 is a Wednesday, so the week runs from Monday the 11th to Sunday the 17th.
    EXPECT_EQ(scheduledreports::ReplaceDateMacros(stored, QDate(2024, 3, 13)), "W >= '2024-03-11' AND W <= '2024-03-17'");
}
