/*
 * Moves a task's triggers between TTrigger objects and the task item's trigger list, for both
 * scheduler interfaces. TTriggers::InitTriggers builds the objects from that list, the property
 * setters change them and UpdateTriggers writes them back. Under the older interface the whole
 * TASK_TRIGGER record is converted in one step. Under the newer one a writer per trigger type
 * fills the TriggerDef, taking times, intervals and day masks from the record. An object shares
 * its TriggerDef with the list, so writing to it changes the task's own data.
 */
#include "components/taskscheduler/TTriggers.h"
#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TaskErrors.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/TriggerText.h"
#include <algorithm>

namespace components {

namespace ps = platform::scheduler;

namespace {

// The newer interface's trigger type of each TTriggerType; none for ttUnknown.
int vistaType(TTriggerType type)
{
    // Indexed by TTriggerType, so the entries must stay in the order of that enum. The last four
    // share one type and are told apart by the stateChange that SetSessionStateTrigger writes.
    static const int types[] = {ps::TriggerTime, ps::TriggerDaily, ps::TriggerWeekly, ps::TriggerMonthly,
                                ps::TriggerMonthlyDow, ps::TriggerIdle, ps::TriggerBoot, ps::TriggerLogon,
                                ps::TriggerSessionStateChange, ps::TriggerSessionStateChange,
                                ps::TriggerSessionStateChange, ps::TriggerSessionStateChange};
    return type < ttUnknown ? types[type] : -1;
}

QString dateText(TDateTime value) { return FromTDateTime(value).date().toString(QStringLiteral("yyyy-MM-dd")); }

// Fields that form no real date, such as 0/0/0 or 31 February, give 0, which stands for "no date"
// here.
TDateTime recordDate(quint16 y, quint16 m, quint16 d)
{
    const QDate date(y, m, d);
    return date.isValid() ? ToTDateTime(QDateTime(date, QTime(0, 0))) : 0;
}

// Counts from 1 and looks at the low 16 bits: 4 (binary 100) gives 3, 17 (binary 10001) gives 5,
// and 0 gives 0.
int highestBitPosition(int bits)
{
    int position = 0;
    for (int i = 0; i < 16; ++i)
        if (bits & (1 << i))
            position = i + 1;
    return position;
}

} // namespace

// ---- TTrigger -----------------------------------------------------------------------

TTrigger::TTrigger(TTriggers* Collection) : FTaskTrigger(NewTriggerRecord()), FTaskTriggers(Collection) {}

// Only the low byte of the record's field counts, and a value beyond the enum becomes ttUnknown,
// so callers can switch on the result without a range check.
TTriggerType TTrigger::TriggerType() const
{
    const int type = FTaskTrigger.TriggerType & 0xFF;
    return type <= ttUnknown ? TTriggerType(type) : ttUnknown;
}

void TTrigger::SetTriggerType(TTriggerType Value) { FTaskTrigger.TriggerType = Value; }

void TTrigger::setFlag(quint32 flag, bool on)
{
    FTaskTrigger.rgFlags = on ? (FTaskTrigger.rgFlags | flag) : (FTaskTrigger.rgFlags & ~flag);
}

// The definition's start boundary wins when it has text; otherwise the date comes from the record,
// at midnight.
TDateTime TTrigger::GetStartVistaDateTime() const
{
    if (FInterfaceVista && !FInterfaceVista->startBoundary.isEmpty())
        return TaskDateTimeToDateTime(FInterfaceVista->startBoundary);
    if (FTaskTrigger.wBeginYear == 0 && FTaskTrigger.wBeginMonth == 0 && FTaskTrigger.wBeginDay == 0)
        return 0;
    return recordDate(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay);
}

TDateTime TTrigger::BeginDate() const
{
    if (vista())
        return GetStartVistaDateTime();
    return recordDate(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay);
}

// Only the date of Value is used. Under the newer interface the boundary is rebuilt from that date
// and the record's start time, so a new time has to be in the record before this call.
void TTrigger::SetBeginDate(TDateTime Value)
{
    const QDate date = FromTDateTime(Value).date();
    FTaskTrigger.wBeginYear = quint16(date.year());
    FTaskTrigger.wBeginMonth = quint16(date.month());
    FTaskTrigger.wBeginDay = quint16(date.day());
    if (vista())
        FInterfaceVista->startBoundary = dateText(Value) + QLatin1Char('T') + TimeOfDayText();
}

TDateTime TTrigger::EndDate() const
{
    return recordDate(FTaskTrigger.wEndYear, FTaskTrigger.wEndMonth, FTaskTrigger.wEndDay);
}

// Goes to the record alone and does not set the HasEndDate flag. The date reaches a definition
// only when that flag is set and a type writer runs.
void TTrigger::SetEndDate(TDateTime Value)
{
    const QDate date = FromTDateTime(Value).date();
    FTaskTrigger.wEndYear = quint16(date.year());
    FTaskTrigger.wEndMonth = quint16(date.month());
    FTaskTrigger.wEndDay = quint16(date.day());
}

TDateTime TTrigger::StartTime() const
{
    if (FTaskTrigger.wStartHour > 23 || FTaskTrigger.wStartMinute > 59)
        return 0;
    // A TDateTime holds the time as a fraction of a day: 06:30 is 390 minutes, and 390 / 1440 is
    // about 0.271.
    return (FTaskTrigger.wStartHour * 60 + FTaskTrigger.wStartMinute) / 1440.0;
}

// Keeps hours and minutes and drops seconds. The definition's start boundary is not touched here;
// it takes the new time at the next SetBeginDate or type writer.
void TTrigger::SetStartTime(TDateTime Value)
{
    const QTime time = FromTDateTime(Value).time();
    FTaskTrigger.wStartHour = quint16(time.hour());
    FTaskTrigger.wStartMinute = quint16(time.minute());
}

bool TTrigger::KillAtDurationEnd() const
{
    return vista() ? FInterfaceVista->stopAtDurationEnd : bool(FTaskTrigger.rgFlags & TriggerFlag::KillAtDurationEnd);
}

// The record is updated under both interfaces, but the getter reads the definition when there is
// one, so both have to be written. Duration, Interval and Enabled follow the same pattern.
void TTrigger::SetKillAtDurationEnd(bool Value)
{
    setFlag(TriggerFlag::KillAtDurationEnd, Value);
    if (vista())
        FInterfaceVista->stopAtDurationEnd = Value;
}

quint32 TTrigger::Duration() const
{
    return vista() ? quint32(DurationToMinutes(FInterfaceVista->repetitionDuration)) : FTaskTrigger.MinutesDuration;
}

// The record holds plain minutes and the definition a duration text, so the value is converted on
// the way in and back again in Duration.
void TTrigger::SetDuration(quint32 Value)
{
    FTaskTrigger.MinutesDuration = Value;
    if (vista())
        FInterfaceVista->repetitionDuration = MinutesToDuration(Value);
}

quint32 TTrigger::Interval() const
{
    return vista() ? quint32(DurationToMinutes(FInterfaceVista->repetitionInterval)) : FTaskTrigger.MinutesInterval;
}

void TTrigger::SetInterval(quint32 Value)
{
    FTaskTrigger.MinutesInterval = Value;
    if (vista())
        FInterfaceVista->repetitionInterval = MinutesToDuration(Value);
}

// Under the newer interface a trigger has an enabled value of its own; that is the one
// read and written, so switching a trigger off leaves the rest of the task as it is.
bool TTrigger::Enabled() const
{
    return vista() ? FInterfaceVista->enabled : !(FTaskTrigger.rgFlags & TriggerFlag::Disabled);
}

void TTrigger::SetEnabled(bool Value)
{
    // The record stores the opposite sense, a Disabled flag, hence the negation.
    setFlag(TriggerFlag::Disabled, !Value);
    if (vista())
        FInterfaceVista->enabled = Value;
}

// Runs the full day-of-week writer, so boundaries, days, months and delay are also written again
// from the record and fields.
void TTrigger::SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks Value)
{
    FVistaMDOWWeeks = Value;
    if (vista())
        SetMonthlyDOWTrigger();
}

// An unchanged value returns early, which avoids a needless rewrite of the whole monthly trigger.
void TTrigger::SetRunOnLastDayOfMonth(bool Value)
{
    if (Value == FRunOnLastDayOfMonth)
        return;
    FRunOnLastDayOfMonth = Value;
    if (vista())
        SetMonthlyTrigger();
}

// Common body of the five delay setters: field is the delay kept for one trigger type and writer
// is the method that puts that type into the definition. Under the older interface the value stays
// in the field, since no writer runs.
void TTrigger::setDelay(quint32& field, quint32 value, void (TTrigger::*writer)())
{
    if (value == field)
        return;
    field = value;
    if (vista())
        (this->*writer)();
}

void TTrigger::SetTimeTriggerRundomDelayMinutes(quint32 V) { setDelay(FTimeTriggerRundomDelayMinutes, V, &TTrigger::SetTimeTrigger); }
void TTrigger::SetDailyTriggerRundomDelayMinutes(quint32 V) { setDelay(FDailyTriggerRundomDelayMinutes, V, &TTrigger::SetDailyTrigger); }
void TTrigger::SetWeeklyTriggerRundomDelayMinutes(quint32 V) { setDelay(FWeeklyTriggerRundomDelayMinutes, V, &TTrigger::SetWeeklyTrigger); }
void TTrigger::SetMonthlyTriggerRundomDelayMinutes(quint32 V) { setDelay(FMonthlyTriggerRundomDelayMinutes, V, &TTrigger::SetMonthlyTrigger); }
void TTrigger::SetMonthlyDOWTriggerRundomDelayMinutes(quint32 V) { setDelay(FMonthlyDOWTriggerRundomDelayMinutes, V, &TTrigger::SetMonthlyDOWTrigger); }

// Pads both parts to two digits, so 9 hours and 5 minutes give "09:05:00". Seconds are fixed at 00
// because the record's start time has none.
QString TTrigger::TimeOfDayText() const
{
    return QStringLiteral("%1:%2:00")
        .arg(FTaskTrigger.wStartHour, 2, 10, QLatin1Char('0'))
        .arg(FTaskTrigger.wStartMinute, 2, 10, QLatin1Char('0'));
}

// Under the newer interface BeginDate reads the boundary already stored, while the time comes from
// the record. With "2024-03-05T08:00:00" stored and a start time of 09:30 set, the result is
// "2024-03-05T09:30:00".
QString TTrigger::StartBoundaryText() const { return dateText(BeginDate()) + QLatin1Char('T') + TimeOfDayText(); }

// The time part is fixed at midnight, since SetEndDate keeps only a date.
QString TTrigger::EndBoundaryText() const { return dateText(EndDate()) + QStringLiteral("T00:00:00"); }

// Needs a definition trigger, so callers check vista() first. The end is written only if the
// caller asks for it and the record's HasEndDate flag is set.
void TTrigger::writeBoundaries(bool withEnd)
{
    FInterfaceVista->startBoundary = StartBoundaryText();
    if (withEnd && HasEndDate())
        FInterfaceVista->endBoundary = EndBoundaryText();
}

// This is a setting of the whole task, so one idle, startup, logon or session trigger turns it on
// for the task's other triggers too.
void TTrigger::setStartWhenAvailable()
{
    FTaskTriggers->TaskItem()->NeedDefinition().settings.startWhenAvailable = true;
}

// The older interface's way back: converts the whole record into the work item's trigger. Under
// the newer interface FInterface is null and nothing happens.
void TTrigger::UpdateTrigger()
{
    if (!FInterface)
        return;
    RecordToTrigger(FTaskTrigger, *FInterface);
    FTaskTriggers->TaskItem()->MarkDirty();
}

void TTrigger::SetTimeTrigger()
{
    if (!vista())
        return;
    writeBoundaries(true);
    FInterfaceVista->randomDelay = MinutesToDuration(FTimeTriggerRundomDelayMinutes);
}

void TTrigger::SetDailyTrigger()
{
    if (!vista())
        return;
    writeBoundaries(true);
    const quint16 interval = FTaskTrigger.Type.Daily.DaysInterval;
    // An interval of 0 is written as 1, so the definition gets at least one day between runs. The
    // weekly writer does the same for weeks.
    FInterfaceVista->daysInterval = interval == 0 ? 1 : interval;
    FInterfaceVista->randomDelay = MinutesToDuration(FDailyTriggerRundomDelayMinutes);
}

void TTrigger::SetWeeklyTrigger()
{
    if (!vista())
        return;
    writeBoundaries(true);
    const quint16 interval = FTaskTrigger.Type.Weekly.WeeksInterval;
    FInterfaceVista->weeksInterval = interval == 0 ? 1 : interval;
    FInterfaceVista->daysOfWeek = FTaskTrigger.Type.Weekly.rgfDaysOfTheWeek;
    FInterfaceVista->randomDelay = MinutesToDuration(FWeeklyTriggerRundomDelayMinutes);
}

void TTrigger::SetMonthlyTrigger()
{
    if (!vista())
        return;
    writeBoundaries(true);
    // The day and month masks are copied bit for bit. The last day of the month travels
    // separately, in its own field.
    FInterfaceVista->daysOfMonth = FTaskTrigger.Type.MonthlyDate.rgfDays;
    FInterfaceVista->monthsOfYear = FTaskTrigger.Type.MonthlyDate.rgfMonths;
    FInterfaceVista->runOnLastDayOfMonth = FRunOnLastDayOfMonth;
    FInterfaceVista->randomDelay = MinutesToDuration(FMonthlyTriggerRundomDelayMinutes);
}

void TTrigger::SetMonthlyDOWTrigger()
{
    if (!vista())
        return;
    writeBoundaries(true);
    const TMonthlyDowTrigger& dow = FTaskTrigger.Type.MonthlyDOW;
    FInterfaceVista->daysOfWeek = dow.rgfDaysOfTheWeek;
    int weeks = 0;
    // The set can name several weeks while the record holds just one, so a set that isn't empty
    // takes precedence. First and last together give 1 + 16 = 17.
    if (!FVistaMDOWWeeks.isEmpty()) {
        weeks = int(FVistaMDOWWeeks.bits() & 15);
        FInterfaceVista->runOnLastWeekOfMonth = FVistaMDOWWeeks.contains(tvmdowLast);
        if (FVistaMDOWWeeks.contains(tvmdowLast))
            weeks += 16;
    } else {
        // The record numbers its week from 1, so week 3 becomes 1 << 2 = 4 and week 5, the last,
        // becomes 16. A week of 0 gives an empty mask instead of a negative shift.
        weeks = dow.wWhichWeek >= 1 ? 1 << (dow.wWhichWeek - 1) : 0;
        FInterfaceVista->runOnLastWeekOfMonth = dow.wWhichWeek == 5;
    }
    FInterfaceVista->weeksOfMonth = weeks;
    FInterfaceVista->monthsOfYear = dow.rgfMonths;
    FInterfaceVista->randomDelay = MinutesToDuration(FMonthlyDOWTriggerRundomDelayMinutes);
}

void TTrigger::SetIdleTrigger()
{
    if (!vista())
        return;
    setStartWhenAvailable();
    // An idle trigger gets a start boundary but no end, even when HasEndDate is set.
    writeBoundaries(false);
}

void TTrigger::SetBootTrigger()
{
    if (!vista())
        return;
    setStartWhenAvailable();
    writeBoundaries(true);
}

void TTrigger::SetLogonTrigger()
{
    if (!vista())
        return;
    setStartWhenAvailable();
    writeBoundaries(true);
    // An empty name leaves the definition's userId as it is, so clearing UserName does not remove
    // a user written earlier.
    if (!FUserName.isEmpty())
        FInterfaceVista->userId = FUserName;
}

void TTrigger::SetSessionStateTrigger()
{
    if (!vista())
        return;
    setStartWhenAvailable();
    // Follows the enum from ttOnConnect onwards: ttOnLock is two places further and so writes 7.
    // Reordering those enum values would change what is written.
    static const int changes[] = {3, 4, 7, 8};
    const TTriggerType type = TriggerType();
    if (type >= ttOnConnect && type <= ttOnUnlock)
        FInterfaceVista->stateChange = changes[type - ttOnConnect];
    if (!FUserName.isEmpty())
        FInterfaceVista->userId = FUserName;
    writeBoundaries(true);
}

// This and the other Get...Trigger readers use FInterfaceVista unchecked, so they may be called
// only under the newer interface. They also write: SetBeginDate rebuilds the start boundary with
// the record's time, so SetStartTime must come first.
TASK_TRIGGER TTrigger::GetTimeTrigger()
{
    SetBeginDate(GetStartVistaDateTime());
    FTimeTriggerRundomDelayMinutes = quint32(DurationToMinutes(FInterfaceVista->randomDelay));
    return FTaskTrigger;
}

TASK_TRIGGER TTrigger::GetDailyTrigger()
{
    SetBeginDate(GetStartVistaDateTime());
    FTaskTrigger.Type.Daily.DaysInterval = quint16(FInterfaceVista->daysInterval);
    FDailyTriggerRundomDelayMinutes = quint32(DurationToMinutes(FInterfaceVista->randomDelay));
    return FTaskTrigger;
}

TASK_TRIGGER TTrigger::GetWeeklyTrigger()
{
    SetBeginDate(GetStartVistaDateTime());
    FTaskTrigger.Type.Weekly.WeeksInterval = quint16(FInterfaceVista->weeksInterval);
    FTaskTrigger.Type.Weekly.rgfDaysOfTheWeek = quint16(FInterfaceVista->daysOfWeek);
    FWeeklyTriggerRundomDelayMinutes = quint32(DurationToMinutes(FInterfaceVista->randomDelay));
    return FTaskTrigger;
}

TASK_TRIGGER TTrigger::GetMonthlyTrigger()
{
    SetBeginDate(GetStartVistaDateTime());
    // Details live in a union, so the fields filled here mean something only while the trigger
    // type is the monthly one.
    FTaskTrigger.Type.MonthlyDate.rgfDays = FInterfaceVista->daysOfMonth;
    FTaskTrigger.Type.MonthlyDate.rgfMonths = quint16(FInterfaceVista->monthsOfYear);
    FRunOnLastDayOfMonth = FInterfaceVista->runOnLastDayOfMonth;
    FMonthlyTriggerRundomDelayMinutes = quint32(DurationToMinutes(FInterfaceVista->randomDelay));
    return FTaskTrigger;
}

TASK_TRIGGER TTrigger::GetMonthlyDOWTrigger()
{
    SetBeginDate(GetStartVistaDateTime());
    TMonthlyDowTrigger& dow = FTaskTrigger.Type.MonthlyDOW;
    dow.rgfDaysOfTheWeek = quint16(FInterfaceVista->daysOfWeek);
    const int weeks = FInterfaceVista->weeksOfMonth;
    if (weeks != 0) {
        // The record has room for one week, so it gets the latest: a mask of 17 gives week 5,
        // while the set keeps both first and last.
        dow.wWhichWeek = quint16(highestBitPosition(weeks));
        FVistaMDOWWeeks = TVistaMDOWWeeks::fromBits(quint32(weeks) & 31);
    } else {
        dow.wWhichWeek = FInterfaceVista->runOnLastWeekOfMonth ? 5 : 0;
    }
    // The last week can be marked by this flag alone, without its bit in weeksOfMonth, so it is
    // added to the set separately.
    if (FInterfaceVista->runOnLastWeekOfMonth)
        FVistaMDOWWeeks.include(tvmdowLast);
    dow.rgfMonths = quint16(FInterfaceVista->monthsOfYear);
    FMonthlyDOWTriggerRundomDelayMinutes = quint32(DurationToMinutes(FInterfaceVista->randomDelay));
    return FTaskTrigger;
}

// The scheduler's words for a trigger; both interfaces describe a stored trigger alike.
QString TTrigger::AsString() const
{
    if (FInterfaceVista)
        return ps::triggerText(*FInterfaceVista);
    // Describes the stored trigger, so under the older interface changes still waiting for
    // UpdateTrigger do not show in the text.
    if (FInterface)
        return ps::triggerText(*FInterface);
    // A trigger attached to neither interface is described from its record, through a temporary
    // definition.
    ps::TriggerDef copy;
    RecordToTrigger(FTaskTrigger, copy);
    return ps::triggerText(copy);
}

// ---- TTriggers ----------------------------------------------------------------------

TTriggers::TTriggers(TTaskItem* AOwner) : FTaskItem(AOwner) {}

TTriggers::~TTriggers() = default;

// Returns the task item's own list by reference, so adding or erasing here changes the task
// itself.
std::vector<TTrigger::TriggerRef>& TTriggers::definitionTriggers() const { return FTaskItem->TriggerList(); }

TTrigger* TTriggers::Add(TTriggerType ttype)
{
    auto& list = definitionTriggers();
    const bool v2 = FTaskItem->UsesVersion2();
    // Checked before anything is added, so a type without a counterpart in the newer interface
    // returns null and leaves the task unchanged.
    if (v2 && vistaType(ttype) < 0)
        return nullptr;
    auto trigger = std::make_shared<ps::TriggerDef>();
    if (v2)
        trigger->type = vistaType(ttype);
    // The list and the new item hold the same TriggerDef, which is how later writes through the
    // item reach the task.
    list.push_back(trigger);
    auto item = std::make_unique<TTrigger>(this);
    (v2 ? item->FInterfaceVista : item->FInterface) = trigger;
    item->SetTriggerType(ttype);
    FTaskItem->MarkDirty();
    FItems.push_back(std::move(item));
    // The collection keeps ownership. The pointer survives further Add calls, because the vector
    // moves only the unique_ptr, but not Delete of this item, Clear or InitTriggers.
    return FItems.back().get();
}

void TTriggers::Delete(int Index)
{
    // Throws ETriggerError for a bad index, before anything has changed.
    TTrigger* item = GetItem(Index);
    auto& list = definitionTriggers();
    const TTrigger::TriggerRef held = item->FInterfaceVista ? item->FInterfaceVista : item->FInterface;
    // Looks for the same object rather than trusting Index to be its position in the task's list.
    // If it is absent, the throw leaves both lists as they were.
    const auto it = std::find(list.begin(), list.end(), held);
    if (it == list.end())
        throw ps::PlatformError(ps::ResultCode::InvalidArgument,
                                QStringLiteral("The task has no trigger %1.").arg(Index));
    list.erase(it);
    FTaskItem->MarkDirty();
    FItems.erase(FItems.begin() + Index);
}

void TTriggers::Clear()
{
    auto& list = definitionTriggers();
    if (FTaskItem->UsesVersion2()) {
        list.clear();
    } else {
        // Removes just the triggers that these items hold, compared by pointer. The items must
        // live until the loop ends, since it reads FInterface from them.
        for (int i = Count() - 1; i >= 0; --i)
            list.erase(std::remove(list.begin(), list.end(), FItems[size_t(i)]->FInterface), list.end());
        FTaskItem->MarkDirty();
    }
    clearItems();
}

void TTriggers::clearItems() { FItems.clear(); }

// Replaces the items with new ones built from the task, so TTrigger pointers obtained earlier are
// no longer valid, and record changes not yet written back are lost.
void TTriggers::InitTriggers()
{
    clearItems();
    const auto& list = definitionTriggers();
    if (!FTaskItem->UsesVersion2()) {
        for (const auto& trigger : list) {
            auto item = std::make_unique<TTrigger>(this);
            item->FInterface = trigger;
            item->FTaskTrigger = TriggerToRecord(*trigger);
            FItems.push_back(std::move(item));
        }
        return;
    }
    for (const auto& trigger : list) {
        auto item = std::make_unique<TTrigger>(this);
        item->FInterfaceVista = trigger;
        TTrigger* t = item.get();
        FItems.push_back(std::move(item));
        // Must come before the readers below. They rebuild the start boundary from the record's
        // time, so without this line the stored time of day would be overwritten by that of a
        // fresh record.
        t->SetStartTime(TaskDateTimeToDateTime(trigger->startBoundary));
        switch (trigger->type) {
        case ps::TriggerTime: t->SetTriggerType(ttOnce); break;
        case ps::TriggerDaily: t->SetTriggerType(ttDaily); t->GetDailyTrigger(); break;
        case ps::TriggerWeekly: t->SetTriggerType(ttWeekly); t->GetWeeklyTrigger(); break;
        case ps::TriggerMonthly: t->SetTriggerType(ttMonthlyDate); t->GetMonthlyTrigger(); break;
        case ps::TriggerMonthlyDow: t->SetTriggerType(ttMonthlyDow); t->GetMonthlyDOWTrigger(); break;
        case ps::TriggerIdle: t->SetTriggerType(ttOnIdle); break;
        case ps::TriggerBoot: t->SetTriggerType(ttAtStartup); break;
        case ps::TriggerLogon: t->SetTriggerType(ttAtLogon); break;
        // A type with no case above becomes ttUnknown, for which UpdateTriggers writes nothing, so
        // its definition is left as it was read.
        default: t->SetTriggerType(ttUnknown); break;
        }
    }
}

void TTriggers::UpdateTriggers()
{
    const bool v2 = FTaskItem->UsesVersion2();
    for (const auto& item : FItems) {
        if (!v2) {
            item->UpdateTrigger();
            continue;
        }
        // The writer is picked by the item's current type, not by the type stored in the
        // definition.
        switch (item->TriggerType()) {
        case ttOnce: item->SetTimeTrigger(); break;
        case ttDaily: item->SetDailyTrigger(); break;
        case ttWeekly: item->SetWeeklyTrigger(); break;
        case ttMonthlyDate: item->SetMonthlyTrigger(); break;
        case ttMonthlyDow: item->SetMonthlyDOWTrigger(); break;
        case ttOnIdle: item->SetIdleTrigger(); break;
        case ttAtStartup: item->SetBootTrigger(); break;
        case ttAtLogon: item->SetLogonTrigger(); break;
        case ttOnConnect:
        case ttOnDisconnect:
        case ttOnLock:
        case ttOnUnlock: item->SetSessionStateTrigger(); break;
        case ttUnknown: break;
        }
    }
}

// Replaces the contents of AStrings. A single trigger is listed without a number; with two or
// more, numbering starts at 1.
void TTriggers::GetTriggerStrings(QStringList& AStrings) const
{
    AStrings.clear();
    if (FItems.empty())
        AStrings << QStringLiteral("<Task not scheduled>");
    else if (FItems.size() == 1)
        AStrings << FItems.front()->AsString();
    else
        for (size_t i = 0; i < FItems.size(); ++i)
            AStrings << QStringLiteral("%1. %2").arg(i + 1).arg(FItems[i]->AsString());
}

// Valid indexes run from 0 to Count() - 1; others throw, so the result is never null.
TTrigger* TTriggers::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ETriggerError(QString::fromLatin1(TaskTexts::TriggerIndexOutOfBounds).arg(Index));
    return FItems[size_t(Index)].get();
}

} // namespace components
