/*
 * Builds the one-line description of a trigger. triggerText picks a sentence by type and fills it
 * with the start time and date from startOf and the lists that the other helpers make from bit
 * masks. The sentences are fixed English, while times, dates and weekday names follow the default
 * QLocale.
 */
#include "platform/scheduler/TriggerText.h"
#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace platform::scheduler {

namespace {

// The wall-clock moment of the start boundary; the day zero when it is empty.
QDateTime startOf(const TriggerDef& t)
{
    const QDate date = t.startBoundary.size() >= 10
        ? QDate::fromString(t.startBoundary.left(10), QStringLiteral("yyyy-MM-dd")) : QDate(1899, 12, 30);
    // Whatever follows the seconds is ignored, so a time with a zone suffix is shown as written,
    // not converted.
    const QTime time = t.startBoundary.size() >= 19
        ? QTime::fromString(t.startBoundary.mid(11, 8), QStringLiteral("HH:mm:ss")) : QTime(0, 0);
    return QDateTime(date, time);
}

QString monthDaysText(const TriggerDef& t)
{
    // The last day comes first, then the numbers in order: "Last, 1, 15".
    QStringList parts;
    if (t.runOnLastDayOfMonth)
        parts << QStringLiteral("Last");
    for (int day = 1; day <= 31; ++day)
        if (t.daysOfMonth & (1u << (day - 1)))
            parts << QString::number(day);
    return parts.join(QStringLiteral(", "));
}

QString weeksText(const TriggerDef& t)
{
    // Indexed by bit: a mask of 5 gives "First, Third", and bit 4 is the last week, as in
    // matchesDay.
    static const char* names[] = {"First", "Second", "Third", "Fourth", "Last"};
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        if (t.weeksOfMonth & (1 << i))
            parts << QLatin1String(names[i]);
    // The mask bit and the flag mean the same, so "Last" is added only once.
    if (!(t.weeksOfMonth & 16) && t.runOnLastWeekOfMonth)
        parts << QStringLiteral("Last");
    return parts.join(QStringLiteral(", "));
}

QString sessionText(int stateChange)
{
    switch (stateChange) {
    case 3: return QStringLiteral("At connect to user session");
    case 4: return QStringLiteral("At disconnect from user session");
    case 7: return QStringLiteral("At session lock");
    // Also taken for any value without a case of its own.
    default: return QStringLiteral("At session unlock");
    }
}

} // namespace

QString daysOfWeekText(int bits)
{
    QStringList names;
    // Bit 0 is Sunday, which QLocale numbers 7; the other bits equal its day numbers. A mask of 34
    // gives Monday and Friday.
    for (int bit = 0; bit < 7; ++bit)
        if (bits & (1 << bit))
            names << QLocale().dayName(bit == 0 ? 7 : bit, QLocale::LongFormat);
    return names.join(QStringLiteral(", "));
}

// Gives month numbers, not names: a mask of 5 is "1, 3".
QString monthsText(int bits)
{
    QStringList months;
    for (int bit = 0; bit < 12; ++bit)
        if (bits & (1 << bit))
            months << QString::number(bit + 1);
    return months.join(QStringLiteral(", "));
}

// Repetition, end boundary, random delay and the enabled flag do not appear in the text.
QString triggerText(const TriggerDef& t)
{
    const QDateTime start = startOf(t);
    const QString time = QLocale().toString(start.time(), QLocale::ShortFormat);
    const QString date = QLocale().toString(start.date(), QLocale::ShortFormat);
    switch (t.type) {
    case TriggerEvent:
        return QStringLiteral("At event");
    case TriggerTime:
        return QStringLiteral("At %1 on %2").arg(time, date);
    case TriggerDaily:
        // An interval of 0 reads like 1, matching how the schedule treats it.
        return t.daysInterval < 2 ? QStringLiteral("At %1 every day").arg(time)
                                  : QStringLiteral("At %1 every %2 days").arg(time).arg(t.daysInterval);
    case TriggerWeekly:
        return t.weeksInterval < 2
            ? QStringLiteral("At %1 every %2 of every week, starting %3").arg(time, daysOfWeekText(t.daysOfWeek), date)
            : QStringLiteral("At %1 every %2 of every %3 weeks, starting %4")
                  .arg(time, daysOfWeekText(t.daysOfWeek), QString::number(t.weeksInterval), date);
    case TriggerMonthly:
        // Passing all strings in one arg call replaces the markers in a single pass, so inserted
        // text is not searched for markers again.
        return QStringLiteral("At %1 on day %2 of month %3, starting %4")
            .arg(time, monthDaysText(t), monthsText(t.monthsOfYear), date);
    case TriggerMonthlyDow:
        return QStringLiteral("Runs at %1 on the %2 %3 of month %4, starting %5")
            .arg(time, weeksText(t), daysOfWeekText(t.daysOfWeek), monthsText(t.monthsOfYear), date);
    case TriggerIdle:
        return QStringLiteral("When computer is idle");
    case TriggerRegistration:
        return QStringLiteral("At task creation/modification");
    case TriggerBoot:
        return QStringLiteral("On system startup");
    case TriggerLogon:
        return QStringLiteral("At logon");
    case TriggerSessionStateChange:
        return sessionText(t.stateChange);
    default:
        // Shows the number, so an unlisted type can still be told apart.
        return QStringLiteral("Trigger %1").arg(t.type);
    }
}

} // namespace platform::scheduler
