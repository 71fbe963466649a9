/*
 * Supplies the figures, day notes and pie data of the employee dashboard. ReadMonthHours makes one
 * grouped pass over the billing entries and fills both the per-day sums and the pie slices.
 * DashboardDayNote turns one day's sums into HTML text, and SliceColor gives the colour for a
 * slice's category. CalculateDashboard works only on the inputs handed to it and returns mostly
 * formatted text; viewBilling switches its comparisons between money and hours.
 */
#include "desktop/reports/Dashboard.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QLocale>
#include <cmath>

namespace desktop {

namespace {

// Indexed by rate type less 1, then bill type less 1, the same layout as DaySums::hours.
const char* const kCategoryLabels[3][3] = {
    {"Billable Activities: ", "No Charge Activities: ", "Do Not Bill Activities: "},
    {"Billable Expenses: ", "No Charge Expenses: ", "Do Not Bill Expenses: "},
    {"Billable Admin: ", "No Charge Admin: ", "Do Not Bill Admin: "},
};

// Always uses a decimal point and no grouping, whereas Thousands follows the default locale.
QString Fixed(double v) { return QString::number(v, 'f', 2); }
QString Thousands(double v) { return QLocale().toString(v, 'f', 2); }

// a / b when that is a number.
std::optional<double> Divide(double a, double b)
{
    // The quotient may be infinity or NaN; the test below turns both into an empty result, and so
    // a NaN operand too.
    const double r = a / b;
    return b != 0 && std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

// Halves go upwards, also below zero: 0.125 gives 0.13 and -0.125 gives -0.12.
double Round2(double v) { return std::floor(v * 100 + 0.5) / 100; }

const QColor kGreen(Qt::darkGreen);
const QColor kRed(Qt::red);

} // namespace

// Adds the nine cells only. It can differ from total, which also takes in rows whose bill type is
// outside 1 to 3.
double DaySums::categories() const
{
    double sum = 0;
    for (const auto& rate : hours)
        for (double h : rate)
            sum += h;
    return sum;
}

MonthHours ReadMonthHours(platform::firebird::Database& database, const QString& empId, const QDate& first, const QDate& last)
{
    MonthHours month;
    QMap<QString, double> categories;
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader(database, tr)
        .Rows(QStringLiteral("SELECT WORKDATE, SUM(COALESCE(QTY, 0) + COALESCE(QTYWOFF, 0)) AS WorkedHrs,"
                             " SUM(COALESCE(QTY, 0) - COALESCE(QTYWOFF, 0)) AS HOURS, BILLTYPE, RATETYPE"
                             " FROM BILLING WHERE RATETYPE IN (1, 3)"
                             " AND WORKDATE BETWEEN :DATESTART AND :DATEEND AND (BILLUNDONE IS NULL OR BILLUNDONE <> 1)"
                             " AND EMPID = :EMPID GROUP BY WORKDATE, BILLTYPE, RATETYPE"),
              {{QStringLiteral("DATESTART"), first.toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("DATEEND"), last.toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("EMPID"), empId}},
              [&](const platform::firebird::Query& q) {
                  // The first row of a date creates zeroed sums; further rows of that date, one
                  // per bill and rate type, add to them.
                  DaySums& day = month.days[q.Fields(0).AsDate()];
                  const double worked = q.Fields(1).AsDouble();
                  const int bill = q.Fields(3).AsInteger();
                  const int rate = q.Fields(4).AsInteger();
                  // Keeps the indexes inside the 3 by 3 array. The query returns rate types 1 and
                  // 3 only, so the expenses row stays 0 here.
                  if (rate >= 1 && rate <= 3 && bill >= 1 && bill <= 3)
                      day.hours[rate - 1][bill - 1] += worked;
                  day.total += worked;
                  // Admin is one category whatever its bill type. An activity with an unknown bill
                  // type falls under the empty category, for which SliceColor has no colour.
                  const QString category = rate == 3                  ? QStringLiteral("Admin")
                                           : rate == 1 && bill == 1 ? QStringLiteral("Billable")
                                           : rate == 1 && bill == 2 ? QStringLiteral("Not Chargeable")
                                           : rate == 1 && bill == 3 ? QStringLiteral("Do Not Bill")
                                                                    : QString();
                  // The pie sums the quantity less the write-off, unlike the day sums, which add
                  // it.
                  categories[category] += q.Fields(2).AsDouble();
              });
    // QMap iterates in key order, which gives the slices a fixed order whatever order the rows
    // came in.
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        month.slices.push_back({it.key(), it.value()});
    return month;
}

std::optional<DayNote> DashboardDayNote(const DaySums& sums, double planned, bool dayOff, bool viewBilling, double billed)
{
    if (dayOff && sums.categories() == 0)
        return std::nullopt;
    DayNote note;
    // The sign stays in the text: 5.5 hours against 8 planned read "Short: -2.50". Meeting the
    // plan exactly counts as excess, with 0.00.
    const double difference = sums.total - planned;
    note.excess = difference >= 0;
    note.text = QStringLiteral("Hours entered: %1<br>Daily hours: %2<br>%3%4<br><br><b>Breakdown</b><br>")
                    .arg(Fixed(sums.total), Fixed(planned), note.excess ? QStringLiteral("Excess: ") : QStringLiteral("Short: "),
                         Fixed(difference));
    for (int rate = 0; rate < 3; ++rate)
        for (int bill = 0; bill < 3; ++bill)
            if (sums.hours[rate][bill] != 0)
                note.text += QLatin1String(kCategoryLabels[rate][bill]) + Fixed(sums.hours[rate][bill]) + QStringLiteral("<br>");
    if (viewBilling)
        note.text += QStringLiteral("<br>Days billing: ") + Thousands(billed) + QStringLiteral("<br>");
    return note;
}

// Example: billing 60000 for 100 hours gives a rate of 600. With 20 work days of 7.5 hours the
// projection is 90000, or 150 hours without billing rights. With 5 days left, 30000 / 5 / 600 and
// 50 / 5 both ask for 10 hours a day.
DashboardFigures CalculateDashboard(const DashboardInputs& in)
{
    DashboardFigures f;
    const bool v = in.viewBilling;
    const double b = in.billing, h = in.hours, a = in.averageHours, c = in.committed;
    const double w = in.workDays;
    f.totalBillings = Thousands(b);
    f.totalHours = Thousands(h);
    f.workDays = QString::number(in.workDays);
    f.averageExpected = Fixed(a);
    // Empty when there are no hours; the billing figures that need a rate then fall back to 0.
    const std::optional<double> rate = Divide(b, h);
    const double p = v ? (rate ? w * (*rate * a) : 0.0) : w * a;
    f.projected = Thousands(p);
    const double variance = v ? b - p : h - p;
    f.variance = {Thousands(variance), variance >= 0 ? kGreen : kRed};
    if (in.monthOver) {
        f.daysLeft = QStringLiteral("0");
        f.hoursRequired = QStringLiteral("0");
    } else {
        f.daysLeft = QString::number(in.daysLeft);
        if (variance < 0) {
            // NAN passes a failed inner division on to the outer one, so zero days left ends in
            // the "0" fallback instead of a number.
            const std::optional<double> perDay = v ? (rate ? Divide(Divide(p - b, in.daysLeft).value_or(NAN), *rate) : std::nullopt)
                                                   : Divide(p - h, in.daysLeft);
            f.hoursRequired = perDay ? Thousands(*perDay) : QStringLiteral("0");
        } else {
            f.hoursRequired = QStringLiteral("0.00");
        }
    }
    f.averageRate = rate ? Thousands(*rate) : QStringLiteral("0.00");
    f.committedHours = Thousands(c);
    // Values the committed hours at the rate reached so far: 120 hours at 600 make 72000.
    const double pc = rate ? *rate * c : 0.0;
    f.projectedBillings = v ? (rate ? Thousands(pc) : QStringLiteral("0.00")) : Fixed(c);
    const double committedVariance = v ? b - pc : h - c;
    if (committedVariance < 0) {
        f.committedVariance = {v ? Thousands(committedVariance) : Fixed(committedVariance), kRed};
        const std::optional<double> perDay = v ? (rate ? Divide(Divide(pc - b, in.daysLeft).value_or(NAN), *rate) : std::nullopt)
                                               : Divide(c - h, in.daysLeft);
        f.hoursRequiredCommitted = perDay ? Thousands(*perDay) : QStringLiteral("0");
    } else {
        f.committedVariance = {v ? Thousands(committedVariance) : Fixed(committedVariance), kGreen};
        f.hoursRequiredCommitted = QStringLiteral("0.00");
    }
    // Percentages of the goal: 60000 of 72000 shows 83.33. A goal of 0 gives 0, and a result above
    // 100 is not capped here.
    f.gaugeCommitted = Round2((v ? Divide(b, pc) : Divide(h, c)).value_or(0) * 100);
    f.gaugeProjected = Round2((v ? Divide(b, p) : Divide(h, p)).value_or(0) * 100);
    const double minimum = c - h;
    f.minimumLeft = {Thousands(minimum), minimum > 0 ? kRed : QColor()};
    return f;
}

QColor SliceColor(const QString& category)
{
    // The keys must match the category texts ReadMonthHours builds, letter for letter.
    static const QMap<QString, QColor> colors{{QStringLiteral("Billable"), QColor(0xC0, 0xDC, 0xC0)},
                                              {QStringLiteral("Do Not Bill"), QColor(0x79, 0xC9, 0xE0)},
                                              {QStringLiteral("Not Chargeable"), QColor(0xFF, 0xC1, 0xC1)},
                                              {QStringLiteral("Admin"), QColor(0xA6, 0xCA, 0xF0)}};
    return colors.value(category);
}

} // namespace desktop
