/*
 * Converts between task date texts, the platform's date record, QDateTime and the TDateTime day
 * count, and compares texts by locale. The day-count conversions measure from the same day zero,
 * so their results can be mixed. Duration and bit-mask texts are passed straight on to the
 * platform's scheduler helpers.
 */
#include "components/taskscheduler/saUtils.h"
#include "components/taskscheduler/TaskErrors.h"
#include "platform/scheduler/Durations.h"
#include "platform/scheduler/TriggerText.h"
#include <QCollator>
#include <cmath>

namespace components {

namespace {

// Day 0 of the count; 1900-01-01 is therefore day 2.
const QDate DayZero(1899, 12, 30);

// Both collators are built at their first use and kept until the program ends.
const QCollator& collator(Qt::CaseSensitivity sensitivity)
{
    static const QCollator noCase = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    static const QCollator withCase = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return sensitivity == Qt::CaseInsensitive ? noCase : withCase;
}

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

QString MinutesToDuration(quint32 minutes) { return platform::scheduler::minutesToDuration(minutes); }

qint32 DurationToMinutes(const QString& duration) { return platform::scheduler::durationToMinutes(duration); }

qint64 DigitsBefore(const QString& text, int pos) { return platform::scheduler::digitsBefore(text, pos); }

TDateTime TaskDateTimeToDateTime(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The pieces are taken by position, so the characters between them are not checked.
    // "2024-03-07T06:15:00" is put together as "07.03.2024" before parsing.
    const QDate date = QDate::fromString(text.mid(8, 2) + QLatin1Char('.') + text.mid(5, 2) + QLatin1Char('.')
                                             + text.mid(0, 4),
                                         QStringLiteral("dd.MM.yyyy"));
    const QString timeText = text.mid(11, 8);
    QTime time(0, 0);
    // A text that ends after the date keeps midnight; a time without seconds, such as "06:15", is
    // caught by the second format.
    if (!timeText.isEmpty()) {
        time = QTime::fromString(timeText, QStringLiteral("H:m:s"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:m"));
    }
    if (!date.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return ToTDateTime(QDateTime(date, time));
}

TDateTime SystemTimeToDateTimeUnchecked(const TSystemTime& st)
{
    static const int lengths[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                       {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    const int year = st.wYear;
    const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
    int day = st.wDay;
    // Adds the lengths of the months before this one. Nothing is range-checked, so a day past the
    // month's end runs on into the next month.
    for (int month = 1; month < st.wMonth && month <= 12; ++month)
        day += lengths[leap][month - 1];
    const qint64 y = year - 1;
    // Whole days since 0001-01-01 with the leap days counted, moved to day zero. For 1900-01-01:
    // 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
    const qint64 days = y * 365 + y / 4 - y / 100 + y / 400 + day - 693594;
    const double fraction = (st.wHour * 3600000.0 + st.wMinute * 60000.0 + st.wSecond * 1000.0 + st.wMilliseconds)
                            / 86400000.0;
    return double(days) + fraction;
}

QString DaysOfWeekToText(int bits) { return platform::scheduler::daysOfWeekText(bits); }

QString MonthsToText(int bits) { return platform::scheduler::monthsText(bits); }

bool IsVistaOrLater() { return true; }

int TextCompareNoCase(const QString& a, const QString& b) { return sign(collator(Qt::CaseInsensitive).compare(a, b)); }

int TextCompareCase(const QString& a, const QString& b) { return sign(collator(Qt::CaseSensitive).compare(a, b)); }

TDateTime ToTDateTime(const QDateTime& value)
{
    // An invalid value gives 0, the same result an empty task text has.
    if (!value.isValid())
        return 0;
    return double(DayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FromTDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::abs(value - whole);
    // Rounding to the nearest millisecond absorbs the error of the binary fraction. Should it
    // round up to a full day, addMSecs() carries into the next date.
    const int msecs = int(std::llround(fraction * 86400000.0));
    return QDateTime(DayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
}

TSystemTime ToSystemTime(const QDateTime& value)
{
    TSystemTime st;
    const QDate d = value.date();
    const QTime t = value.time();
    st.wYear = quint16(d.year());
    st.wMonth = quint16(d.month());
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the others.
    st.wDayOfWeek = quint16(d.dayOfWeek() % 7);
    st.wDay = quint16(d.day());
    st.wHour = quint16(t.hour());
    st.wMinute = quint16(t.minute());
    st.wSecond = quint16(t.second());
    st.wMilliseconds = quint16(t.msec());
    return st;
}

} // namespace components
