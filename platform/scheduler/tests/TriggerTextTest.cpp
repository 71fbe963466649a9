/*
 * Checks the wording shown for triggers with a table of cases, and the day and month lists
 * separately. Each case pairs a trigger with a text in which %1 stands for the time and %2 for the
 * date. Each test first sets the default locale, because the texts under test are formatted with
 * it and would otherwise vary with the machine.
 */
#include "platform/scheduler/TriggerText.h"
#include <QLocale>
#include <gtest/gtest.h>

using namespace platform::scheduler;

namespace {

// The label serves only to name the failing case in the test output.
struct TextCase {
    const char* label;
    TriggerDef trigger;
    const char* expected;
};

TriggerDef make(int type, std::function<void(TriggerDef&)> fill = {})
{
    TriggerDef t;
    t.type = type;
    t.startBoundary = QStringLiteral("2016-05-12T08:30:00");
    // Calling an empty std::function throws, so cases that need just a type and the common start
    // leave it out.
    if (fill)
        fill(t);
    return t;
}

} // namespace

TEST(TriggerText, EveryTriggerTypeHasItsText)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString time = QLocale().toString(QTime(8, 30), QLocale::ShortFormat);
    const QString date = QLocale().toString(QDate(2016, 5, 12), QLocale::ShortFormat);
    const std::vector<TextCase> cases = {
        {"event", make(TriggerEvent), "At event"},
        {"once", make(TriggerTime), "At %1 on %2"},
        {"daily", make(TriggerDaily), "At %1 every day"},
        {"every 3 days", make(TriggerDaily, [](TriggerDef& t) { t.daysInterval = 3; }), "At %1 every 3 days"},
        {"weekly", make(TriggerWeekly, [](TriggerDef& t) { t.daysOfWeek = 65; }),
         "At %1 every Sunday, Saturday of every week, starting %2"},
        {"every 2 weeks", make(TriggerWeekly, [](TriggerDef& t) { t.daysOfWeek = 2; t.weeksInterval = 2; }),
         "At %1 every Monday of every 2 weeks, starting %2"},
        {"monthly", make(TriggerMonthly, [](TriggerDef& t) {
             // 1 | (1 << 14) selects days 1 and 15, and 2049 is 1 + 2048, bits 0 and 11, so months
             // 1 and 12. The last day is listed ahead of the numbered ones.
             t.daysOfMonth = 1 | (1 << 14); t.runOnLastDayOfMonth = true; t.monthsOfYear = 2049; }),
         "At %1 on day Last, 1, 15 of month 1, 12, starting %2"},
        {"monthly by weekday", make(TriggerMonthlyDow, [](TriggerDef& t) {
             // 1 | 4 selects the first and third weeks, and day bit 4 is Tuesday, counting from
             // Sunday as 1.
             t.weeksOfMonth = 1 | 4; t.runOnLastWeekOfMonth = true; t.daysOfWeek = 4; t.monthsOfYear = 1; }),
         "Runs at %1 on the First, Third, Last Tuesday of month 1, starting %2"},
        {"last weekday once", make(TriggerMonthlyDow, [](TriggerDef& t) {
             // Bit 16 and the flag both mean the last week, and "Last" must still appear once.
             t.weeksOfMonth = 16; t.runOnLastWeekOfMonth = true; t.daysOfWeek = 4; t.monthsOfYear = 1; }),
         "Runs at %1 on the Last Tuesday of month 1, starting %2"},
        {"idle", make(TriggerIdle), "When computer is idle"},
        {"registration", make(TriggerRegistration), "At task creation/modification"},
        {"boot", make(TriggerBoot), "On system startup"},
        {"logon", make(TriggerLogon), "At logon"},
        {"connect", make(TriggerSessionStateChange, [](TriggerDef& t) { t.stateChange = 3; }), "At connect to user session"},
        {"disconnect", make(TriggerSessionStateChange, [](TriggerDef& t) { t.stateChange = 4; }), "At disconnect from user session"},
        {"lock", make(TriggerSessionStateChange, [](TriggerDef& t) { t.stateChange = 7; }), "At session lock"},
        {"unlock", make(TriggerSessionStateChange, [](TriggerDef& t) { t.stateChange = 8; }), "At session unlock"},
        {"other", make(12), "Trigger 12"},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromLatin1(c.expected);
        // Texts with %2 contain %1 as well, so they are tested for first. Texts with neither are
        // left alone, because arg() without a place marker prints a warning.
        if (expected.contains(QLatin1String("%2")))
            expected = expected.arg(time, date);
        else if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(time);
        EXPECT_EQ(triggerText(c.trigger), expected) << c.label;
    }
    // The expected texts take their time from the same locale as the code under test, so this pins
    // the actual format once.
    EXPECT_EQ(time, QStringLiteral("08:30"));
}

TEST(TriggerText, AnEmptyStartBoundaryShowsDayZero)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TriggerDef t;
    t.type = TriggerTime;
    // A trigger without a start is not an error here; it is shown as midnight on 30 December 1899.
    EXPECT_EQ(triggerText(t), QStringLiteral("At 00:00 on 30/12/1899"));
}

TEST(TriggerText, DayAndMonthSets)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // 65 is 1 + 64, bits 0 and 6, which are the first and last days of a week that begins on
    // Sunday.
    EXPECT_EQ(daysOfWeekText(65), QStringLiteral("Sunday, Saturday"));
    EXPECT_EQ(daysOfWeekText(0), QString());
    EXPECT_EQ(monthsText(2049), QStringLiteral("1, 12"));
    // With no bits set the result is empty, with no separator left over.
    EXPECT_EQ(monthsText(0), QString());
}
