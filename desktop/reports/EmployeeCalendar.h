#pragma once
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Employee Booked Hours": per day of a month, a line per enabled employee with the hours booked
// on activities and admin duties, so that missing timesheets stand out.

struct CalendarLine {
    QString text; // "E1  8.00  "
    double hours = 0;
};

// The booked hours of the range per employee id (trimmed) and day.
using BookedHours = QMap<QString, QMap<QDate, double>>;
BookedHours ReadBookedHours(platform::firebird::Database& database, const QDate& start, const QDate& end);
// The enabled employees' ids, trimmed, in id order.
QStringList ReadCalendarEmployees(platform::firebird::Database& database);

// The lines of every day from first to last: each employee's hours of the day ("0.00" when none),
// except on a day off (weekend or public holiday) for an employee who booked nothing. Days
// without lines are left out.
QMap<QDate, std::vector<CalendarLine>> CalendarLines(const QDate& first, const QDate& last, const QStringList& employees,
                                                     const BookedHours& hours, const std::function<bool(const QDate&)>& dayOff);

// A note's text: its lines joined by line breaks.
QString CalendarNoteText(const std::vector<CalendarLine>& lines);

// The printed cell of a day: the day number in bold, two line breaks, then five blanks and each
// line of the day's note followed by a line break, lines of no hours in red.
QString CalendarCellText(const QDate& day, const std::vector<CalendarLine>& lines);

} // namespace desktop
