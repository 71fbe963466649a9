/*
 * Declares one scheduled task as an object with a single set of properties over two forms of
 * storage: a work item with a dirty mark for the older interface, and a task definition plus its
 * registration for the newer one. The scheduler constructs the item, sets its stored name and then
 * may hand it one of these forms through HoldWorkItem or HoldDefinition. An item that is only
 * listed under the older interface starts with nothing but its name. The scheduler's list owns the
 * items, so a pointer to one must not be kept across a refresh or a deletion.
 */
#pragma once
#include "components/taskscheduler/EnumSet.h"
#include "components/taskscheduler/TTriggers.h"
#include "components/taskscheduler/saUtils.h"
#include "platform/scheduler/TaskDefinition.h"
#include <QIODevice>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QWidget;

namespace components {

// Handled only through pointers in this header, so the forward declaration is enough and the
// scheduler's own header need not be included here.
class TTaskScheduler;

enum TTaskFlag {
    tfInteractive, tfDeleteWhenDone, tfDisabled, tfHidden, tfRunOnlyIfLoggedOn, tfStartOnlyIfIdle,
    tfSystemRequired, tfKillOnIdleEnd, tfRestartOnIdleResume, tfDontStartIfOnBatteries,
    tfKillIfGoingOnBatteries, tfRunIfConnectedToInternet
};
using TTaskFlags = EnumSet<TTaskFlag>;

// Some members have the opposite sense to their TTaskFlag counterparts: a disabled task carries
// tfDisabled there but lacks tfvEnabled here, so the two sets cannot be copied bit for bit.
enum TTaskVistaFlag {
    tfvAllowDemandStart, tfvAllowHardTerminate, tfvDisallowStartIfOnBatteries, tfvStopIfGoingOnBatteries,
    tfvEnabled, tfvHidden, tfvRunOnlyIfIdle, tfvStopOnIdleEnd, tfvRestartOnIdle, tfvRunOnlyIfNetworkAvailable,
    tfvStartWhenAvailable, tfvWakeToRun, tfvNeedLogon
};
using TTaskVistaFlags = EnumSet<TTaskVistaFlag>;

enum TTaskPriority { tpIdle, tpNormal, tpHigh, tpRealTime };

// The ts2 members follow the order of the Task Scheduler 2.0 states 0 to 4. With ts2Unknown at 8,
// state 3 (ready) corresponds to 8 + 3 = 11, which is ts2Ready. Inserting or reordering members
// breaks that match.
enum TTaskStatus {
    tsReady, tsRunning, tsDisabled, tsHasNotRun, tsNoMoreRuns, tsNotScheduled, tsTerminated, tsNoValidTriggers,
    ts2Unknown, ts2Disabled, ts2Queued, ts2Ready, ts2Running
};

// Same order and values as the Task Scheduler 2.0 instance policies, from 0 for parallel to 3 for
// stopping the existing instance.
enum TTaskInstancesPolicy { tipParallel, tipQueue, tipIgnoreNew, tipStopExisting };

enum TTaskCompatibility {
    tcCompatibilityAT, tcCompatibilityXP, tcCompatibilityVista, tcCompatibilityWin7, tcCompatibilityWin10,
    tcCompatibilityUnkn1, tcCompatibilityUnkn2
};

enum TPageType { ptTask, ptSchedule, ptSettings };
using TPageTypes = EnumSet<TPageType>;

struct TIdleTime {
    quint16 wIdleMinutes = 0;
    quint16 wDeadlineMinutes = 0;
};

using TDateTimeArray = std::vector<TDateTime>;
using TIntegerArray = std::vector<qint32>;

// What the item holds of the older interface: the work item, a copy of the task file
// with its unsaved changes.
struct WorkItem {
    platform::scheduler::StoredTask task;
    // Worked out once by the scheduler's workItemOf from the root folder and the task's name. A
    // later change to the name inside the task does not change this path by itself.
    QString file;
    // Stays false for a task loaded from the store. CreateNewItem sets it to true for a new task,
    // which has no stored copy yet.
    bool dirty = false;
};

// What the item holds of the newer interface once the task is registered.
struct RegisteredTask {
    QString folder;
    QString name;
};

// One scheduled task of a TTaskScheduler; see the scheduler for the two interfaces.
class TTaskItem {
public:
    explicit TTaskItem(TTaskScheduler* ATaskManager);
    ~TTaskItem();

    void Activate();
    void Deactivate(bool SaveChanges);
    void Save();
    void Save(const QString& AName);
    void SetAccountInformation(const QString& AAccountName, const QString& APassword);
    void GetBinaryData(QIODevice& AStream);
    void SetBinaryData(QIODevice& AStream);
    void Run();
    void Terminate();
    void EditWorkItem();
    void DisplayTaskPages(QWidget* AParentWnd, TPageTypes APages, const QString& ACaption);
    void GetRunTimes(TDateTime ABeginTime, TDateTime AEndTime, quint16& ACount, TDateTimeArray& TimesArray);
    bool GetVistaFlag(TTaskVistaFlag Flag);
    void SetVistaFlag(TTaskVistaFlag Flag, bool Value);
    void InsertAction(qint32 AType);
    void RemoveAction(qint32 AIndex);
    void GetTasksLists(QStringList& AList1, QStringList& AList2);
    void GetTasksLists(QStringList& AList1, QStringList& AList2, TIntegerArray& AActions);
    void GetTimeProperties(std::array<QString, 6>& arr);
    void SetTimeProperties(const std::array<QString, 6>& arr);

    QString Name() const;
    QString ApplicationName();
    void SetApplicationName(const QString& Value);
    QString Parameters();
    void SetParameters(const QString& Value);
    QString WorkingDirectory();
    void SetWorkingDirectory(const QString& Value);
    QString Comment();
    void SetComment(const QString& Value);
    QString Creator();
    void SetCreator(const QString& Value);
    QString AccountName();
    TTaskFlags Flags();
    void SetFlags(TTaskFlags Value);
    TTaskPriority Priority();
    void SetPriority(TTaskPriority Value);
    quint32 MaxRunTime();
    void SetMaxRunTime(quint32 Value);
    TIdleTime IdleTime();
    void SetIdleTime(TIdleTime Value);
    bool IsDirty();
    QString CurFile();
    quint32 ExitCode();
    TDateTime MostRecentRunTime();
    TDateTime NextRunTime();
    TTaskStatus Status();
    TTriggers* Triggers();
    QString TriggerString();
    TTaskCompatibility TaskCompatibility();
    void SetTaskCompatibility(TTaskCompatibility Value);
    TTaskInstancesPolicy TaskInstancesPolicy();
    void SetTaskInstancesPolicy(TTaskInstancesPolicy Value);
    TTaskVistaFlags VistaFlags();
    void SetVistaFlags(TTaskVistaFlags Value);
    // Index of the selected action, starting at 0. The setter stores any number without a range
    // check, so code that uses the index has to cope with a negative one or one past the last
    // action.
    qint32 CurrentAction() const { return CurrentTask; }
    void SetCurrentAction(qint32 Value) { CurrentTask = Value; }
    qint32 ActionsCount();
    QString MailSendTo();
    void SetMailSendTo(const QString& Value);
    QString MailSendFrom();
    void SetMailSendFrom(const QString& Value);
    QString MailSubject();
    void SetMailSubject(const QString& Value);
    QString MailContent();
    void SetMailContent(const QString& Value);
    QString MailServer();
    void SetMailServer(const QString& Value);
    QString MessTitle();
    void SetMessTitle(const QString& Value);
    QString MessText();
    void SetMessText(const QString& Value);
    // Hands out shared ownership, so a definition obtained here can outlive the item and the
    // scheduler's list.
    std::shared_ptr<platform::scheduler::TaskDefinition> TaskDefinition() const;
    TTaskScheduler* TaskScheduler() const { return FTaskManager; }

    // For the scheduler and the triggers.
    const QString& StoredName() const { return FTaskName; }
    // The scheduler sorts and searches its list by this name, and setting it does not move the
    // item. Set it before the item is inserted; renaming a listed item can leave the list out of
    // order for the binary search.
    void SetStoredName(const QString& Value) { FTaskName = Value; }
    // Takes ownership and destroys any work item held before, so references into the old one end
    // here.
    void HoldWorkItem(std::unique_ptr<WorkItem> Item) { FWorkItem = std::move(Item); }
    // Registered is null for a task that has just been created and not yet registered. For a task
    // read from the store it carries the folder and name it was found under.
    void HoldDefinition(std::shared_ptr<platform::scheduler::TaskDefinition> Definition,
                        std::shared_ptr<RegisteredTask> Registered);
    bool UsesVersion2() const;
    WorkItem& NeedWorkItem();
    platform::scheduler::TaskDefinition& NeedDefinition();
    // The trigger list of the interface in use.
    std::vector<std::shared_ptr<platform::scheduler::TriggerDef>>& TriggerList();
    void MarkDirty();

private:
    platform::scheduler::StoredTask NeedRegistered();
    platform::scheduler::TaskDefinition& NeedEither();
    // Being noreturn, these two must leave by throwing; returning normally would be undefined
    // behaviour. In exchange, a function with a result can end a branch with such a call and no
    // return statement.
    [[noreturn]] void NotAvailable() const;
    [[noreturn]] void NotActivated() const;
    platform::scheduler::ActionDef& EnsureAction();
    platform::scheduler::ActionDef* CurrentActionDef();
    platform::scheduler::ActionDef& legacyAction();
    void registerDefinition(const QString& name, const QString& userId);
    // The text field is passed as a pointer to member, so one getter and one setter can serve
    // several string properties of an action.
    QString actionText(QString platform::scheduler::ActionDef::*field, int type);
    void setActionText(QString platform::scheduler::ActionDef::*field, int type, const QString& value);
    QString definitionText(QString platform::scheduler::TaskDefinition::*field);
    void setDefinitionText(QString platform::scheduler::TaskDefinition::*field, const QString& value);

    std::unique_ptr<WorkItem> FWorkItem;                                       // FInterface, older interface
    std::shared_ptr<RegisteredTask> FRegistered;                               // FInterface, newer interface
    // Not owned. The scheduler passes itself in when it constructs the item and destroys its items
    // in its own destructor, so the pointer outlasts the item.
    TTaskScheduler* FTaskManager;
    QString FTaskName;
    std::unique_ptr<TTriggers> FTriggers;
    std::shared_ptr<platform::scheduler::TaskDefinition> FTaskDefinition;
    qint32 CurrentTask = 0;
    QString FTaskSched2UserID; // passwords for the account are taken and dropped, never kept
};

} // namespace components
