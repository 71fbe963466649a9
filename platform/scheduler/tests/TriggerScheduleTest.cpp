/*
 * Checks the run times computed from triggers against dates worked out by hand. The helpers build
 * a trigger and, for a series of runs, wrap it in a task and ask taskRunTimes; single times come
 * from nextRunTime, which gives no value when nothing follows. The zone is passed to each
 * calculation, so results do not depend on the machine, and London is used because its clock
 * changes matter to several tests.
 */
#include "platform/scheduler/TriggerSchedule.h"
#include <gtest/gtest.h>

using namespace platform::scheduler;

namespace {

const QTimeZone London("Europe/London");

// Meant for texts with an offset or Z. One without either would be read in the machine's zone
// before being converted.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toTimeZone(London);
}

QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), London);
}

TriggerDef trigger(int type, const char* start)
{
    TriggerDef t;
    t.type = type;
    t.startBoundary = QString::fromLatin1(start);
    return t;
}

// The end in 2100 is far enough away that the count normally ends the list. It can be shorter when
// the trigger itself runs out.
QList<QDateTime> runs(const TriggerDef& t, const QDateTime& from, int count)
{
    TaskDefinition task;
    task.triggers.push_back(std::make_shared<TriggerDef>(t));
    return taskRunTimes(task, from, local(2100, 1, 1, 0, 0), count, London);
}

} // namespace

TEST(TriggerSchedule, OnceRunsAtItsStartOnly)
{
    const TriggerDef t = trigger(TriggerTime, "2024-03-05T09:15:00");
    EXPECT_EQ(nextRunTime(t, local(2024, 3, 1, 0, 0), London), local(2024, 3, 5, 9, 15));
    // The starting moment is included: asked at 09:15 the 09:15 run is returned, and a minute
    // later there is none.
    EXPECT_EQ(nextRunTime(t, local(2024, 3, 5, 9, 15), London), local(2024, 3, 5, 9, 15));
    EXPECT_FALSE(nextRunTime(t, local(2024, 3, 5, 9, 16), London));
}

TEST(TriggerSchedule, DailyKeepsItsIntervalAcrossMonthAndYearEnds)
{
    TriggerDef t = trigger(TriggerDaily, "2023-12-30T08:00:00");
    t.daysInterval = 2;
    EXPECT_EQ(runs(t, local(2023, 12, 1, 0, 0), 3),
              (QList<QDateTime>{local(2023, 12, 30, 8, 0), local(2024, 1, 1, 8, 0), local(2024, 1, 3, 8, 0)}));
    t.daysInterval = 0; // read as every day
    // At 08:01 the run of 28 February has just passed, so the next is on the leap day.
    EXPECT_EQ(nextRunTime(t, local(2024, 2, 28, 8, 1), London), local(2024, 2, 29, 8, 0));
}

TEST(TriggerSchedule, DailyStaysAtItsWallClockTimeAcrossDaylightSaving)
{
    const TriggerDef t = trigger(TriggerDaily, "2024-03-29T08:00:00");
    // The runs fall on 29, 30 and 31 March and 1 April, so the clock change lies between the
    // second and the third.
    const auto list = runs(t, local(2024, 3, 29, 0, 0), 4);
    ASSERT_EQ(list.size(), 4);
    for (const QDateTime& run : list)
        EXPECT_EQ(run.toTimeZone(London).time(), QTime(8, 0)) << run.toString(Qt::ISODate).toStdString();
    // 31 March 2024 has 23 hours in London.
    EXPECT_EQ(list[1].secsTo(list[2]), 23 * 3600);
    EXPECT_EQ(list[2].secsTo(list[3]), 24 * 3600);
}

TEST(TriggerSchedule, TimeInTheSpringGapRunsAfterTheGapAndAutumnTimeRunsOnce)
{
    // On 31 March 2024 London goes from 01:00 straight to 02:00, so 01:30 does not exist that day.
    // The run is moved and not dropped.
    const TriggerDef spring = trigger(TriggerDaily, "2024-03-30T01:30:00");
    const auto gap = nextRunTime(spring, local(2024, 3, 31, 0, 0), London);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->toUTC(), at("2024-03-31T01:30:00Z").toUTC()); // 02:30 BST, one hour late
    // On 27 October 2024 the time 01:30 occurs twice. The second entry must already be the next
    // day, which rules out a run at each of them.
    const TriggerDef autumn = trigger(TriggerDaily, "2024-10-26T01:30:00");
    const auto list = runs(autumn, local(2024, 10, 27, 0, 0), 2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toTimeZone(London).date(), QDate(2024, 10, 27)); // once on the day of the change
    EXPECT_EQ(list[1].toTimeZone(London).date(), QDate(2024, 10, 28));
}

TEST(TriggerSchedule, WeeklyRunsOnTheChosenDaysOfEveryNthWeek)
{
    TriggerDef t = trigger(TriggerWeekly, "2024-01-03T10:00:00"); // a Wednesday
    // Weeks are counted from the one holding the start. Monday 1 January lies before the start, so
    // Friday the 5th comes first; the week of the 8th is skipped, the 15th and 19th follow, and
    // then the 29th.
    t.weeksInterval = 2;
    t.daysOfWeek = 2 | 32; // Monday, Friday
    EXPECT_EQ(runs(t, local(2024, 1, 1, 0, 0), 4),
              (QList<QDateTime>{local(2024, 1, 5, 10, 0), local(2024, 1, 15, 10, 0), local(2024, 1, 19, 10, 0),
                                local(2024, 1, 29, 10, 0)}));
}

TEST(TriggerSchedule, MonthlyByDateSkipsMonthsWithoutTheDayAndKnowsLeapYears)
{
    TriggerDef t = trigger(TriggerMonthly, "2023-01-01T06:00:00");
    t.monthsOfYear = 0xFFF;
    t.daysOfMonth = 1u << 30; // the 31st
    // February and April have no 31st and are passed over, not moved to their last day.
    EXPECT_EQ(runs(t, local(2023, 1, 1, 0, 0), 3),
              (QList<QDateTime>{local(2023, 1, 31, 6, 0), local(2023, 3, 31, 6, 0), local(2023, 5, 31, 6, 0)}));
    t.daysOfMonth = 1u << 28; // the 29th of February only
    t.monthsOfYear = 2;
    EXPECT_EQ(runs(t, local(2023, 1, 1, 0, 0), 2),
              (QList<QDateTime>{local(2024, 2, 29, 6, 0), local(2028, 2, 29, 6, 0)}));
    // The bit for the 29th has to be cleared, or March, which is added below, would also run on
    // the 29th.
    t.daysOfMonth = 0;
    t.runOnLastDayOfMonth = true;
    t.monthsOfYear = 2 | 4;
    EXPECT_EQ(runs(t, local(2024, 1, 1, 0, 0), 3),
              (QList<QDateTime>{local(2024, 2, 29, 6, 0), local(2024, 3, 31, 6, 0), local(2025, 2, 28, 6, 0)}));
}

TEST(TriggerSchedule, MonthlyByWeekdayFindsTheNthAndTheLastWeekday)
{
    TriggerDef t = trigger(TriggerMonthlyDow, "2024-01-01T07:00:00");
    t.monthsOfYear = 0xFFF;
    t.daysOfWeek = 2; // Monday
    // Bit 4 means the last week and not the fifth: in January the last Monday is the fifth, the
    // 29th, but in February it is the fourth, the 26th.
    t.weeksOfMonth = 1 | 16; // first and last
    EXPECT_EQ(runs(t, local(2024, 1, 1, 0, 0), 4),
              (QList<QDateTime>{local(2024, 1, 1, 7, 0), local(2024, 1, 29, 7, 0), local(2024, 2, 5, 7, 0),
                                local(2024, 2, 26, 7, 0)}));
    t.weeksOfMonth = 0;
    // The flag alone must have the same effect as bit 4, here giving 30 December.
    t.runOnLastWeekOfMonth = true;
    t.monthsOfYear = 1 << 11; // December
    EXPECT_EQ(nextRunTime(t, local(2024, 1, 1, 0, 0), London), local(2024, 12, 30, 7, 0));
}

TEST(TriggerSchedule, BoundariesRepetitionAndEventTypes)
{
    TriggerDef t = trigger(TriggerDaily, "2024-05-01T09:00:00");
    t.endBoundary = QStringLiteral("2024-05-03T00:00:00");
    // The end boundary falls at midnight before the 3 May run, which leaves 1 and 2 May although
    // ten were asked for.
    EXPECT_EQ(runs(t, local(2024, 4, 1, 0, 0), 10).size(), 2);

    TriggerDef repeat = trigger(TriggerDaily, "2024-05-01T09:00:00");
    repeat.repetitionInterval = QStringLiteral("PT30M");
    repeat.repetitionDuration = QStringLiteral("PT1H");
    // Half-hourly for one hour gives 09:00 and 09:30; 10:00, where the duration ends, is not a
    // run. From 09:10 the list therefore goes to 09:30 and then to the next day.
    EXPECT_EQ(runs(repeat, local(2024, 5, 1, 9, 10), 3),
              (QList<QDateTime>{local(2024, 5, 1, 9, 30), local(2024, 5, 2, 9, 0), local(2024, 5, 2, 9, 30)}));

    TriggerDef utc = trigger(TriggerTime, "2024-07-01T12:00:00Z");
    // A start with Z is an instant in UTC, so noon becomes 13:00 in British summer time.
    EXPECT_EQ(nextRunTime(utc, local(2024, 1, 1, 0, 0), London), local(2024, 7, 1, 13, 0));

    TriggerDef off = trigger(TriggerDaily, "2024-05-01T09:00:00");
    off.enabled = false;
    EXPECT_FALSE(nextRunTime(off, local(2024, 5, 1, 0, 0), London));
    // These types wait for an event, so they have no run time even with a start boundary set.
    for (int type : {TriggerIdle, TriggerBoot, TriggerLogon, TriggerSessionStateChange})
        EXPECT_FALSE(nextRunTime(trigger(type, "2024-05-01T09:00:00"), local(2024, 1, 1, 0, 0), London));
}

TEST(TriggerSchedule, TaskMergesTriggersAndADisabledTaskHasNoRuns)
{
    TaskDefinition task;
    task.triggers.push_back(std::make_shared<TriggerDef>(trigger(TriggerTime, "2024-05-01T09:00:00")));
    task.triggers.push_back(std::make_shared<TriggerDef>(trigger(TriggerDaily, "2024-04-30T09:00:00")));
    // Both triggers are due at 09:00 on 1 May, and the merged list shows that time once, in order
    // of time and not of triggers.
    EXPECT_EQ(taskRunTimes(task, local(2024, 4, 30, 0, 0), local(2024, 5, 2, 0, 0), 10, London),
              (QList<QDateTime>{local(2024, 4, 30, 9, 0), local(2024, 5, 1, 9, 0)}));
    task.settings.enabled = false;
    EXPECT_FALSE(taskNextRunTime(task, local(2024, 4, 30, 0, 0), London));
}
