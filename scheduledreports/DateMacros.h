#pragma once
#include <QDate>
#include <QString>

namespace scheduledreports {

// Date macros: a stored select text may hold "?WeekStart" and the like in place of a date
// parameter, so that a scheduled report covers the period of the day it runs on.
enum class DateMacro { WeekStart, WeekEnd, MonthStart, MonthEnd, YearStart, YearEnd };

// The text a macro is written as in a select text ("?WeekStart").
QString DateMacroText(DateMacro macro);

// Replaces, without regard to case, every macro by its date as 'yyyy-mm-dd' (quotes included),
// counted from `today`; weeks run from Monday to Sunday. Besides the six macros above it knows
// "?LastWeekStart", "?LastWeekEnd", "?LastMonthStart", "?LastMonthEnd", "?LastYearStart" and
// "?LastYearEnd" (the period before the current one).
QString ReplaceDateMacros(const QString& text, const QDate& today);

} // namespace scheduledreports
