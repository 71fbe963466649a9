/*
 * Declares one trigger and the collection that owns a task's triggers, usable with either
 * scheduler interface. A TTrigger is tied to one interface by which of its two TriggerDef
 * references is set, and its accessors choose between record and definition accordingly. The
 * collection creates the items, attaches them to the task's list, and is the way back from an item
 * to its task. After editing, TTriggers::UpdateTriggers has to run so that values held only in the
 * record or fields reach the task.
 */
#pragma once
#include "components/taskscheduler/EnumSet.h"
#include "components/taskscheduler/TriggerRecord.h"
#include "components/taskscheduler/saUtils.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace components {

class TTaskItem;
class TTriggers;

// The order matters: the values are stored in the record as they are and also index the lookup
// tables in the source file. ttUnknown has to stay last, as it serves as the upper limit.
enum TTriggerType {
    ttOnce, ttDaily, ttWeekly, ttMonthlyDate, ttMonthlyDow, ttOnIdle, ttAtStartup, ttAtLogon,
    ttOnConnect, ttOnDisconnect, ttOnLock, ttOnUnlock, ttUnknown
};

// Each value is a bit position in the definition's weeksOfMonth, so first is 1, second 2, third 4,
// fourth 8 and last 16.
enum TVistaMDOWWeek { tvmdowFirst, tvmdowSecond, tvmdowThird, tvmdowFourth, tvmdowLast };
using TVistaMDOWWeeks = EnumSet<TVistaMDOWWeek>;

// One trigger of a task. It keeps a copy of the older interface's trigger record; under
// the older interface property writes change only the copy until UpdateTrigger, under the
// newer one some go to the task definition's trigger at once and the rest through the
// type writers (TTriggers::UpdateTriggers).
class TTrigger {
public:
    using TriggerRef = std::shared_ptr<platform::scheduler::TriggerDef>;

    explicit TTrigger(TTriggers* Collection);

    void UpdateTrigger();
    TDateTime GetStartVistaDateTime() const;
    // Null under the older interface. The caller shares the object with the task, so changing it
    // changes the task's trigger.
    TriggerRef GetVistaTrigger() const { return FInterfaceVista; }

    // The type writers do nothing under the older interface. They don't check the trigger's type,
    // so call the one that matches it.
    void SetTimeTrigger();
    void SetDailyTrigger();
    void SetWeeklyTrigger();
    void SetMonthlyTrigger();
    void SetMonthlyDOWTrigger();
    TASK_TRIGGER GetTimeTrigger();
    TASK_TRIGGER GetDailyTrigger();
    TASK_TRIGGER GetWeeklyTrigger();
    TASK_TRIGGER GetMonthlyTrigger();
    TASK_TRIGGER GetMonthlyDOWTrigger();

    TTriggerType TriggerType() const;
    void SetTriggerType(TTriggerType Value);
    // Returns a copy. To change a detail, edit the copy, pass it to SetDetails, then update the
    // triggers.
    _TRIGGER_TYPE_UNION Details() const { return FTaskTrigger.Type; }
    void SetDetails(const _TRIGGER_TYPE_UNION& Value) { FTaskTrigger.Type = Value; }
    TDateTime BeginDate() const;
    void SetBeginDate(TDateTime Value);
    TDateTime EndDate() const;
    void SetEndDate(TDateTime Value);
    TDateTime StartTime() const;
    void SetStartTime(TDateTime Value);
    bool HasEndDate() const { return FTaskTrigger.rgFlags & TriggerFlag::HasEndDate; }
    // Must be set along with SetEndDate, or the writers leave the end date out.
    void SetHasEndDate(bool Value) { setFlag(TriggerFlag::HasEndDate, Value); }
    bool KillAtDurationEnd() const;
    void SetKillAtDurationEnd(bool Value);
    quint32 Duration() const;
    void SetDuration(quint32 Value);
    quint32 Interval() const;
    void SetInterval(quint32 Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString UserName() const { return FUserName; }
    // Kept in the field until the logon or session writer runs; the writers of the other types
    // ignore it.
    void SetUserName(const QString& Value) { FUserName = Value; }
    quint32 ConnectionType() const { return FConnectionType; }
    void SetConnectionType(quint32 Value) { FConnectionType = Value; }
    TVistaMDOWWeeks VistaMonthlyDOWWeeks() const { return FVistaMDOWWeeks; }
    void SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks Value);
    bool RunOnLastDayOfMonth() const { return FRunOnLastDayOfMonth; }
    void SetRunOnLastDayOfMonth(bool Value);
    quint32 TimeTriggerRundomDelayMinutes() const { return FTimeTriggerRundomDelayMinutes; }
    void SetTimeTriggerRundomDelayMinutes(quint32 Value);
    quint32 DailyTriggerRundomDelayMinutes() const { return FDailyTriggerRundomDelayMinutes; }
    void SetDailyTriggerRundomDelayMinutes(quint32 Value);
    quint32 WeeklyTriggerRundomDelayMinutes() const { return FWeeklyTriggerRundomDelayMinutes; }
    void SetWeeklyTriggerRundomDelayMinutes(quint32 Value);
    quint32 MonthlyTriggerRundomDelayMinutes() const { return FMonthlyTriggerRundomDelayMinutes; }
    void SetMonthlyTriggerRundomDelayMinutes(quint32 Value);
    quint32 MonthlyDOWTriggerRundomDelayMinutes() const { return FMonthlyDOWTriggerRundomDelayMinutes; }
    void SetMonthlyDOWTriggerRundomDelayMinutes(quint32 Value);
    QString AsString() const;

private:
    friend class TTriggers;
    void SetIdleTrigger();
    void SetBootTrigger();
    void SetLogonTrigger();
    void SetSessionStateTrigger();
    QString TimeOfDayText() const;
    QString StartBoundaryText() const;
    QString EndBoundaryText() const;
    void writeBoundaries(bool withEnd);
    void setFlag(quint32 flag, bool on);
    void setDelay(quint32& field, quint32 value, void (TTrigger::*writer)());
    void setStartWhenAvailable();
    // Decides in nearly every accessor whether the definition is used alongside the record.
    bool vista() const { return FInterfaceVista != nullptr; }

    // The collection sets one of these two references and leaves the other null. Ownership is
    // shared with the task's list.
    TriggerRef FInterface;      // older interface: the work item's trigger
    TriggerRef FInterfaceVista; // newer interface: the definition's trigger
    TASK_TRIGGER FTaskTrigger;
    // Not owned; the collection owns this trigger and so has to outlive it.
    TTriggers* FTaskTriggers;
    quint32 FConnectionType = 0;
    QString FUserName;
    // When empty, the single week in the record is used instead.
    TVistaMDOWWeeks FVistaMDOWWeeks;
    bool FRunOnLastDayOfMonth = false;
    // One delay per trigger type, so a value set for one type is not written for another.
    quint32 FMonthlyTriggerRundomDelayMinutes = 0;
    quint32 FWeeklyTriggerRundomDelayMinutes = 0;
    quint32 FMonthlyDOWTriggerRundomDelayMinutes = 0;
    quint32 FDailyTriggerRundomDelayMinutes = 0;
    quint32 FTimeTriggerRundomDelayMinutes = 0;
};

// The triggers of one task.
class TTriggers {
public:
    explicit TTriggers(TTaskItem* AOwner);
    ~TTriggers();

    // Returns null when the newer interface has no such type. The collection owns the result.
    TTrigger* Add(TTriggerType ttype);
    void Delete(int Index);
    void Clear();
    void InitTriggers();
    void UpdateTriggers();
    void GetTriggerStrings(QStringList& AStrings) const;
    TTrigger* GetItem(int Index) const;
    TTrigger* Items(int Index) const { return GetItem(Index); }
    int Count() const { return int(FItems.size()); }
    TTaskItem* TaskItem() const { return FTaskItem; }

private:
    void clearItems();
    std::vector<TTrigger::TriggerRef>& definitionTriggers() const;

    // Not owned. The task item must outlive the collection, which reaches the trigger list through
    // it.
    TTaskItem* FTaskItem;
    std::vector<std::unique_ptr<TTrigger>> FItems;
};

} // namespace components
