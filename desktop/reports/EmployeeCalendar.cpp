/*
 * Builds the calendar in stages: two reads fetch the booked hours and the enabled employees,
 * CalendarLines combines them into lines per day, and the text functions turn a day's lines into
 * HTML for a note or a printed cell. Only the reads need the database; the rule for days off is
 * passed in as a function. The employee id links the two reads, so both have to trim it alike.
 */
#include "desktop/reports/EmployeeCalendar.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

BookedHours ReadBookedHours(platform::firebird::Database& database, const QDate& start, const QDate& end)
{
    BookedHours hours;
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    // Both ends of the range are included. BILLUNDONE needs its null test, because a null compared
    // with <> 1 is not true and the entry would drop out of the sum.
    platform::firebird::Reader(database, tr)
        .Rows(QStringLiteral("SELECT WORKDATE, EMPID, SUM(QTY) as WorkedHrs FROM BILLING"
                             " WHERE RATETYPE IN (1, 3) AND WORKDATE BETWEEN :DATESTART AND :DATEEND"
                             " AND (BILLUNDONE IS NULL OR BILLUNDONE <> 1) GROUP BY WORKDATE, EMPID"),
              {{QStringLiteral("DATESTART"), start.toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("DATEEND"), end.toString(QStringLiteral("yyyy-MM-dd"))}},
              [&](const platform::firebird::Query& q) {
                  // A new entry starts at 0, and ids that become equal once trimmed are added
                  // together instead of replacing each other.
                  hours[q.Fields(1).AsString().trimmed()][q.Fields(0).AsDate()] += q.Fields(2).AsDouble();
              });
    return hours;
}

QStringList ReadCalendarEmployees(platform::firebird::Database& database)
{
    QStringList ids;
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader(database, tr)
        .Rows(QStringLiteral("SELECT EMPID, FULLNAME, ENABLED FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"), {},
              [&](const platform::firebird::Query& q) { ids << q.Fields(0).AsString().trimmed(); });
    return ids;
}

QMap<QDate, std::vector<CalendarLine>> CalendarLines(const QDate& first, const QDate& last, const QStringList& employees,
                                                     const BookedHours& hours, const std::function<bool(const QDate&)>& dayOff)
{
    QMap<QDate, std::vector<CalendarLine>> lines;
    // With employees in the outer loop, each day's lines keep the order of the employee list.
    // Hours booked by someone not in that list are never looked up.
    for (const QString& employee : employees) {
        const QMap<QDate, double> booked = hours.value(employee);
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            const double h = booked.value(d, 0.0);
            // On a Saturday marked as a day off, an employee with 8 hours is listed and one with
            // none is skipped; on a working day the latter gets a "0.00" line.
            if (h == 0 && dayOff(d))
                continue;
            // The day's entry is created only here, which keeps days without lines out of the map.
            // E1 with 7.5 hours gives "E1  7.50  ".
            lines[d].push_back({employee + QStringLiteral("  ") + QString::number(h, 'f', 2) + QStringLiteral("  "), h});
        }
    }
    return lines;
}

QString CalendarNoteText(const std::vector<CalendarLine>& lines)
{
    QStringList texts;
    // Each line is escaped before the joining, so that a < or & in an id shows as text while the
    // <br> between lines still works as markup.
    for (const CalendarLine& line : lines)
        texts << line.text.toHtmlEscaped();
    return texts.join(QStringLiteral("<br>"));
}

QString CalendarCellText(const QDate& day, const std::vector<CalendarLine>& lines)
{
    QString cell = QStringLiteral("<b>%1</b><br><br>").arg(day.day());
    if (lines.empty())
        return cell;
    cell += QStringLiteral("     ");
    for (const CalendarLine& line : lines) {
        const QString text = line.text.toHtmlEscaped();
        // The hours themselves decide the colour, not the rounded text: 0.004 prints as 0.00 but
        // is not red.
        cell += (line.hours == 0 ? QStringLiteral("<FONT Color=\"#FF0000\">%1</FONT>").arg(text) : text) + QStringLiteral("<br>");
    }
    return cell;
}

} // namespace desktop
