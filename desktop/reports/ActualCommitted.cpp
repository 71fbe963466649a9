/*
 * Builds the chart data that sets worked hours against committed hours, as two running totals over
 * the days of one month. ReadActualCommitted drives it: it fixes the month, lists the enabled
 * employees, counts the working days once, then turns each employee's commitment and billing
 * entries into points through AccumulateMonth. The employee list and the hours are read through
 * one Reader in one read transaction.
 */
#include "desktop/reports/ActualCommitted.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/OutOfHours.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

namespace {

struct Employee {
    qint64 key;
    QString id, name;
};

QMap<QDate, double> WorkedHours(platform::firebird::Reader& reader, const QString& empId, const QDate& first, const QDate& last)
{
    QMap<QDate, double> hours;
    // Written-off hours are added to the quantity, and undone entries are left out. Grouping gives
    // one row per date, so insert does not overwrite a day; days without entries stay absent from
    // the map.
    reader.Rows(QStringLiteral("SELECT WORKDATE, SUM( coalesce(QTY, 0 ) + Coalesce( QTYWOFF, 0 ) ) as WorkedHrs FROM BILLING"
                               " WHERE RATETYPE = 1 AND WORKDATE BETWEEN :STARTDATE AND :MONTHDATE"
                               " AND (BILLUNDONE IS NULL OR BILLUNDONE <> 1) AND EMPID = :EMPID GROUP BY WORKDATE"),
                {{QStringLiteral("STARTDATE"), first}, {QStringLiteral("MONTHDATE"), last}, {QStringLiteral("EMPID"), empId}},
                [&](const platform::firebird::Query& q) { hours.insert(q.Fields(0).AsDate(), q.Fields(1).AsDouble()); });
    return hours;
}

} // namespace

std::pair<QDate, QDate> MonthOf(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    // Stepping back from the next month's first day copes with month lengths and leap years: for
    // 10 February 2024 it goes to 1 March and back to 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

double DailyCommittedShare(double committedHours, int workingDays)
{
    // 150 hours over 22 days give 6.818182, then 6.8182. The 22 shares add up to 150.0004, so the
    // last point can differ slightly from the commitment.
    return workingDays > 0 ? maker::RoundStepwise(committedHours / workingDays, 6, 4) : 0.0;
}

std::vector<ChartDay> AccumulateMonth(const QDate& first, const QDate& last, double dailyShare,
                                      const QMap<QDate, double>& workedHours, const std::function<bool(const QDate&)>& dayOff)
{
    std::vector<ChartDay> days;
    double actual = 0, committed = 0;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // A date missing from the map adds 0, so the line stays level. With a share of 7.5 and 8,
        // 2, 0 and 6 hours from an ordinary Friday to Monday, actual runs 8, 10, 10, 16 and
        // committed 7.5, 7.5, 7.5, 15.
        actual += workedHours.value(d, 0.0);
        if (!dayOff(d))
            committed += dailyShare;
        days.push_back({QStringLiteral("%1/%2").arg(d.day()).arg(d.month()), actual, committed});
    }
    return days;
}

int MonthWorkingDays(const QDate& first, const QDate& last)
{
    // The last day counts: the count runs while before its end.
    return CountWorkingDays(QDateTime(last, QTime(23, 59, 59)), QDateTime(first, QTime(0, 0)));
}

std::vector<EmployeeChart> ReadActualCommitted(platform::firebird::Database& database, const QDate& dayOfMonth)
{
    const auto [first, last] = MonthOf(dayOfMonth);
    std::vector<Employee> employees;
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader reader(database, tr);
    reader.Rows(QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"), {},
                [&](const platform::firebird::Query& q) {
                    if (!q.Fields(1).AsString().trimmed().isEmpty())
                        employees.push_back({q.Fields(0).AsInt64(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsString().trimmed()});
                });
    const int workingDays = MonthWorkingDays(first, last);
    // Has to agree with the days MonthWorkingDays counts, or the shares added would not add up to
    // the commitment.
    const auto dayOff = [](const QDate& d) { return IsPublicHoliday(d) || IsWeekend(d); };
    std::vector<EmployeeChart> charts;
    for (const Employee& e : employees) {
        // The commitment is looked up by the numeric user key, the worked hours below by the
        // employee id.
        const double share = DailyCommittedShare(GetCommitBillable(e.key, last.year(), last.month()), workingDays);
        charts.push_back({e.name + QStringLiteral(" Actual -v- Committed"), QStringLiteral("%1 (%2)").arg(e.name, e.id),
                          AccumulateMonth(first, last, share, WorkedHours(reader, e.id, first, last), dayOff)});
    }
    return charts;
}

} // namespace desktop
