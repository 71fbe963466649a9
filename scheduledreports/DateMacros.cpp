/*
 * Works out the dates of the current and previous week, month and year from one given day, then
 * replaces each "?" macro in the text by its date.
 */
#include "scheduledreports/DateMacros.h"

#include <utility>

namespace scheduledreports {

QString DateMacroText(DateMacro macro)
{
    switch (macro) {
    case DateMacro::WeekStart: return QStringLiteral("?WeekStart");
    case DateMacro::WeekEnd: return QStringLiteral("?WeekEnd");
    case DateMacro::MonthStart: return QStringLiteral("?MonthStart");
    case DateMacro::MonthEnd: return QStringLiteral("?MonthEnd");
    case DateMacro::YearStart: return QStringLiteral("?YearStart");
    case DateMacro::YearEnd: return QStringLiteral("?YearEnd");
    }
    return {};
}

QString ReplaceDateMacros(const QString& text, const QDate& today)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday: Wednesday 13 March 2024 is 3 and goes back
    // two days to the 11th, a Sunday goes back six.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Month ends are taken as the day before a first, so month lengths and leap years need no
    // table: the day before 1 March 2024 is 29 February.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate lastMonth = firstOfMonth.addMonths(-1);
    // "?LastWeekStart" does not contain "?WeekStart" (the "?" comes first), so the order is free.
    const std::pair<const char*, QDate> macros[] = {
        {"?WEEKSTART", monday},
        {"?WEEKEND", monday.addDays(6)},
        {"?MONTHSTART", firstOfMonth},
        {"?MONTHEND", firstOfMonth.addMonths(1).addDays(-1)},
        {"?YEARSTART", QDate(today.year(), 1, 1)},
        {"?YEAREND", QDate(today.year(), 12, 31)},
        {"?LASTMONTHSTART", lastMonth},
        {"?LASTMONTHEND", firstOfMonth.addDays(-1)},
        {"?LASTWEEKSTART", monday.addDays(-7)},
        {"?LASTWEEKEND", monday.addDays(-1)},
        {"?LASTYEARSTART", QDate(today.year() - 1, 1, 1)},
        {"?LASTYEAREND", QDate(today.year() - 1, 12, 31)},
    };
    QString result = text;
    // In a Qt date format two single quotes stand for one, so the text gets '2024-03-11' with its
    // quotes.
    for (const auto& [macro, date] : macros)
        result.replace(QLatin1String(macro), date.toString(QStringLiteral("''yyyy-MM-dd''")), Qt::CaseInsensitive);
    return result;
}

} // namespace scheduledreports
