#pragma once
#include "platform/scheduler/TaskDefinition.h"
#include <QtGlobal>

namespace components {

// The older scheduler interface's trigger record (48 bytes) and its type-specific union.
struct TDailyTrigger {
    quint16 DaysInterval;
};
struct TWeeklyTrigger {
    quint16 WeeksInterval;
    quint16 rgfDaysOfTheWeek;
};
struct TMonthlyDateTrigger {
    quint32 rgfDays;
    quint16 rgfMonths;
};
struct TMonthlyDowTrigger {
    quint16 wWhichWeek;
    quint16 rgfDaysOfTheWeek;
    quint16 rgfMonths;
};
union _TRIGGER_TYPE_UNION {
    TDailyTrigger Daily;
    TWeeklyTrigger Weekly;
    TMonthlyDateTrigger MonthlyDate;
    TMonthlyDowTrigger MonthlyDOW;
};

struct TASK_TRIGGER {
    quint16 cbTriggerSize;
    quint16 Reserved1;
    quint16 wBeginYear, wBeginMonth, wBeginDay;
    quint16 wEndYear, wEndMonth, wEndDay;
    quint16 wStartHour, wStartMinute;
    quint32 MinutesDuration;
    quint32 MinutesInterval;
    quint32 rgFlags;
    qint32 TriggerType;
    _TRIGGER_TYPE_UNION Type;
    quint16 Reserved2;
    quint16 wRandomMinutesInterval;
};
static_assert(sizeof(TASK_TRIGGER) == 48, "the trigger record keeps its 48 bytes");

namespace TriggerFlag {
constexpr quint32 HasEndDate = 1;
constexpr quint32 KillAtDurationEnd = 2;
constexpr quint32 Disabled = 4;
} // namespace TriggerFlag

// A new record: all zero but its size.
TASK_TRIGGER NewTriggerRecord();

// How the older interface hands its record to the store and reads it back. An end date
// counts as the last day of runs.
void RecordToTrigger(const TASK_TRIGGER& record, platform::scheduler::TriggerDef& trigger);
TASK_TRIGGER TriggerToRecord(const platform::scheduler::TriggerDef& trigger);

} // namespace components
