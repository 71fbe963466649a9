#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"

#include "platform/firebird/Query.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace desktop {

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
    const QString day = QStringLiteral("DAY0%1").arg(weekday);
    const auto q = OpenCoreQuery(QStringLiteral("SELECT FIRST 1 W.ID, W.%1 AS WORKING, W.%1START AS DAYSTART, W.%1END AS DAYEND"
                                                " FROM ZYNUSERS U JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                                " WHERE U.EMPID = :EMPID ORDER BY U.ID")
                                     .arg(day),
                                 {{QStringLiteral("EMPID"), empId}});
    if (q->Eof())
        return std::nullopt;
    WorkDay d;
    d.workWeekId = q->FieldByName(QStringLiteral("ID")).AsInteger();
    d.working = q->FieldByName(QStringLiteral("WORKING")).AsBoolean();
    d.start = q->FieldByName(QStringLiteral("DAYSTART")).AsTDateTime();
    d.end = q->FieldByName(QStringLiteral("DAYEND")).AsTDateTime();
    return d;
}

struct Band {
    TDateTime start;
    TDateTime end;
};

std::vector<Band> outOfHoursBands(int workWeekId, int weekday, const QString& order)
{
    const auto q = OpenCoreQuery(QStringLiteral("SELECT HRSSTART, HRSEND FROM WORKOUTHOURS WHERE WORKWEEK = :WORKWEEK"
                                                " AND DAYNO = :DAYNO ORDER BY %1")
                                     .arg(order),
                                 {{QStringLiteral("WORKWEEK"), workWeekId}, {QStringLiteral("DAYNO"), weekday}});
    std::vector<Band> bands;
    for (; !q->Eof(); q->Next())
        bands.push_back({q->FieldByName(QStringLiteral("HRSSTART")).AsTDateTime(), q->FieldByName(QStringLiteral("HRSEND")).AsTDateTime()});
    return bands;
}

bool readFlag(const QString& sql, const QString& param, const QVariant& value)
{
    const auto q = OpenCoreQuery(sql, {{param, value}});
    return !q->Eof() && q->Fields(0).AsBoolean();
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
    for (const Band& band : outOfHoursBands(day->workWeekId, weekday, QStringLiteral("ID"))) {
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
    for (const Band& band : outOfHoursBands(day->workWeekId, weekday, QStringLiteral("HRSSTART, HRSEND, ID")))
        if (TimeInRange(start, band.end, band.start) && TimeInRange(end, band.end, band.start))
            return true;
    return false;
}

bool CustomerNoOvertime(const QString& account)
{
    return readFlag(QStringLiteral("SELECT NOOTHRS FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"), QStringLiteral("ACCOUNT"), account);
}

bool IsCallOutActivity(const QString& activityCode)
{
    return readFlag(QStringLiteral("SELECT CALLOUT FROM ACTIVITY WHERE ACTIVITYCODE = :CODE"), QStringLiteral("CODE"), activityCode);
}

bool IsPublicHoliday(const QDate& date)
{
    return !OpenCoreQuery(QStringLiteral("SELECT FIRST 1 ID FROM CALENDAR WHERE CALDATE = :CALDATE"), {{QStringLiteral("CALDATE"), date}})
                ->Eof();
}

bool IsWeekend(const QDate& date) { return date.dayOfWeek() >= 6; }

int CountWorkingDays(const QDateTime& endMoment, const QDateTime& startMoment)
{
    int count = 0;
    for (QDateTime d = startMoment; d < endMoment; d = d.addDays(1))
        if (!IsWeekend(d.date()))
            ++count;
    const auto holidays = OpenCoreQuery(QStringLiteral("SELECT COUNT(*) FROM CALENDAR WHERE CALDATE BETWEEN :FIRSTDAY AND :LASTDAY"),
                                        {{QStringLiteral("FIRSTDAY"), startMoment.date()}, {QStringLiteral("LASTDAY"), endMoment.date()}});
    return count - holidays->Fields(0).AsInteger();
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

double GetDailyWorkHours(const QString& empId, int days)
{
    if (days == 0)
        return 0;
    const auto q = OpenCoreQuery(QStringLiteral("SELECT FIRST 1 W.WORKHOURS FROM ZYNUSERS U JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                                " WHERE U.EMPID = :EMPID ORDER BY U.ID"),
                                 {{QStringLiteral("EMPID"), empId}});
    return q->Fields(0).AsDouble() / days;
}

QString GetWorkWeekDescription(int workWeekId)
{
    return OpenCoreQuery(QStringLiteral("SELECT DESCRIPTION FROM WORKWEEK WHERE ID = :ID"), {{QStringLiteral("ID"), workWeekId}})
        ->Fields(0)
        .AsString();
}

} // namespace desktop
