#pragma once
#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Employee Dashboard": one employee's month at a glance.

// A day's hours per rate type (1 activities, 2 expenses, 3 admin) and bill type (1 billable,
// 2 no charge, 3 do not bill), and the day's total of all its rows.
struct DaySums {
    std::array<std::array<double, 3>, 3> hours{};
    double total = 0;
    double categories() const;
};

struct PieSlice {
    QString category;
    double hours = 0;
};

// The employee's month in one read: the work-hours rows summed per day (QTY with its write-off) and
// the pie's hours per category (QTY less the write-off) of "Billable", "Not Chargeable" and
// "Do Not Bill" activities and "Admin", in category order.
struct MonthHours {
    QMap<QDate, DaySums> days;
    std::vector<PieSlice> slices;
};
MonthHours ReadMonthHours(platform::firebird::Database& database, const QString& empId, const QDate& first, const QDate& last);

struct DayNote {
    QString text;
    bool excess = false; // hours entered reach the planned hours (highlight colour), else red
};

// The note of a day: none for a day off (`dayOff`) without hours. `planned` is already 0 on a day
// off; `billed` is shown only to users who may see billing values.
std::optional<DayNote> DashboardDayNote(const DaySums& sums, double planned, bool dayOff, bool viewBilling, double billed);

struct DashboardInputs {
    bool viewBilling = false;
    double billing = 0;       // B
    double hours = 0;         // H
    double averageHours = 0;  // A
    int workDays = 0;         // W
    bool monthOver = false;   // today is after the month's last day
    int daysLeft = 0;         // L: working days from today to the month's end
    double committed = 0;     // C
};

struct FigureText {
    QString text;
    QColor color; // invalid: the window's text colour
};

struct DashboardFigures {
    QString totalBillings, totalHours, workDays, averageExpected, projected;
    FigureText variance;
    QString daysLeft, hoursRequired, averageRate, committedHours, projectedBillings;
    FigureText committedVariance;
    QString hoursRequiredCommitted;
    double gaugeCommitted = 0, gaugeProjected = 0;
    FigureText minimumLeft;
};

// The month's figures; every division that cannot be done gives the fallback ("0" or "0.00").
DashboardFigures CalculateDashboard(const DashboardInputs& in);

// The slice colour of a category; invalid for another.
QColor SliceColor(const QString& category);

} // namespace desktop
