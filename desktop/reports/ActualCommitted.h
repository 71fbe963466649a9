#pragma once
#include <QDate>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Employee Actual -v- Committed": per enabled employee, the hours worked on activities in a
// month, accumulated day by day, against the month's committed hours spread over its working days.

struct ChartDay {
    QString label; // "7/3"
    double actual = 0;
    double committed = 0;
};

struct EmployeeChart {
    QString title; // "<full name> Actual -v- Committed"
    QString tab;   // "<full name> (<employee id>)"
    std::vector<ChartDay> days;
};

// The month of the date: its first and last day.
std::pair<QDate, QDate> MonthOf(const QDate& date);

// The daily share of the committed hours, rounded from six decimals to four; 0 when the month has
// no working day.
double DailyCommittedShare(double committedHours, int workingDays);

// The month's days in order: actual rises by each day's worked hours; committed by the daily share
// on every day that is not `dayOff` (weekends and public holidays).
std::vector<ChartDay> AccumulateMonth(const QDate& first, const QDate& last, double dailyShare,
                                      const QMap<QDate, double>& workedHours, const std::function<bool(const QDate&)>& dayOff);

// The working days of the month: Monday to Friday less its public holidays.
int MonthWorkingDays(const QDate& first, const QDate& last);

// One chart per enabled employee (those with a blank id left out), in employee-id order.
std::vector<EmployeeChart> ReadActualCommitted(platform::firebird::Database& database, const QDate& dayOfMonth);

} // namespace desktop
