#pragma once
// Out-of-hours rules: whether work falls outside an employee's working hours, and the calendar and
// work-week readers that the entry window, the dashboard and the reports share. Times are day fractions;
// weekday numbers are those of the ISO week (1 Monday .. 7 Sunday).
#include "platform/firebird/Field.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace desktop {

using platform::firebird::TDateTime;

// What CheckOutOfHours hands back beside its answer. The spans are day fractions: head is the part of
// the entry from its start to the end of the band that holds the start, tail the part from the start of
// the band that holds the end to the entry's end.
struct OutOfHoursSpans {
    TDateTime dayStart = 0;
    TDateTime dayEnd = 0;
    bool wholeDay = false; // the work date is not a working day of the employee's work week
    TDateTime head = 0;
    TDateTime tail = 0;
};

// True when an out-of-hours rule applies to an entry from start to end on the work date.
bool CheckOutOfHours(const QString& empId, const QString& account, const QDate& workDate, TDateTime start, TDateTime end,
                     OutOfHoursSpans& spans);
// True when one band of the work date's weekday holds both the start and the end.
bool IsWithinOutOfHoursBand(const QString& empId, const QDate& workDate, TDateTime start, TDateTime end);
// lower <= value <= upper.
bool TimeInRange(TDateTime value, TDateTime upper, TDateTime lower);

bool CustomerNoOvertime(const QString& account);
bool IsCallOutActivity(const QString& activityCode);
bool IsPublicHoliday(const QDate& date);
bool IsWeekend(const QDate& date);
// Monday-to-Friday days from the start while before the end moment, less the public holidays dated from
// the start's date to the end's date (weekend holidays included); may be 0 or negative.
int CountWorkingDays(const QDateTime& endMoment, const QDateTime& startMoment);
// Minutes from the weekday's start to its end time in the employee's work week; 0 for another number.
int GetWorkDayMinutes(const QString& empId, int weekday);
// The same span in hours.
double GetWorkDayHours(const QString& empId, int weekday);
// The hours of the employee's working week divided by the number of days; 0 when that cannot be done.
double GetDailyWorkHours(const QString& empId, int days);
QString GetWorkWeekDescription(int workWeekId);

} // namespace desktop
