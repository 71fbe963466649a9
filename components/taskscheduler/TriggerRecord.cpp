/*
 * Translates triggers between the fixed-layout TASK_TRIGGER record and the store's TriggerDef,
 * whose dates and durations are texts. Both directions look types up in the same table, then
 * convert dates, flags and durations, and last the fields that belong to the one trigger type.
 * Neither direction throws by itself: a type without a table row becomes a marker value, and a
 * date that is not valid is left empty or zero.
 */
#include "components/taskscheduler/TriggerRecord.h"
#include "platform/scheduler/Durations.h"
#include <QDate>
#include <QString>

namespace components {

namespace ps = platform::scheduler;

namespace {

// Older record types 0..11 against the store's trigger types.
struct TypeMap {
    int record;
    int type;
    int stateChange;
};
// Record types 8 to 11 share one store type and are told apart by the state change. A state change
// of 0 in a row means that the way back does not look at it.
const TypeMap Types[] = {
    {0, ps::TriggerTime, 0},  {1, ps::TriggerDaily, 0},   {2, ps::TriggerWeekly, 0},
    {3, ps::TriggerMonthly, 0}, {4, ps::TriggerMonthlyDow, 0}, {5, ps::TriggerIdle, 0},
    {6, ps::TriggerBoot, 0},  {7, ps::TriggerLogon, 0},   {8, ps::TriggerSessionStateChange, 3},
    {9, ps::TriggerSessionStateChange, 4}, {10, ps::TriggerSessionStateChange, 7},
    {11, ps::TriggerSessionStateChange, 8}};
// One past the last row of the table, so neither switch below has a case for it and the union
// stays zero.
constexpr int UnknownRecordType = 12;
constexpr int UnknownStoreType = -1;

QString dateText(int y, int m, int d) { return QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd")); }

// Position of the highest set bit among the lowest 16, counted from 1, or 0 when none is set. For
// binary 1010 the loop stores 2, then 4, and returns 4.
int highestBit(int bits)
{
    int position = 0;
    for (int i = 0; i < 16; ++i)
        if (bits & (1 << i))
            position = i + 1;
    return position;
}

} // namespace

TASK_TRIGGER NewTriggerRecord()
{
    TASK_TRIGGER r{};
    r.cbTriggerSize = sizeof(TASK_TRIGGER);
    return r;
}

void RecordToTrigger(const TASK_TRIGGER& r, ps::TriggerDef& t)
{
    // The low byte alone selects the type, so 0x0102 is handled as 2.
    const int recordType = r.TriggerType & 0xFF;
    // Set before the search, so that a record type without a row does not keep the type the
    // caller's trigger had before.
    t.type = UnknownStoreType;
    t.stateChange = 0;
    for (const TypeMap& m : Types)
        if (m.record == recordType) {
            t.type = m.type;
            t.stateChange = m.stateChange;
        }
    // A new record holds 0 for year, month and day, which QDate rejects, so the boundary becomes
    // empty. For 2024, 3, 7 at 6 and 5 the text is "2024-03-07T06:05:00".
    const bool validBegin = QDate(r.wBeginYear, r.wBeginMonth, r.wBeginDay).isValid();
    t.startBoundary = validBegin ? dateText(r.wBeginYear, r.wBeginMonth, r.wBeginDay)
                                       + QStringLiteral("T%1:%2:00").arg(r.wStartHour, 2, 10, QLatin1Char('0'))
                                             .arg(r.wStartMinute, 2, 10, QLatin1Char('0'))
                                 : QString();
    const bool validEnd = QDate(r.wEndYear, r.wEndMonth, r.wEndDay).isValid();
    // The flag and a valid date are both needed; with the flag clear, the date fields are ignored.
    t.endBoundary = (r.rgFlags & TriggerFlag::HasEndDate) && validEnd
        ? dateText(r.wEndYear, r.wEndMonth, r.wEndDay) + QStringLiteral("T23:59:59") : QString();
    t.enabled = !(r.rgFlags & TriggerFlag::Disabled);
    t.stopAtDurationEnd = r.rgFlags & TriggerFlag::KillAtDurationEnd;
    t.repetitionDuration = ps::minutesToDuration(r.MinutesDuration);
    t.repetitionInterval = ps::minutesToDuration(r.MinutesInterval);
    t.randomDelay = ps::minutesToDuration(r.wRandomMinutesInterval);
    // Fields of the other trigger types are not touched, so the caller's trigger keeps whatever it
    // held there.
    switch (recordType) {
    case 1:
        t.daysInterval = r.Type.Daily.DaysInterval;
        break;
    case 2:
        t.weeksInterval = r.Type.Weekly.WeeksInterval;
        t.daysOfWeek = r.Type.Weekly.rgfDaysOfTheWeek;
        break;
    case 3:
        t.daysOfMonth = r.Type.MonthlyDate.rgfDays;
        t.monthsOfYear = r.Type.MonthlyDate.rgfMonths;
        break;
    case 4: {
        const int week = r.Type.MonthlyDOW.wWhichWeek;
        // The week number becomes one bit: week 3 gives 1 << 2 = 4. Week 5 gives 16 and sets the
        // last-week mark too, while a number outside 1 to 5 gives no bit.
        t.weeksOfMonth = week >= 1 && week <= 5 ? 1 << (week - 1) : 0;
        t.runOnLastWeekOfMonth = week == 5;
        t.daysOfWeek = r.Type.MonthlyDOW.rgfDaysOfTheWeek;
        t.monthsOfYear = r.Type.MonthlyDOW.rgfMonths;
        break;
    }
    default:
        break;
    }
}

TASK_TRIGGER TriggerToRecord(const ps::TriggerDef& t)
{
    TASK_TRIGGER r = NewTriggerRecord();
    r.TriggerType = UnknownRecordType;
    for (const TypeMap& m : Types)
        if (m.type == t.type && (m.stateChange == 0 || m.stateChange == t.stateChange))
            r.TriggerType = m.record;
    // A session state change that the table does not list is recorded as type 11, so converting it
    // back yields state change 8.
    if (t.type == ps::TriggerSessionStateChange && r.TriggerType == UnknownRecordType)
        r.TriggerType = 11;
    // The text is read by position: ten characters of date, the hour at 11 and the minute at 14.
    // Seconds are not kept, and a text with a date alone gives 00:00 because toUShort() returns 0
    // for an empty piece.
    const QDate begin = QDate::fromString(t.startBoundary.left(10), QStringLiteral("yyyy-MM-dd"));
    if (begin.isValid()) {
        r.wBeginYear = quint16(begin.year());
        r.wBeginMonth = quint16(begin.month());
        r.wBeginDay = quint16(begin.day());
        r.wStartHour = quint16(t.startBoundary.mid(11, 2).toUShort());
        r.wStartMinute = quint16(t.startBoundary.mid(14, 2).toUShort());
    }
    const QDate end = QDate::fromString(t.endBoundary.left(10), QStringLiteral("yyyy-MM-dd"));
    if (end.isValid()) {
        r.wEndYear = quint16(end.year());
        r.wEndMonth = quint16(end.month());
        r.wEndDay = quint16(end.day());
        r.rgFlags |= TriggerFlag::HasEndDate;
    }
    if (!t.enabled)
        r.rgFlags |= TriggerFlag::Disabled;
    if (t.stopAtDurationEnd)
        r.rgFlags |= TriggerFlag::KillAtDurationEnd;
    r.MinutesDuration = quint32(ps::durationToMinutes(t.repetitionDuration));
    r.MinutesInterval = quint32(ps::durationToMinutes(t.repetitionInterval));
    r.wRandomMinutesInterval = quint16(ps::durationToMinutes(t.randomDelay));
    switch (r.TriggerType) {
    case 1:
        r.Type.Daily.DaysInterval = quint16(t.daysInterval);
        break;
    case 2:
        r.Type.Weekly.WeeksInterval = quint16(t.weeksInterval);
        r.Type.Weekly.rgfDaysOfTheWeek = quint16(t.daysOfWeek);
        break;
    case 3:
        r.Type.MonthlyDate.rgfDays = t.daysOfMonth;
        r.Type.MonthlyDate.rgfMonths = quint16(t.monthsOfYear);
        break;
    case 4:
        // The record has room for one week, so the highest bit wins: bits for weeks 1 and 3
        // (binary 101) give 3. The last-week mark counts only when no week bit is set.
        r.Type.MonthlyDOW.wWhichWeek = quint16(t.weeksOfMonth ? highestBit(t.weeksOfMonth)
                                                              : (t.runOnLastWeekOfMonth ? 5 : 0));
        r.Type.MonthlyDOW.rgfDaysOfTheWeek = quint16(t.daysOfWeek);
        r.Type.MonthlyDOW.rgfMonths = quint16(t.monthsOfYear);
        break;
    default:
        break;
    }
    return r;
}

} // namespace components
