#pragma once
#include "desktop/core/MasterTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace desktop {

// Easter Sunday of the year in the Gregorian calendar. Raises EZYNError for a year before the
// calendar began (1583) or after 9999.
QDate EasterSunday(int year);

struct Holiday {
    QDate date;
    QString info;
};
// The default holidays of a year in the order they are written: each holiday, followed by its
// Monday "in lieu of" row when it falls on a Sunday and has one.
QList<Holiday> DefaultHolidays(int year);

// Writes the default holidays of the year in one run of the shared write transaction. A holiday
// whose date already held a row before the run is skipped, so a second run adds nothing; a row
// the database refuses is skipped too, and the refused ones are shown with the database's text
// once the rest is stored. Any other failure rolls the whole year back and raises.
// Returns the rows written.
int CreateDefaultHolidays(int year);

// "Create new Calendar...": answer is the text typed at the year prompt (empty when the prompt
// was cancelled). A blank answer does nothing; a text that is no whole number is reported; a
// failure of the run is shown. True when the year was written.
bool RunCreateCalendar(const std::optional<QString>& answer);

// The distinct years of CALENDAR, ascending.
QStringList CalendarYears();

// The holidays of one year as the window edits them.
class TCalendarList : public MasterTable {
public:
    TCalendarList();
    // Reads the rows of the year; a blank year does nothing. False when nothing was loaded.
    bool LoadYear(const QString& year);
    bool YearLoaded() const { return m_year > 0; }
    int year() const { return m_year; }
    void Append() override; // only while a year is loaded

private:
    int m_year = 0;
};

} // namespace desktop
