/*
 * Works out when time-based triggers fire, from their definitions alone and without stored state.
 * parseBoundary splits a boundary text into date, time and zone; nextDay finds calendar days,
 * mostly by asking matchesDay; nextRunTime turns those days into moments and adds repetitions.
 * taskNextRunTime takes the earliest moment over a task's triggers, and taskRunTimes calls it
 * again and again to build a list.
 */
#include "platform/scheduler/TriggerSchedule.h"
#include "platform/scheduler/Durations.h"

namespace platform::scheduler {

namespace {

// How far ahead a search for the next matching day goes: covers a 29 February in the
// longest gap between leap years.
constexpr int SearchDays = 366 * 9;

// Date and time stay apart so that on() can put the same wall-clock time on any other day.
struct Boundary {
    QDate date;
    QTime time;
    QTimeZone zone;
    bool valid() const { return date.isValid() && time.isValid(); }
    QDateTime on(QDate day) const
    {
        const QDateTime moment(day, time, zone);
        if (moment.isValid())
            return moment;
        // A wall-clock time that a daylight-saving change skips: read it with the offset
        // that held before the change, which puts it just as far after the gap.
        const QDateTime asUtc(day, time, QTimeZone::utc());
        // With a gap from 02:00 to 03:00 and an offset of +1 hour before it, 02:30 becomes 01:30
        // UTC, which is 03:30 on the new clock.
        return asUtc.addSecs(-zone.offsetFromUtc(asUtc.addDays(-1))).toTimeZone(zone);
    }
};

// Expects "yyyy-MM-ddTHH:mm:ss" with an optional fraction and zone. Text under 10 characters gives
// an invalid boundary; a date without a full time means midnight.
Boundary parseBoundary(const QString& text, const QTimeZone& zone)
{
    if (text.size() < 10)
        return {};
    Boundary b;
    b.date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    b.time = text.size() >= 19 ? QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"))
                               : QTime(0, 0);
    b.zone = zone;
    QString suffix = text.mid(19);
    if (suffix.startsWith(QLatin1Char('.'))) {
        int i = 1;
        while (i < suffix.size() && suffix.at(i).isDigit())
            ++i;
        suffix = suffix.mid(i);
    }
    if (suffix == QLatin1String("Z")) {
        b.zone = QTimeZone::utc();
    } else if (suffix.size() == 6 && (suffix[0] == QLatin1Char('+') || suffix[0] == QLatin1Char('-'))) {
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds.
        const int seconds = suffix.mid(1, 2).toInt() * 3600 + suffix.mid(4, 2).toInt() * 60;
        b.zone = QTimeZone(suffix[0] == QLatin1Char('-') ? -seconds : seconds);
    }
    return b;
}

int daysInMonth(QDate day) { return day.daysInMonth(); }

// Day-of-week bit of a date: bit 0 Sunday .. bit 6 Saturday.
int dayBit(QDate day) { return 1 << (day.dayOfWeek() % 7); }

// Bit 0 is January, so March is 4.
int monthBit(QDate day) { return 1 << (day.month() - 1); }

// Weeks counted from a fixed Sunday, so that two dates share a week number when they lie
// in the same Sunday-to-Saturday week.
qint64 weekNumber(QDate day) { return (day.toJulianDay() + 1) / 7; }

// Expects day not to lie before start, which nextDay ensures. The qMax calls turn an interval of 0
// into 1 and so avoid a division by zero.
bool matchesDay(const TriggerDef& t, QDate start, QDate day)
{
    switch (t.type) {
    case TriggerTime:
        return day == start;
    case TriggerDaily:
        return (start.daysTo(day) % qMax(1, t.daysInterval)) == 0;
    case TriggerWeekly:
        // Weeks are compared, not days: with an interval of 2 and a start on a Wednesday, the
        // Sunday 4 days later is out and the one 11 days later is in.
        return (t.daysOfWeek & dayBit(day))
               && ((weekNumber(day) - weekNumber(start)) % qMax(1, t.weeksInterval)) == 0;
    case TriggerMonthly:
        return (t.monthsOfYear & monthBit(day))
               && ((t.daysOfMonth & (1u << (day.day() - 1)))
                   || (t.runOnLastDayOfMonth && day.day() == daysInMonth(day)));
    case TriggerMonthlyDow: {
        if (!(t.daysOfWeek & dayBit(day)) || !(t.monthsOfYear & monthBit(day)))
            return false;
        const int week = (day.day() - 1) / 7; // 0 first .. 4 fifth
        // In a month of 30 days the 24th is in the last week (31 > 30) and the 23rd is not. Days
        // 29 to 31 match only through this test, as bit 16 means last, not fifth.
        const bool last = day.day() + 7 > daysInMonth(day);
        return (week < 4 && (t.weeksOfMonth & (1 << week)))
               || (last && ((t.weeksOfMonth & 16) || t.runOnLastWeekOfMonth));
    }
    default:
        return false;
    }
}

// The first day at or after `from` (and not before the start day) on which the trigger fires.
std::optional<QDate> nextDay(const TriggerDef& t, QDate start, QDate from)
{
    QDate day = from < start ? start : from;
    if (t.type == TriggerTime)
        return day == start ? std::optional<QDate>(day) : std::nullopt;
    // Computed rather than searched, so an interval longer than SearchDays works too. Start on the
    // 1st, step 3, day the 6th: 5 % 3 = 2 behind, so 1 day is added and the 7th results.
    if (t.type == TriggerDaily) {
        const qint64 step = qMax(1, t.daysInterval);
        const qint64 behind = start.daysTo(day) % step;
        return behind == 0 ? day : day.addDays(step - behind);
    }
    // The limit ends the search for triggers that match no day, such as one with no months set.
    for (int i = 0; i < SearchDays; ++i, day = day.addDays(1))
        if (matchesDay(t, start, day))
            return day;
    return std::nullopt;
}

qint64 minutesMs(const QString& duration) { return qint64(durationToMinutes(duration)) * 60000; }

} // namespace

// Relies on the time-based types having adjacent values.
bool isTimeTrigger(int type) { return type >= TriggerTime && type <= TriggerMonthlyDow; }

QDateTime boundaryTime(const QString& text, const QTimeZone& zone)
{
    const Boundary b = parseBoundary(text, zone);
    return b.valid() ? b.on(b.date) : QDateTime();
}

std::optional<QDateTime> nextRunTime(const TriggerDef& t, const QDateTime& from, const QTimeZone& zone)
{
    if (!t.enabled || !isTimeTrigger(t.type))
        return std::nullopt;
    const Boundary start = parseBoundary(t.startBoundary, zone);
    if (!start.valid())
        return std::nullopt;
    const QDateTime end = boundaryTime(t.endBoundary, zone);
    const qint64 interval = minutesMs(t.repetitionInterval);
    const qint64 duration = minutesMs(t.repetitionDuration);

    // Runs of earlier days can still repeat into `from`; look back as far as a repetition lasts.
    QDate day = from.toTimeZone(start.zone).date().addDays(-1);
    // A duration of 0 means repeating without end, so the search must begin at the start day.
    if (interval > 0)
        day = duration > 0 ? from.addMSecs(-duration).toTimeZone(start.zone).date().addDays(-1)
                           : start.date;

    std::optional<QDateTime> best;
    for (auto base = nextDay(t, start.date, day); base; base = nextDay(t, start.date, base->addDays(1))) {
        const QDateTime run = start.on(*base);
        // Days come in ascending order, so no later one can beat the best repetition found.
        if (best && run >= *best)
            break;
        if (run >= from) {
            best = run;
            break;
        }
        if (interval > 0) {
            const qint64 behind = run.msecsTo(from);
            // Rounds up to the first repeat not before `from`: run 08:00, interval 15 minutes,
            // `from` 08:20 gives 2 steps, 08:30. The duration is exclusive, so with 60 minutes
            // 08:45 is the last repeat.
            const qint64 steps = (behind + interval - 1) / interval;
            if (duration == 0 || steps * interval < duration) {
                const QDateTime repeat = run.addMSecs(steps * interval);
                if (!best || repeat < *best)
                    best = repeat;
            }
        }
    }
    // The end is exclusive as well.
    if (best && end.isValid() && *best >= end)
        return std::nullopt;
    return best;
}

QList<QDateTime> taskRunTimes(const TaskDefinition& task, const QDateTime& from, const QDateTime& to,
                              int maxCount, const QTimeZone& zone)
{
    QList<QDateTime> runs;
    QDateTime cursor = from;
    while (runs.size() < maxCount) {
        auto next = taskNextRunTime(task, cursor, zone);
        if (!next || *next > to)
            break;
        runs.append(*next);
        // The search includes its starting moment, so without this millisecond the same run would
        // return each time.
        cursor = next->addMSecs(1);
    }
    return runs;
}

std::optional<QDateTime> taskNextRunTime(const TaskDefinition& task, const QDateTime& from,
                                         const QTimeZone& zone)
{
    if (!task.settings.enabled)
        return std::nullopt;
    std::optional<QDateTime> best;
    for (const auto& trigger : task.triggers) {
        auto next = nextRunTime(*trigger, from, zone);
        if (next && (!best || *next < *best))
            best = next;
    }
    return best;
}

} // namespace platform::scheduler
