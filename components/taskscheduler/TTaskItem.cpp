/*
 * Presents one scheduled task through two interfaces, and nearly every method first asks
 * UsesVersion2() which one applies. The older one holds a WorkItem with a dirty flag, loaded by
 * Activate; the newer one holds a TaskDefinition handed in through HoldDefinition, plus the folder
 * and name it is registered under. Property setters change only what is held, and Save or
 * Deactivate(true) writes it to the manager's store; SetAccountInformation in the newer interface
 * registers at once. The Need... methods raise when nothing is held, so callers use their result
 * without a test.
 */
#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "components/taskscheduler/TaskErrors.h"
#include "platform/scheduler/Durations.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/ServiceControl.h"
#include "platform/scheduler/TaskStatus.h"
#include "platform/scheduler/TriggerSchedule.h"
#include <QTimeZone>
#include <cmath>

namespace components {

namespace ps = platform::scheduler;

namespace {

// Stands for "no limit" in the run time properties, where the stored form is "PT0S".
constexpr quint32 Infinite = 4294967295u;
constexpr qint64 MaxLegacyData = 65535;
constexpr int MaxRunTimes = 65535;

// Older-interface flags against the task settings; the flags with no setting of their
// own are kept as they are.
struct FlagSetting {
    TTaskFlag flag;
    bool ps::TaskSettings::*setting;
    // True where flag and setting have opposite senses: tfDisabled is on when `enabled` is false.
    // Comparing with != against this member converts in both directions.
    bool inverted;
};
const FlagSetting FlagSettings[] = {
    {tfDisabled, &ps::TaskSettings::enabled, true},
    {tfHidden, &ps::TaskSettings::hidden, false},
    {tfStartOnlyIfIdle, &ps::TaskSettings::runOnlyIfIdle, false},
    {tfSystemRequired, &ps::TaskSettings::wakeToRun, false},
    {tfKillOnIdleEnd, &ps::TaskSettings::stopOnIdleEnd, false},
    {tfRestartOnIdleResume, &ps::TaskSettings::restartOnIdle, false},
    {tfDontStartIfOnBatteries, &ps::TaskSettings::disallowStartIfOnBatteries, false},
    {tfKillIfGoingOnBatteries, &ps::TaskSettings::stopIfGoingOnBatteries, false},
    {tfRunIfConnectedToInternet, &ps::TaskSettings::runOnlyIfNetworkAvailable, false},
};
// These two have no counterpart in TaskSettings, so they live as raw bits in legacyFlags.
const TTaskFlags KeptFlags{tfInteractive, tfDeleteWhenDone};

// Newer-interface settings flags; tfvNeedLogon is the principal's logon type.
bool ps::TaskSettings::*vistaSetting(TTaskVistaFlag flag)
{
    switch (flag) {
    case tfvAllowDemandStart: return &ps::TaskSettings::allowDemandStart;
    case tfvAllowHardTerminate: return &ps::TaskSettings::allowHardTerminate;
    case tfvDisallowStartIfOnBatteries: return &ps::TaskSettings::disallowStartIfOnBatteries;
    case tfvStopIfGoingOnBatteries: return &ps::TaskSettings::stopIfGoingOnBatteries;
    case tfvEnabled: return &ps::TaskSettings::enabled;
    case tfvHidden: return &ps::TaskSettings::hidden;
    case tfvRunOnlyIfIdle: return &ps::TaskSettings::runOnlyIfIdle;
    case tfvStopOnIdleEnd: return &ps::TaskSettings::stopOnIdleEnd;
    case tfvRestartOnIdle: return &ps::TaskSettings::restartOnIdle;
    case tfvRunOnlyIfNetworkAvailable: return &ps::TaskSettings::runOnlyIfNetworkAvailable;
    case tfvStartWhenAvailable: return &ps::TaskSettings::startWhenAvailable;
    case tfvWakeToRun: return &ps::TaskSettings::wakeToRun;
    // tfvNeedLogon ends here as well. Callers must handle it before they use the pointer.
    default: return nullptr;
    }
}

// A missing moment becomes 0, which the run time properties use for "no such run". Others are
// turned into local time first.
TDateTime runTimeValue(const std::optional<QDateTime>& moment)
{
    return moment ? SystemTimeToDateTimeUnchecked(ToSystemTime(moment->toLocalTime())) : 0;
}

// The newer interface keeps data in an even number of bytes, so 5 bytes are stored, and read back,
// as 6 with a zero at the end.
QByteArray evenLength(QByteArray bytes)
{
    if (bytes.size() % 2)
        bytes.append('\0');
    return bytes;
}

} // namespace

TTaskItem::TTaskItem(TTaskScheduler* ATaskManager)
    : FTaskManager(ATaskManager), FTriggers(std::make_unique<TTriggers>(this))
{
}

TTaskItem::~TTaskItem() = default;

// ---- what the item holds ------------------------------------------------------------

bool TTaskItem::UsesVersion2() const { return FTaskManager->RunningVistaOrLater(); }

// Definition and registration are replaced together so that they belong to the same task. With a
// null Registered, the methods that go through NeedRegistered raise until the definition has been
// saved.
void TTaskItem::HoldDefinition(std::shared_ptr<ps::TaskDefinition> Definition, std::shared_ptr<RegisteredTask> Registered)
{
    FTaskDefinition = std::move(Definition);
    FRegistered = std::move(Registered);
}

void TTaskItem::NotActivated() const
{
    throw ETaskError(QString::fromLatin1(TaskTexts::NotActivated).arg(Name()));
}

void TTaskItem::NotAvailable() const
{
    // NotActivated throws, so the second error is reached only when something is held and the
    // interface in use lacks the member asked for.
    if (!FTaskDefinition && !FRegistered && !FWorkItem)
        NotActivated();
    throw ps::PlatformError(ps::ResultCode::NoInterface, QStringLiteral("No such interface supported"));
}

WorkItem& TTaskItem::NeedWorkItem()
{
    if (!FWorkItem)
        NotActivated();
    return *FWorkItem;
}

ps::TaskDefinition& TTaskItem::NeedDefinition()
{
    if (!FTaskDefinition)
        NotActivated();
    return *FTaskDefinition;
}

// Both interfaces end in the same TaskDefinition type, which lets the texts and triggers share one
// code path. The reference is good only while the item holds that definition.
ps::TaskDefinition& TTaskItem::NeedEither()
{
    return UsesVersion2() ? NeedDefinition() : NeedWorkItem().task.definition;
}

// The task as the scheduler has it: the work item, or the registered task as stored.
ps::StoredTask TTaskItem::NeedRegistered()
{
    // The two branches differ in freshness. The work item is the copy in memory, including unsaved
    // changes, with the run state of its last load or Save(). The newer branch loads from the
    // store at each call and does not see unsaved changes in FTaskDefinition.
    if (!UsesVersion2())
        return NeedWorkItem().task;
    if (!FRegistered)
        NotActivated();
    auto task = FTaskManager->NeedStore().load(FRegistered->folder, FRegistered->name);
    if (!task)
        throw ps::PlatformError(ps::ResultCode::FileNotFound,
                                QStringLiteral("The task \"%1\" does not exist.").arg(FRegistered->name));
    return *task;
}

std::vector<std::shared_ptr<ps::TriggerDef>>& TTaskItem::TriggerList() { return NeedEither().triggers; }

// Does nothing without a work item, so setters shared by both interfaces can call it without
// asking which is in use.
void TTaskItem::MarkDirty()
{
    if (FWorkItem)
        FWorkItem->dirty = true;
}

std::shared_ptr<ps::TaskDefinition> TTaskItem::TaskDefinition() const
{
    return UsesVersion2() ? FTaskDefinition : nullptr;
}

// ---- activation and saving ----------------------------------------------------------

void TTaskItem::Activate()
{
    if (!UsesVersion2()) {
        ps::TaskStore& store = FTaskManager->NeedStore();
        // The old work item goes before the load. Activating again therefore discards unsaved
        // changes, and a failed load leaves the item not activated.
        FWorkItem.reset();
        const auto task = store.load(QStringLiteral("\\"), TTaskScheduler::StripJobExtension(FTaskName));
        if (!task)
            throw ESchedulerError(QString::fromLatin1(TaskTexts::CouldNotActivate).arg(Name()));
        FWorkItem = std::make_unique<WorkItem>();
        FWorkItem->task = *task;
        FWorkItem->file = store.taskFile(QStringLiteral("\\"), task->definition.name);
    }
    // Must follow the loading above, since in the older interface TriggerList reaches the triggers
    // through the work item.
    FTriggers->InitTriggers();
}

void TTaskItem::registerDefinition(const QString& name, const QString& userId)
{
    // Works on a clone so that the name and user given here go to the store while the held
    // definition keeps its own.
    ps::TaskDefinition definition = NeedDefinition().clone();
    definition.name = name;
    // An empty userId means "leave the account as the definition has it".
    if (!userId.isEmpty())
        definition.userId = userId;
    const QString folder = FTaskManager->FolderPath();
    const ps::StoredTask stored = FTaskManager->NeedStore().save(folder, definition);
    // From here on NeedRegistered finds the task under this folder and the name the store
    // returned, even if the manager's current folder changes later.
    FRegistered = std::make_shared<RegisteredTask>(RegisteredTask{folder, stored.definition.name});
}

void TTaskItem::Deactivate(bool SaveChanges)
{
    if (UsesVersion2()) {
        // The newer interface keeps no dirty flag, so asking to save registers the definition
        // whether or not it changed. It stays held afterwards.
        if (SaveChanges)
            registerDefinition(TTaskScheduler::StripJobExtension(FTaskName), FTaskSched2UserID);
        return;
    }
    // Raises when there is no work item, so a second call in a row raises too.
    WorkItem& item = NeedWorkItem();
    if (SaveChanges && item.dirty) {
        // The triggers have to be brought up to date before the definition is written. Should
        // either step raise, the reset below is not reached and the changes are still held.
        FTriggers->UpdateTriggers();
        FTaskManager->NeedStore().save(QStringLiteral("\\"), item.task.definition);
    }
    FWorkItem.reset();
}

void TTaskItem::Save()
{
    if (UsesVersion2()) {
        registerDefinition(TTaskScheduler::StripJobExtension(FTaskName), FTaskSched2UserID);
        return;
    }
    WorkItem& item = NeedWorkItem();
    // Only the run state is taken from the stored result; the definition in memory stays the one
    // being edited. The dirty flag is cleared after the store has accepted it.
    item.task.run = FTaskManager->NeedStore().save(QStringLiteral("\\"), item.task.definition).run;
    item.dirty = false;
}

void TTaskItem::Save(const QString& AName)
{
    if (UsesVersion2()) {
        NeedDefinition();
        registerDefinition(TTaskScheduler::StripJobExtension(AName), FTaskSched2UserID);
    } else {
        WorkItem& item = NeedWorkItem();
        ps::TaskStore& store = FTaskManager->NeedStore();
        item.task.definition.name = TTaskScheduler::StripJobExtension(AName);
        const ps::StoredTask stored = store.save(QStringLiteral("\\"), item.task.definition);
        // The name is read back from the store so that later loads and the file path agree with
        // what was written.
        item.task.definition.name = stored.definition.name;
        item.file = store.taskFile(QStringLiteral("\\"), stored.definition.name);
        item.dirty = false;
    }
    // Comes last, so a save that raises leaves the item under its former name. Name() strips the
    // extension added here.
    FTaskName = TTaskScheduler::AddJobExtension(AName);
}

void TTaskItem::SetAccountInformation(const QString& AAccountName, const QString& APassword)
{
    if (!UsesVersion2()) {
        ps::TaskDefinition& d = NeedWorkItem().task.definition;
        // The older interface only notes the account, and it reaches the store with the next save.
        // Without a password the logon type stays as it was.
        d.userId = AAccountName;
        if (!APassword.isEmpty())
            d.logonType = ps::LogonPassword;
        MarkDirty();
        return;
    }
    ps::TaskDefinition& d = NeedDefinition();
    d.userId = AAccountName;
    FTaskSched2UserID = AAccountName;
    if (!APassword.isEmpty()) {
        // The logon type is switched to password for this registration only and then put back in
        // the held definition. The account name stays in FTaskSched2UserID, so later saves
        // register under it.
        const int logonType = d.logonType;
        d.logonType = ps::LogonPassword;
        const auto registered = FRegistered;
        registerDefinition(Name(), AAccountName);
        FRegistered = registered; // registered here for the account only
        d.logonType = logonType;
        return;
    }
    // Without a password there are two cases: no account at all means the service account
    // "System", while a named account runs with that user's interactive session.
    if (AAccountName.isEmpty()) {
        d.userId = QStringLiteral("System");
        d.logonType = ps::LogonServiceAccount;
    } else {
        d.logonType = ps::LogonInteractiveToken;
    }
    // Cleared so that later saves pass an empty user and registerDefinition keeps the definition's
    // userId.
    FTaskSched2UserID.clear();
    // As above, the registration made here must not become the one that status and run calls refer
    // to, so the former one is put back.
    const auto registered = FRegistered;
    registerDefinition(Name(), QString());
    FRegistered = registered;
}

// ---- stored data --------------------------------------------------------------------

void TTaskItem::SetBinaryData(QIODevice& AStream)
{
    // Counts from the stream's current position, not its start. With nothing left to read, the
    // newer interface clears the data while the older one leaves it unchanged.
    const qint64 n = AStream.size() - AStream.pos();
    if (UsesVersion2()) {
        ps::TaskDefinition& d = NeedDefinition();
        d.data = evenLength(AStream.read(n));
        return;
    }
    WorkItem& item = NeedWorkItem();
    if (n <= 0)
        return;
    // Checked before reading, so data that is too large moves neither the stream nor the stored
    // bytes.
    if (n > MaxLegacyData)
        throw ps::PlatformError(ps::ResultCode::DataTooLarge,
                                QStringLiteral("A task's data holds at most 65535 bytes (%1 given).").arg(n));
    const QByteArray bytes = AStream.read(n);
    // A short read raises before the assignment, so half a block does not replace the old data.
    if (bytes.size() != n)
        throw ps::PlatformError(ps::ResultCode::InvalidArgument, QStringLiteral("Stream read error"));
    item.task.definition.data = bytes;
    MarkDirty();
}

void TTaskItem::GetBinaryData(QIODevice& AStream)
{
    const QByteArray bytes = UsesVersion2() ? evenLength(NeedDefinition().data) : NeedWorkItem().task.definition.data;
    AStream.write(bytes);
}

// ---- texts of the task --------------------------------------------------------------

QString TTaskItem::Name() const { return TTaskScheduler::StripJobExtension(FTaskName); }

QString TTaskItem::definitionText(QString ps::TaskDefinition::*field) { return NeedEither().*field; }

void TTaskItem::setDefinitionText(QString ps::TaskDefinition::*field, const QString& value)
{
    NeedEither().*field = value;
    MarkDirty();
}

QString TTaskItem::Comment() { return definitionText(&ps::TaskDefinition::description); }
void TTaskItem::SetComment(const QString& Value) { setDefinitionText(&ps::TaskDefinition::description, Value); }
QString TTaskItem::Creator() { return definitionText(&ps::TaskDefinition::author); }
void TTaskItem::SetCreator(const QString& Value) { setDefinitionText(&ps::TaskDefinition::author, Value); }
QString TTaskItem::AccountName() { return definitionText(&ps::TaskDefinition::userId); }

// ---- program actions ----------------------------------------------------------------

// The older interface's one program: the task's first program action.
ps::ActionDef& TTaskItem::legacyAction()
{
    // The older getters search in the same way but insert nothing, so reading a task without a
    // program leaves it unchanged.
    auto& actions = NeedWorkItem().task.definition.actions;
    for (auto& a : actions)
        if (a->type == ps::ActionExec)
            return *a;
    // Goes in front of any e-mail or message actions, which keep their order behind it.
    actions.insert(actions.begin(), std::make_shared<ps::ActionDef>());
    return *actions.front();
}

// Makes sure there is an action to write to: adds one to an empty task and moves CurrentTask from
// 0 to 1. A CurrentTask beyond the last action still raises in CurrentActionDef.
ps::ActionDef& TTaskItem::EnsureAction()
{
    ps::TaskDefinition& d = NeedDefinition();
    if (d.actions.empty()) {
        d.actions.push_back(std::make_shared<ps::ActionDef>());
        CurrentTask = 1;
    }
    if (CurrentTask < 1)
        CurrentTask = 1;
    return *CurrentActionDef();
}

// CurrentTask counts from 1, so 2 means actions[1]. Here 0 raises, and callers that read it as
// "none chosen" must test for it first.
ps::ActionDef* TTaskItem::CurrentActionDef()
{
    ps::TaskDefinition& d = NeedDefinition();
    if (CurrentTask < 1 || CurrentTask > qint32(d.actions.size()))
        throw ps::PlatformError(ps::ResultCode::InvalidArgument,
                                QStringLiteral("The task has no action %1.").arg(CurrentTask));
    return d.actions[size_t(CurrentTask - 1)].get();
}

QString TTaskItem::ApplicationName()
{
    if (!UsesVersion2()) {
        for (const auto& a : NeedWorkItem().task.definition.actions)
            if (a->type == ps::ActionExec)
                return a->path;
        return {};
    }
    const ps::TaskDefinition& d = NeedDefinition();
    const ps::ActionDef* action = nullptr;
    // With 0 the question is about the task as a whole: a single action is described like a chosen
    // one, while none or several give a fixed text.
    if (CurrentTask == 0) {
        if (d.actions.empty())
            return QStringLiteral("Empty");
        if (d.actions.size() > 1)
            return QStringLiteral("Multiple actions");
        action = d.actions.front().get();
    } else {
        action = CurrentActionDef();
    }
    switch (action->type) {
    case ps::ActionExec: return action->path;
    case ps::ActionComHandler: return QStringLiteral("COM Object");
    case ps::ActionEmail: return QStringLiteral("Send e-mail");
    case ps::ActionShowMessage: return QStringLiteral("Display message");
    default: return {};
    }
}

void TTaskItem::SetApplicationName(const QString& Value)
{
    if (UsesVersion2()) {
        EnsureAction().path = Value;
        return;
    }
    legacyAction().path = Value;
    MarkDirty();
}

QString TTaskItem::Parameters()
{
    if (!UsesVersion2()) {
        for (const auto& a : NeedWorkItem().task.definition.actions)
            if (a->type == ps::ActionExec)
                return a->arguments;
        return {};
    }
    NeedDefinition();
    // With no action chosen the first one is read, and CurrentTask stays at 1 afterwards. A task
    // without actions then raises in CurrentActionDef.
    if (CurrentTask < 1)
        CurrentTask = 1;
    return CurrentActionDef()->arguments;
}

void TTaskItem::SetParameters(const QString& Value)
{
    if (UsesVersion2()) {
        EnsureAction().arguments = Value;
        return;
    }
    legacyAction().arguments = Value;
    MarkDirty();
}

QString TTaskItem::WorkingDirectory()
{
    // In the newer interface reading goes through EnsureAction, so a task without actions gets one
    // and CurrentTask becomes at least 1.
    if (UsesVersion2())
        return EnsureAction().workingDirectory;
    for (const auto& a : NeedWorkItem().task.definition.actions)
        if (a->type == ps::ActionExec)
            return a->workingDirectory;
    return {};
}

void TTaskItem::SetWorkingDirectory(const QString& Value)
{
    if (UsesVersion2()) {
        EnsureAction().workingDirectory = Value;
        return;
    }
    legacyAction().workingDirectory = Value;
    MarkDirty();
}

qint32 TTaskItem::ActionsCount()
{
    // The older interface has no action list to offer, so it reports 0 even when a program is set.
    return UsesVersion2() ? qint32(NeedDefinition().actions.size()) : 0;
}

// The current action as an e-mail or message action; none chosen reads empty and
// writes nothing.
QString TTaskItem::actionText(QString ps::ActionDef::*field, int type)
{
    if (!UsesVersion2() || CurrentTask <= 0)
        return {};
    const ps::ActionDef* action = CurrentActionDef();
    // The mail and message fields exist in every ActionDef, so only this test keeps a program
    // action from answering for an e-mail.
    if (action->type != type)
        NotAvailable();
    return action->*field;
}

void TTaskItem::setActionText(QString ps::ActionDef::*field, int type, const QString& value)
{
    // Writing raises in the older interface, whereas reading the same property there gives an
    // empty text.
    if (!UsesVersion2())
        NotActivated();
    if (CurrentTask <= 0)
        return;
    ps::ActionDef* action = CurrentActionDef();
    if (action->type != type)
        NotAvailable();
    action->*field = value;
}

QString TTaskItem::MailSendTo() { return actionText(&ps::ActionDef::mailTo, ps::ActionEmail); }
void TTaskItem::SetMailSendTo(const QString& V) { setActionText(&ps::ActionDef::mailTo, ps::ActionEmail, V); }
QString TTaskItem::MailSendFrom() { return actionText(&ps::ActionDef::mailFrom, ps::ActionEmail); }
void TTaskItem::SetMailSendFrom(const QString& V) { setActionText(&ps::ActionDef::mailFrom, ps::ActionEmail, V); }
QString TTaskItem::MailSubject() { return actionText(&ps::ActionDef::mailSubject, ps::ActionEmail); }
void TTaskItem::SetMailSubject(const QString& V) { setActionText(&ps::ActionDef::mailSubject, ps::ActionEmail, V); }
QString TTaskItem::MailContent() { return actionText(&ps::ActionDef::mailBody, ps::ActionEmail); }
void TTaskItem::SetMailContent(const QString& V) { setActionText(&ps::ActionDef::mailBody, ps::ActionEmail, V); }
QString TTaskItem::MailServer() { return actionText(&ps::ActionDef::mailServer, ps::ActionEmail); }
void TTaskItem::SetMailServer(const QString& V) { setActionText(&ps::ActionDef::mailServer, ps::ActionEmail, V); }
QString TTaskItem::MessTitle() { return actionText(&ps::ActionDef::messageTitle, ps::ActionShowMessage); }
void TTaskItem::SetMessTitle(const QString& V) { setActionText(&ps::ActionDef::messageTitle, ps::ActionShowMessage, V); }
QString TTaskItem::MessText() { return actionText(&ps::ActionDef::messageBody, ps::ActionShowMessage); }
void TTaskItem::SetMessText(const QString& V) { setActionText(&ps::ActionDef::messageBody, ps::ActionShowMessage, V); }

void TTaskItem::InsertAction(qint32 AType)
{
    if (!UsesVersion2())
        return;
    auto action = std::make_shared<ps::ActionDef>();
    action->type = AType;
    // The new action goes to the end and CurrentTask does not follow; set it to ActionsCount() to
    // fill in the new action.
    NeedDefinition().actions.push_back(action);
}

void TTaskItem::RemoveAction(qint32 AIndex)
{
    if (!UsesVersion2())
        return;
    auto& actions = NeedDefinition().actions;
    // AIndex counts from 1, and one outside the list is ignored. CurrentTask is not adjusted, so
    // after a removal it may point at the following action or past the end.
    if (AIndex > 0 && qint32(actions.size()) >= AIndex)
        actions.erase(actions.begin() + (AIndex - 1));
}

void TTaskItem::GetTasksLists(QStringList& AList1, QStringList& AList2)
{
    TIntegerArray types;
    GetTasksLists(AList1, AList2, types);
}

void TTaskItem::GetTasksLists(QStringList& AList1, QStringList& AList2, TIntegerArray& AActions)
{
    if (!UsesVersion2())
        NotAvailable();
    // Lists the actions as registered, so those inserted since the last save do not show.
    const ps::StoredTask task = NeedRegistered();
    AActions.clear();
    for (const auto& a : task.definition.actions) {
        // AActions starts empty, but the texts are added after whatever the two lists already
        // hold. AList2 receives the kind of action, AList1 its detail.
        AActions.push_back(a->type);
        switch (a->type) {
        case ps::ActionExec:
            AList2 << QStringLiteral("Start a programm");
            AList1 << a->path;
            break;
        case ps::ActionComHandler:
            AList2 << QStringLiteral("COM Object");
            AList1 << a->classId;
            break;
        case ps::ActionEmail:
            AList2 << QStringLiteral("Send e-mail");
            AList1 << a->mailTo + QLatin1Char(' ') + a->mailSubject;
            break;
        case ps::ActionShowMessage:
            AList2 << QStringLiteral("Display message");
            AList1 << a->messageTitle;
            break;
        default:
            break;
        }
    }
}

// ---- settings -----------------------------------------------------------------------

TTaskFlags TTaskItem::Flags()
{
    if (UsesVersion2())
        NotAvailable();
    const ps::TaskDefinition& d = NeedWorkItem().task.definition;
    // The inner subtraction gives all bits except the kept ones, and the outer one removes them.
    // Only tfInteractive and tfDeleteWhenDone survive from legacyFlags; the others are rebuilt
    // from the settings below, so old bits cannot contradict them.
    TTaskFlags flags = TTaskFlags::fromBits(d.settings.legacyFlags) - (TTaskFlags::fromBits(~0u) - KeptFlags);
    for (const FlagSetting& f : FlagSettings)
        flags.set(f.flag, d.settings.*f.setting != f.inverted);
    flags.set(tfRunOnlyIfLoggedOn, d.logonType == ps::LogonInteractiveToken);
    return flags;
}

void TTaskItem::SetFlags(TTaskFlags Value)
{
    if (UsesVersion2())
        NotAvailable();
    ps::TaskDefinition& d = NeedWorkItem().task.definition;
    // The reverse of the loop in Flags: with tfDisabled in the set, true != true makes `enabled`
    // false.
    for (const FlagSetting& f : FlagSettings)
        d.settings.*f.setting = Value.contains(f.flag) != f.inverted;
    d.settings.legacyFlags = (Value - (TTaskFlags::fromBits(~0u) - KeptFlags)).bits();
    // Taking the flag away changes only an interactive logon to a password logon; other types,
    // such as the service account, are left alone.
    if (Value.contains(tfRunOnlyIfLoggedOn))
        d.logonType = ps::LogonInteractiveToken;
    else if (d.logonType == ps::LogonInteractiveToken)
        d.logonType = ps::LogonPassword;
    MarkDirty();
}

TTaskPriority TTaskItem::Priority()
{
    if (UsesVersion2())
        NotAvailable();
    switch (NeedWorkItem().task.definition.settings.priorityClass) {
    case 64: return tpIdle;
    case 128: return tpHigh;
    case 256: return tpRealTime;
    default: return tpNormal;
    }
}

void TTaskItem::SetPriority(TTaskPriority Value)
{
    if (UsesVersion2())
        NotAvailable();
    // Indexed by the ordinal of TTaskPriority, so the order must follow that enumeration.
    // Priority() reads 32, like any value it does not list, as tpNormal.
    static const int classes[] = {64, 32, 128, 256};
    NeedWorkItem().task.definition.settings.priorityClass = classes[Value];
    MarkDirty();
}

quint32 TTaskItem::MaxRunTime()
{
    if (UsesVersion2())
        NotAvailable();
    const qint64 seconds = ps::durationToSeconds(NeedWorkItem().task.definition.settings.executionTimeLimit);
    // The limit is in milliseconds. It is capped one below Infinite so that a long limit is not
    // mistaken for none: 50 days are 4320000000 ms and read as 4294967294.
    return seconds <= 0 ? Infinite : quint32(qMin<qint64>(seconds * 1000, Infinite - 1));
}

void TTaskItem::SetMaxRunTime(quint32 Value)
{
    if (UsesVersion2()) {
        // The newer interface stores whole minutes, rounded down: 90000 ms is one minute.
        NeedDefinition().settings.executionTimeLimit =
            Value == Infinite ? QStringLiteral("PT0S") : MinutesToDuration(Value / 60000);
        return;
    }
    // The older one rounds up to whole seconds, so 1500 ms becomes "PT2S". The sum is made in 64
    // bits because adding 999 near the upper end would wrap in 32.
    NeedWorkItem().task.definition.settings.executionTimeLimit =
        Value == Infinite ? QStringLiteral("PT0S") : QStringLiteral("PT%1S").arg((quint64(Value) + 999) / 1000);
    MarkDirty();
}

TIdleTime TTaskItem::IdleTime()
{
    if (UsesVersion2())
        NotAvailable();
    const ps::TaskSettings& s = NeedWorkItem().task.definition.settings;
    return TIdleTime{quint16(DurationToMinutes(s.idleDuration)), quint16(DurationToMinutes(s.idleWaitTimeout))};
}

void TTaskItem::SetIdleTime(TIdleTime Value)
{
    if (UsesVersion2())
        NotAvailable();
    ps::TaskSettings& s = NeedWorkItem().task.definition.settings;
    s.idleDuration = MinutesToDuration(Value.wIdleMinutes);
    s.idleWaitTimeout = MinutesToDuration(Value.wDeadlineMinutes);
    MarkDirty();
}

bool TTaskItem::IsDirty()
{
    if (UsesVersion2())
        NotAvailable();
    return NeedWorkItem().dirty;
}

QString TTaskItem::CurFile()
{
    if (UsesVersion2())
        NotAvailable();
    return NeedWorkItem().file;
}

TTaskCompatibility TTaskItem::TaskCompatibility()
{
    // This test comes before the one for activation: a manager limited to version 1 raises,
    // whereas one that merely lacks version 2 reads as tcCompatibilityXP and ignores writes.
    if (FTaskManager->UseTaskScheduler1Only())
        throw ETaskError(QString::fromLatin1(TaskTexts::NeedsVersion2));
    if (!UsesVersion2())
        return tcCompatibilityXP;
    const int value = NeedDefinition().settings.compatibility;
    // A stored 2, or a number outside 0 to 6, is not cast but reads as tcCompatibilityVista.
    return (value >= 0 && value <= 6 && value != 2) ? TTaskCompatibility(value) : tcCompatibilityVista;
}

void TTaskItem::SetTaskCompatibility(TTaskCompatibility Value)
{
    if (FTaskManager->UseTaskScheduler1Only())
        throw ETaskError(QString::fromLatin1(TaskTexts::NeedsVersion2));
    if (UsesVersion2())
        NeedDefinition().settings.compatibility = Value;
}

TTaskInstancesPolicy TTaskItem::TaskInstancesPolicy()
{
    if (!UsesVersion2())
        return tipIgnoreNew;
    const int value = NeedDefinition().settings.multipleInstances;
    // Only 0, 1 and 3 are cast; other stored numbers read as tipIgnoreNew, the same answer the
    // older interface gives.
    return (value == 0 || value == 1 || value == 3) ? TTaskInstancesPolicy(value) : tipIgnoreNew;
}

void TTaskItem::SetTaskInstancesPolicy(TTaskInstancesPolicy Value)
{
    if (UsesVersion2())
        NeedDefinition().settings.multipleInstances = Value;
}

bool TTaskItem::GetVistaFlag(TTaskVistaFlag Flag)
{
    if (!UsesVersion2())
        return false;
    const ps::TaskDefinition& d = NeedDefinition();
    // Must come before the lookup below, which yields a null member pointer for this flag.
    if (Flag == tfvNeedLogon)
        return d.logonType == ps::LogonInteractiveToken;
    return d.settings.*vistaSetting(Flag);
}

void TTaskItem::SetVistaFlag(TTaskVistaFlag Flag, bool Value)
{
    if (!UsesVersion2())
        return;
    ps::TaskDefinition& d = NeedDefinition();
    // Either value writes the logon type, so false sets a password logon whatever was there
    // before.
    if (Flag == tfvNeedLogon)
        d.logonType = Value ? ps::LogonInteractiveToken : ps::LogonPassword;
    else
        d.settings.*vistaSetting(Flag) = Value;
}

TTaskVistaFlags TTaskItem::VistaFlags()
{
    TTaskVistaFlags flags;
    // Walks the ordinals, so a new flag must lie between these two members and have a case in
    // vistaSetting.
    for (int f = tfvAllowDemandStart; f <= tfvNeedLogon; ++f)
        flags.set(TTaskVistaFlag(f), GetVistaFlag(TTaskVistaFlag(f)));
    return flags;
}

void TTaskItem::SetVistaFlags(TTaskVistaFlags Value)
{
    for (int f = tfvAllowDemandStart; f <= tfvNeedLogon; ++f)
        SetVistaFlag(TTaskVistaFlag(f), Value.contains(TTaskVistaFlag(f)));
}

void TTaskItem::GetTimeProperties(std::array<QString, 6>& arr)
{
    if (!UsesVersion2())
        return;
    const ps::TaskSettings& s = NeedDefinition().settings;
    // The order of the six texts is shared with SetTimeProperties: the restart count is at index
    // 2, and the idle wait at 4 comes before the idle duration at 5.
    arr = {s.executionTimeLimit, s.restartInterval, QString::number(s.restartCount), s.deleteExpiredTaskAfter,
           s.idleWaitTimeout, s.idleDuration};
}

void TTaskItem::SetTimeProperties(const std::array<QString, 6>& arr)
{
    if (!UsesVersion2())
        return;
    ps::TaskSettings& s = NeedDefinition().settings;
    bool ok = false;
    // Converted before anything is assigned, so a count that is no number leaves all six settings
    // as they were.
    const int restartCount = arr[2].trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(arr[2]));
    s.executionTimeLimit = arr[0];
    s.restartInterval = arr[1];
    s.restartCount = restartCount;
    s.deleteExpiredTaskAfter = arr[3];
    s.idleWaitTimeout = arr[4];
    s.idleDuration = arr[5];
}

// ---- runs ---------------------------------------------------------------------------

quint32 TTaskItem::ExitCode() { return NeedRegistered().run.lastResult; }

TDateTime TTaskItem::MostRecentRunTime()
{
    const QDateTime last = NeedRegistered().run.lastRunTime;
    return runTimeValue(last.isValid() ? std::optional<QDateTime>(last) : std::nullopt);
}

TDateTime TTaskItem::NextRunTime()
{
    const ps::StoredTask task = NeedRegistered();
    // Worked out from the registered definition and the present moment at each call, so changes
    // not yet saved in the newer interface have no effect on it.
    return runTimeValue(ps::taskNextRunTime(task.definition, QDateTime::currentDateTime(), QTimeZone::systemTimeZone()));
}

TTaskStatus TTaskItem::Status()
{
    const ps::StoredTask task = NeedRegistered();
    // One enumeration serves both interfaces: the newer states start at ts2Unknown, so a state of
    // 0 gives that member and 1 the one after it.
    if (UsesVersion2())
        return TTaskStatus(ps::taskState(task) + ts2Unknown);
    const quint32 code = ps::legacyStatus(task, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    // Only the low byte selects the member: 0x41303 would give ordinal 3.
    return TTaskStatus(code & 0xFF);
}

void TTaskItem::GetRunTimes(TDateTime ABeginTime, TDateTime AEndTime, quint16& ACount, TDateTimeArray& TimesArray)
{
    const ps::StoredTask task = NeedRegistered();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime begin = FromTDateTime(ABeginTime);
    // An end below 1 means no end, so the search runs to the last day of 9999.
    const QDateTime end = AEndTime < 1 ? QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)) : FromTDateTime(AEndTime);
    // ACount carries the wanted number in and the found number out. A 0 asks for as many as the
    // 16-bit count can return, but only in the newer interface.
    const int wanted = (ACount == 0 && UsesVersion2()) ? MaxRunTimes : ACount;
    // The dates and times are kept and only marked with the system's zone, so the caller's values
    // count as local clock time.
    const QList<QDateTime> runs = ps::taskRunTimes(task.definition, QDateTime(begin.date(), begin.time(), zone),
                                                   QDateTime(end.date(), end.time(), zone), wanted, zone);
    TimesArray.clear();
    for (const QDateTime& run : runs)
        TimesArray.push_back(runTimeValue(run));
    ACount = quint16(TimesArray.size());
}

void TTaskItem::Run()
{
    const ps::StoredTask task = NeedRegistered();
    ps::TaskStore& store = FTaskManager->NeedStore();
    // Tested first so that no request is left in the store while the service is down. The method
    // itself starts nothing: it sets runRequested in the stored run state and returns.
    if (!ps::ServiceControl(store.root()).isRunning())
        throw ps::PlatformError(ps::ResultCode::ServiceNotRunning, QStringLiteral("The schedule service is not running."));
    store.updateRunState(task.folder, task.definition.name, [](ps::RunState& r) { r.runRequested = true; });
}

void TTaskItem::Terminate()
{
    if (UsesVersion2())
        NotAvailable();
    const ps::StoredTask task = NeedRegistered();
    ps::TaskStore& store = FTaskManager->NeedStore();
    // Loaded again because the work item's run state is as old as its last load or Save() and may
    // miss a run begun or ended since.
    const auto current = store.load(QStringLiteral("\\"), task.definition.name);
    if (!current || !current->run.running)
        throw ps::PlatformError(ps::ResultCode::TaskNotRunning, QStringLiteral("The task is not running."));
    store.updateRunState(QStringLiteral("\\"), task.definition.name, [](ps::RunState& r) { r.terminateRequested = true; });
}

// This platform has no editor or property pages of its own for a task.
void TTaskItem::EditWorkItem()
{
    if (!UsesVersion2())
        NeedWorkItem();
}

void TTaskItem::DisplayTaskPages(QWidget*, TPageTypes, const QString&)
{
    if (UsesVersion2())
        NotAvailable();
    NeedWorkItem();
}

// ---- triggers -----------------------------------------------------------------------

TTriggers* TTaskItem::Triggers()
{
    // Only the older interface is checked here. In the newer one the object is returned
    // regardless, and TriggerList raises once the triggers are needed without a definition.
    if (!UsesVersion2())
        NeedWorkItem();
    return FTriggers.get();
}

QString TTaskItem::TriggerString()
{
    TTriggers* triggers = Triggers();
    if (triggers->Count() == 0)
        return QStringLiteral("Task not scheduled");
    if (triggers->Count() == 1)
        return triggers->Items(0)->AsString();
    return QStringLiteral("Multiple schedule times");
}

} // namespace components
