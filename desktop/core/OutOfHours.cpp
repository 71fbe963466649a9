#include "desktop/core/OutOfHours.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace desktop {

using platform::firebird::ReadTable;

namespace {

constexpr double kMsPerDay = 86400000.0;

// Times are compared in whole milliseconds, the precision they are stored with.
qint64 toMs(TDateTime time) { return std::llround(time * kMsPerDay); }

// One weekday of the employee's work week.
struct WorkDay {
    bool working = false;
    TDateTime start = 0;
    TDateTime end = 0;
    int workWeekId = 0;
};

std::optional<WorkDay> employeeWorkDay(const QString& empId, int weekday)
{
    static const WeekdayQueries workDays(QStringLiteral("SELECT FIRST 1 W.ID, W.%1 AS WORKING, W.%1START AS DAYSTART, W.%1END AS DAYEND"
                                                        " FROM ZYNUSERS U JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                                        " WHERE U.EMPID = :EMPID ORDER BY U.ID"),
                                         {QStringLiteral("EMPID")}, RatingQuery::FirstRow);
    const ReadTable q = RatingLookup(workDays.day(weekday), {empId});
    if (q.empty())
        return std::nullopt;
    WorkDay d;
    d.workWeekId = q.field(0, QStringLiteral("ID")).AsInteger();
    d.working = q.field(0, QStringLiteral("WORKING")).AsBoolean();
    d.start = q.field(0, QStringLiteral("DAYSTART")).AsTDateTime();
    d.end = q.field(0, QStringLiteral("DAYEND")).AsTDateTime();
    return d;
}

struct Band {
    TDateTime start;
    TDateTime end;
};

// The look-up of a work week's day's bands in the given order (made once by each caller).
RatingQuery bandsQuery(const QString& order)
{
    return RatingQuery(QStringLiteral("SELECT HRSSTART, HRSEND FROM WORKOUTHOURS WHERE WORKWEEK = :WORKWEEK AND DAYNO = :DAYNO ORDER BY %1")
                           .arg(order),
                       {QStringLiteral("WORKWEEK"), QStringLiteral("DAYNO")});
}

// The day's bands, in the order the look-up gives them.
std::vector<Band> outOfHoursBands(const RatingQuery& ordered, int workWeekId, int weekday)
{
    const ReadTable q = RatingLookup(ordered, {workWeekId, weekday});
    std::vector<Band> bands;
    for (int row = 0; row < q.size(); ++row)
        bands.push_back({q.field(row, QStringLiteral("HRSSTART")).AsTDateTime(), q.field(row, QStringLiteral("HRSEND")).AsTDateTime()});
    return bands;
}

} // namespace

bool TimeInRange(TDateTime value, TDateTime upper, TDateTime lower)
{
    return toMs(lower) <= toMs(value) && toMs(value) <= toMs(upper);
}

bool CheckOutOfHours(const QString& empId, const QString& account, const QDate& workDate, TDateTime start, TDateTime end,
                     OutOfHoursSpans& spans)
{
    spans.wholeDay = false;
    if (CustomerNoOvertime(account))
        return false;
    const int weekday = workDate.dayOfWeek();
    const auto day = employeeWorkDay(empId, weekday);
    if (!day)
        return false;
    spans.dayStart = day->start;
    spans.dayEnd = day->end;
    if (!day->working) {
        spans.wholeDay = true;
        return true;
    }
    bool result = false;
    spans.head = 0;
    spans.tail = 0;
    // Bands in the order they were entered: a later band that holds the start or the end wins.
    static const RatingQuery asEntered = bandsQuery(QStringLiteral("ID"));
    for (const Band& band : outOfHoursBands(asEntered, day->workWeekId, weekday)) {
        if (TimeInRange(start, band.end, band.start)) {
            result = true;
            spans.head = band.end - start;
        }
        if (TimeInRange(end, band.end, band.start)) {
            result = true;
            spans.tail = end - band.start;
        }
    }
    return result;
}

bool IsWithinOutOfHoursBand(const QString& empId, const QDate& workDate, TDateTime start, TDateTime end)
{
    const int weekday = workDate.dayOfWeek();
    const auto day = employeeWorkDay(empId, weekday);
    if (!day)
        return false;
    static const RatingQuery byTime = bandsQuery(QStringLiteral("HRSSTART, HRSEND, ID"));
    for (const Band& band : outOfHoursBands(byTime, day->workWeekId, weekday))
        if (TimeInRange(start, band.end, band.start) && TimeInRange(end, band.end, band.start))
            return true;
    return false;
}

bool CustomerNoOvertime(const QString& account) { return CustomerFacts(account).field(0, QStringLiteral("NOOTHRS")).AsBoolean(); }

bool IsCallOutActivity(const QString& activityCode)
{
    return ActivityFacts(activityCode).field(0, QStringLiteral("CALLOUT")).AsBoolean();
}

bool IsPublicHoliday(const QDate& date)
{
    // The calendar is read with the rate tables, a month at a time: once per month while a rating
    // scope lives.
    static const RatingQuery monthDays(QStringLiteral("SELECT CALDATE FROM CALENDAR WHERE CALDATE BETWEEN :FIRSTDAY AND :LASTDAY"),
                                       {QStringLiteral("FIRSTDAY"), QStringLiteral("LASTDAY")});
    if (!date.isValid())
        return false;
    const QDate first(date.year(), date.month(), 1);
    const ReadTable days = RatingLookup(monthDays, {first, first.addMonths(1).addDays(-1)});
    for (int row = 0; row < days.size(); ++row)
        if (days.field(row, 0).AsDate() == date)
            return true;
    return false;
}

bool IsWeekend(const QDate& date) { return date.dayOfWeek() >= 6; }

int CountWorkingDays(const QDateTime& endMoment, const QDateTime& startMoment)
{
    int count = 0;
    for (QDateTime d = startMoment; d < endMoment; d = d.addDays(1))
        if (!IsWeekend(d.date()))
            ++count;
    const int holidays = CoreReads()
                             .Value(QStringLiteral("SELECT COUNT(*) FROM CALENDAR WHERE CALDATE BETWEEN :FIRSTDAY AND :LASTDAY"),
                                    {{QStringLiteral("FIRSTDAY"), startMoment.date()}, {QStringLiteral("LASTDAY"), endMoment.date()}})
                             .AsInteger();
    return count - holidays;
}

int GetWorkDayMinutes(const QString& empId, int weekday)
{
    if (weekday < 1 || weekday > 7)
        return 0;
    const auto day = employeeWorkDay(empId, weekday);
    if (!day)
        return 0;
    return static_cast<int>(std::llabs(toMs(day->end) - toMs(day->start)) / 60000);
}

double GetWorkDayHours(const QString& empId, int weekday) { return GetWorkDayMinutes(empId, weekday) / 60.0; }

double GetDailyWorkHours(const QString& empId, int days)
{
    if (days == 0)
        return 0;
    return CoreReads()
               .Value(QStringLiteral("SELECT FIRST 1 W.WORKHOURS FROM ZYNUSERS U JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                     " WHERE U.EMPID = :EMPID ORDER BY U.ID"),
                      {{QStringLiteral("EMPID"), empId}})
               .AsDouble() /
           days;
}

QString GetWorkWeekDescription(int workWeekId)
{
    return CoreReads().Value(QStringLiteral("SELECT DESCRIPTION FROM WORKWEEK WHERE ID = :ID"), {{QStringLiteral("ID"), workWeekId}}).AsString();
}

} // namespace desktop
