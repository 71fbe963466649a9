/*
 * Checks the scheduler's helpers for durations, dates, masks and text comparison on fixed inputs,
 * with no scheduler or store involved. The duration functions are tested one by one and then as a
 * pair, since minutes turned into text must come back unchanged. Dates are day counts from 30
 * December 1899, with the time as the fraction.
 */
#include "components/taskscheduler/TaskErrors.h"
#include "components/taskscheduler/saUtils.h"
#include <QLocale>
#include <gtest/gtest.h>

using namespace components;

TEST(saUtils, MinutesToDuration)
{
    // Zero gives an empty text. Larger units appear only when reached, but the smaller ones after
    // them are written even when zero, so 60 is PT1H0M and 1440 is P1DT0H0M.
    const std::pair<quint32, const char*> cases[] = {
        {0, ""}, {45, "PT45M"}, {60, "PT1H0M"}, {90, "PT1H30M"}, {1440, "P1DT0H0M"}, {1500, "P1DT1H0M"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(MinutesToDuration(minutes), QString::fromLatin1(text)) << minutes;
}

TEST(saUtils, DurationToMinutes)
{
    // P1DT2H3M is 1440 + 120 + 3 = 1563. Seconds count in whole minutes, so PT90S is 1. Weeks,
    // years and months add nothing, and a letter with no digits counts as 0.
    const std::pair<const char*, qint32> cases[] = {{"PT1H30M", 90}, {"P1DT2H3M", 1563}, {"PT90S", 1}, {"PT0S", 0},
                                                    {"P1D", 1440},   {"P2W", 0},         {"", 0},      {"PT72H", 4320},
                                                    {"P1Y2M", 0},    {"PTM", 0}};
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(DurationToMinutes(QString::fromLatin1(text)), minutes) << text;
}

TEST(saUtils, DurationRoundTripsOverTheWholeRange)
{
    std::vector<quint32> samples{2147483647u};
    for (quint32 m = 0; m < 5000; ++m)
        samples.push_back(m);
    // Beyond 5000 the samples grow about threefold (5000, 15007, 45028). The 64-bit counter keeps
    // the last step from wrapping round, which would stop the loop from ending properly.
    for (quint64 m = 5000; m < 2147483647u; m = m * 3 + 7)
        samples.push_back(quint32(m));
    for (quint32 m : samples)
        ASSERT_EQ(DurationToMinutes(MinutesToDuration(m)), qint32(m)) << m;
}

TEST(saUtils, DigitsBefore)
{
    // The second argument is the position of the unit letter: D stands at index 3, and the digits
    // directly before it give 12.
    EXPECT_EQ(DigitsBefore(QStringLiteral("P12D"), 3), 12);
    EXPECT_EQ(DigitsBefore(QStringLiteral("PD"), 1), 0);
    EXPECT_EQ(DigitsBefore(QString::fromUtf8("\u0663" "5M"), 2), 5); // an Arabic-Indic digit is no digit
}

TEST(saUtils, TaskDateTimeToDateTime)
{
    const TDateTime expected = 42502 + 8.5 / 24; // 12 May 2016 08:30
    // A zone suffix or fraction of a second doesn't move the result: all four give the written
    // clock time, 08:30.
    for (const char* text : {"2016-05-12T08:30:00", "2016-05-12T08:30:00Z", "2016-05-12T08:30:00+02:00",
                              "2016-05-12T08:30:00.1234567"})
        EXPECT_DOUBLE_EQ(TaskDateTimeToDateTime(QString::fromLatin1(text)), expected) << text;
    EXPECT_DOUBLE_EQ(TaskDateTimeToDateTime(QString()), 0);
    EXPECT_DOUBLE_EQ(TaskDateTimeToDateTime(QStringLiteral("2016-05-12")), 42502);
    EXPECT_THROW(TaskDateTimeToDateTime(QStringLiteral("2016-13-12T08:30:00")), EConvertError);
    EXPECT_THROW(TaskDateTimeToDateTime(QStringLiteral("yesterday")), EConvertError);
}

TEST(saUtils, SystemTimeToDateTimeUnchecked)
{
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUnchecked(TSystemTime{}), -693959);
    // The third field is the day of the week and the fourth the day of the month, so this is 30
    // December 1899, day 0.
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUnchecked(TSystemTime{1899, 12, 0, 30, 0, 0, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUnchecked(TSystemTime{2000, 2, 2, 29, 12, 0, 0, 0}), 36585.5);
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUnchecked(TSystemTime{2023, 2, 0, 30, 0, 0, 0, 0}), 44987); // unchecked: 2 March
}

TEST(saUtils, DayAndMonthTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 65 is 1 + 64, the lowest and highest weekday bits; in the same way 2049 is 1 + 2048, months
    // 1 and 12.
    EXPECT_EQ(DaysOfWeekToText(65), QStringLiteral("Sunday, Saturday"));
    EXPECT_EQ(MonthsToText(2049), QStringLiteral("1, 12"));
}

TEST(saUtils, TextComparisons)
{
    EXPECT_EQ(TextCompareNoCase(QStringLiteral("alpha"), QStringLiteral("ALPHA")), 0);
    EXPECT_NE(TextCompareCase(QStringLiteral("alpha"), QStringLiteral("ALPHA")), 0);
    EXPECT_LT(TextCompareNoCase(QStringLiteral("Alpha"), QStringLiteral("beta")), 0);
    EXPECT_LT(TextCompareCase(QStringLiteral("Alpha"), QStringLiteral("beta")), 0);
    EXPECT_GT(TextCompareCase(QStringLiteral("beta"), QStringLiteral("Alpha")), 0);
}

TEST(saUtils, TDateTimeConversions)
{
    const QDateTime moment(QDate(2016, 5, 12), QTime(8, 30));
    EXPECT_DOUBLE_EQ(ToTDateTime(moment), 42502 + 8.5 / 24);
    EXPECT_EQ(FromTDateTime(42502 + 8.5 / 24), moment);
    EXPECT_EQ(FromTDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}
