/*
 * Pins down how numbers, dates and prefixed display formats become text, and how decimals are
 * rounded. Most checks are tables of pattern, input and expected text, run in a loop whose failure
 * message shows the pattern. The rounding rule is tested twice, once through written patterns and
 * once on the number itself, so a change to it can show up in both places.
 */
#include "platform/report/Format.h"

#include <gtest/gtest.h>

using namespace platform::report;

TEST(FormatFloat, FollowsThePatternSections)
{
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Sections are positive, negative and zero, parted by semicolons, and the choice is made after
    // rounding: -0.004 at two decimals is zero, so it gives "-" and not "(0.00)". Rounding also
    // comes before grouping, as 999999.5 becomes 1,000,000. A quoted percent sign is plain text
    // and does not multiply the value by 100.
    const Case cases[] = {
        {"#,##0.00;(#,##0.00);-", 1234567.891, "1,234,567.89"},
        {"#,##0.00;(#,##0.00);-", -1234.5, "(1,234.50)"},
        {"#,##0.00;(#,##0.00);-", 0.0, "-"},
        {"#,##0.00;(#,##0.00);-", 0.004, "-"},        // rounds to zero: the zero section
        {"#,##0.00;(#,##0.00);-", -0.004, "-"},
        {"#,##0.00", -1234.5, "-1,234.50"},           // no negative section: a minus sign
        {"#,##0.00", -0.001, "0.00"},                 // no minus on a value that rounds to zero
        {"0.00", 2.675, "2.68"},                      // halves away from zero on the written digits
        {"0.00", 1.005, "1.01"},
        {"0.00", -2.675, "-2.68"},
        {"0", 2.5, "3"},
        {"#.##", 0.5, ".5"},
        {"0.0#", 3.1, "3.1"},
        {"0.0#", 3.14159, "3.14"},
        {"000", 7, "007"},
        {",0.00;(,0.00)", 1000, "1,000.00"},
        {"'R' #,##0.00", 1234.5, "R 1,234.50"},
        {"0.00 \"%\"", 15, "15.00 %"},
        {"#,##0", 999999.5, "1,000,000"},
        {"0.00", 1e15, "1000000000000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value).toStdString(), c.expected)
            << c.format << " of " << c.value;
}

TEST(FormatDateTime, WritesEveryPart)
{
    // Day, month, minute and second are all below ten, so padded and unpadded parts give different
    // texts.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"yyyymmddhhnnss", "20240305140709"},
        {"hh:mm", "14:07"}, // m after h is minutes
        {"ddd d mmm yyyy", "Tue 5 Mar 2024"},
        {"dddd, mmmm d", "Tuesday, March 5"},
        {"h:nn am/pm", "14:07 pm"},
        {"ss.zzz", "09.045"},
        {"'Week of' dd mmm", "Week of 05 Mar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), at).toStdString(), c.expected) << c.format;
}

TEST(DisplayFormat, AppliesByKindAndLeavesTextAlone)
{
    // 2.25 is exact in binary, so 2.3 shows a half going away from zero; rounding to even would
    // give 2.2.
    EXPECT_EQ(DisplayFormat::Parse(QStringLiteral("number:0.0")).Apply(2.25).toStdString(), "2.3");
    EXPECT_EQ(DisplayFormat::Parse(QStringLiteral("date:dd-mm-yyyy")).Apply(QDate(2024, 1, 31)).toStdString(), "31-01-2024");
    // A value that is not a number passes through unchanged, and an empty one gives empty text,
    // not 0.00.
    EXPECT_EQ(DisplayFormat::Parse(QStringLiteral("number:0.00")).Apply(QStringLiteral("n/a")).toStdString(), "n/a");
    EXPECT_EQ(DisplayFormat::Parse(QStringLiteral("number:0.00")).Apply(QVariant()).toStdString(), "");
    EXPECT_EQ(DisplayFormat::Parse(QString()).kind, DisplayFormat::Kind::None);
}

TEST(RoundDecimal, RoundsHalvesAwayFromZero)
{
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67.
    EXPECT_DOUBLE_EQ(RoundDecimal(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(RoundDecimal(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(RoundDecimal(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(RoundDecimal(1234.5, 0), 1235.0);
    EXPECT_DOUBLE_EQ(RoundDecimal(0.0049, 2), 0.0);
}
