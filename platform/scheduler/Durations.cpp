/*
 * Converts between minute counts and ISO 8601 duration texts. Parsing looks for the designator
 * letters and lets digitsBefore read the number to the left of each, so unknown letters add
 * nothing and malformed text still gives a sum.
 */
#include "platform/scheduler/Durations.h"

namespace platform::scheduler {

QString minutesToDuration(quint32 minutes)
{
    if (minutes == 0)
        return {};
    // 1500 minutes give 1 day, 1 hour and 0 minutes: P1DT1H0M.
    const quint32 days = minutes / 1440;
    const quint32 hours = (minutes % 1440) / 60;
    const quint32 rest = (minutes % 1440) % 60;
    if (days > 0)
        return QStringLiteral("P%1DT%2H%3M").arg(days).arg(hours).arg(rest);
    if (hours > 0)
        return QStringLiteral("PT%1H%2M").arg(hours).arg(rest);
    return QStringLiteral("PT%1M").arg(rest);
}

qint64 digitsBefore(const QString& text, int pos)
{
    qint64 value = 0;
    qint64 scale = 1;
    // Reads from right to left, so "90S" with pos 2 adds 0, then 9 * 10. The limit on scale stops
    // after 13 digits, before the sum could overflow.
    for (int i = pos - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9' || scale > 1000000000000LL)
            break;
        value += (c - u'0') * scale;
        scale *= 10;
    }
    return value;
}

qint64 durationToSeconds(const QString& duration)
{
    if (duration.isEmpty())
        return 0;
    // The T decides what M means: after it minutes, before it months, which are not counted.
    const int t = duration.indexOf(QLatin1Char('T'));
    const QString datePart = t < 0 ? duration.mid(1) : duration.mid(1, t - 1);
    const QString timePart = t < 0 ? QString() : duration.mid(t + 1);
    qint64 sum = 0;
    for (int i = 1; i < datePart.size(); ++i)
        if (datePart.at(i) == QLatin1Char('D'))
            sum += 86400 * digitsBefore(datePart, i);
    for (int i = 1; i < timePart.size(); ++i) {
        const QChar c = timePart.at(i);
        if (c == QLatin1Char('H'))
            sum += 3600 * digitsBefore(timePart, i);
        else if (c == QLatin1Char('M'))
            sum += 60 * digitsBefore(timePart, i);
        else if (c == QLatin1Char('S'))
            sum += digitsBefore(timePart, i);
    }
    return sum;
}

// Days, hours and minutes are whole minutes, so the minutes of the seconds' sum are the
// sum of the minutes with the seconds counted as whole minutes.
qint32 durationToMinutes(const QString& duration)
{
    return static_cast<qint32>(durationToSeconds(duration) / 60);
}

} // namespace platform::scheduler
