#pragma once
#include "desktop/core/MasterTable.h"

#include <QString>
#include <QTime>
#include <array>
#include <optional>

namespace platform::report {
class MemoryTable;
}

namespace desktop {

// One weekday of a work week: whether it is worked, and its start and end (empty when not set).
struct WorkDay {
    bool working = false;
    std::optional<QTime> start;
    std::optional<QTime> end;
};

// The weekly working hours: the sum over the working days of (end - start) in hours, less the
// allowable deduction. A working day with neither time adds nothing; one with only one of its
// times, or with its end before its start, is refused (EZYNError naming the day).
double WorkWeekHours(const std::array<WorkDay, 7>& days, double deduction);

// The English name of weekday 1 (Monday) .. 7 (Sunday).
QString WeekdayName(int dayNo);

// The work weeks as the work-week window edits them: on every save the times of the days not
// worked are emptied and WORKHOURS is computed.
class TWorkWeekList : public MasterTable {
public:
    TWorkWeekList();
};

// The out-of-hours bands of one work week (the bands dialog). A band saved without a weekday is
// deleted again.
class TOutHoursList : public MasterTable {
public:
    TOutHoursList();
    void SetWorkWeek(qint64 workWeekId);
    qint64 workWeek() const { return m_workWeek; }
    // "Work week: " and the work week's description.
    QString Title() const;

private:
    qint64 m_workWeek = 0;
};

// The bands of the focused work week beside the work-week list (read only).
QString OutHoursOfWeekSQL();
// The out-of-hours bands of one work week as the window's second list and its print (dataset
// "repOutHours") show them: WORKWEEK, DAYNO, DAY (the weekday's name), HRSSTART and HRSEND
// ("hh:mm"), ordered by day and start.
void ReadOutHoursOfWeek(qint64 workWeek, platform::report::MemoryTable& bands);

} // namespace desktop
