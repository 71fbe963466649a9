#pragma once
#include <QDateTime>
#include <QString>

namespace components {

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

// The platform's date-and-time record.
struct TSystemTime {
    quint16 wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    quint16 wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

QString MinutesToDuration(quint32 minutes);
qint32 DurationToMinutes(const QString& duration);
qint64 DigitsBefore(const QString& text, int pos);

// "yyyy-mm-ddThh:mm:ss" (anything after the 19th character is not read) as a date-time;
// 0 for an empty text. Raises EConvertError when it does not convert.
TDateTime TaskDateTimeToDateTime(const QString& text);

// The record as a date-time without any validation.
TDateTime SystemTimeToDateTimeUnchecked(const TSystemTime& st);

QString DaysOfWeekToText(int bits);
QString MonthsToText(int bits);

// The newer scheduler interface is what this platform offers.
bool IsVistaOrLater();

// Orderings by the user's locale, with letter case ignored and with it counted.
int TextCompareNoCase(const QString& a, const QString& b);
int TextCompareCase(const QString& a, const QString& b);

// Between date-times of the application and TDateTime values (wall-clock time).
TDateTime ToTDateTime(const QDateTime& value);
QDateTime FromTDateTime(TDateTime value);
TSystemTime ToSystemTime(const QDateTime& value);

} // namespace components
