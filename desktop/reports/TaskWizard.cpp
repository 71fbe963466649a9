/*
 * Builds and changes the scheduled task that runs a report. Plain text functions derive the task's
 * name, arguments and paths, and two checks decide whether the entered details suffice. The task
 * itself is then made with a single trigger, and the later steps work on that trigger at index 0,
 * so creation has to come first. Changes to a trigger are written back with UpdateTriggers; none
 * of these functions saves the task.
 */
#include "desktop/reports/TaskWizard.h"

#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "components/taskscheduler/TTriggers.h"
#include "components/taskscheduler/saUtils.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/scheduler/CommandLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <exception>

namespace desktop {

namespace {
// The maximum run time that means none.
constexpr quint32 kNoRunTimeLimit = 4294967295u;
} // namespace

QString TaskNameOfTitle(const QString& title)
{
    // " Sales A/B " becomes "Sales AB": the slash is dropped, not replaced by a blank.
    return title.trimmed().remove(QLatin1Char('/'));
}

QString TaskParametersOf(const QString& taskName)
{
    // Written the way the schedule service reads it back, so that any name starts its own task.
    return platform::scheduler::QuotedArgument(taskName.trimmed());
}

QString WizardReportPath(const QString& reportFile, const QString& sharedFolder)
{
    const QString file = reportFile.trimmed();
    // Either kind of slash marks the text as a path, which is returned trimmed but otherwise
    // unchanged.
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
        return file;
    return maker::FixTrailingBackslash(sharedFolder, 0) + file;
}

QString ReportRunnerPath()
{
    return maker::FixTrailingBackslash(maker::AppFolder(), 0) + QStringLiteral("zynreprun");
}

bool TriggerDetailsComplete(const WizardTrigger& trigger)
{
    // A mask of 0 means that no day or no month is ticked, so such a trigger would have nothing to
    // run on. The other types have no mask to fill and are complete as they stand.
    switch (trigger.type) {
    case wtWeekly: return trigger.weekDays != 0;
    case wtMonthly:
    case wtMonthlyDow: return trigger.months != 0;
    default: return true;
    }
}

bool AccountComplete(const QString& userName, const QString& password, const QString& confirmation)
{
    // Only the user name is trimmed; the passwords must match exactly, blanks included. Two empty
    // passwords count as equal.
    return !userName.trimmed().isEmpty() && password == confirmation;
}

components::TTaskItem* CreateWizardTask(components::TTaskScheduler& scheduler, const WizardTask& spec,
                                        const std::function<bool(const QString& question)>& replace)
{
    using namespace components;
    // A null result is taken to mean that no task has this name. Otherwise the user is asked
    // before anything in the existing task is changed.
    TTaskItem* task = scheduler.ActivateTask(spec.name);
    if (task) {
        if (!replace(QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(spec.name)))
            return nullptr;
        task->Activate();
        // Old triggers have to go first, so that the one added below lands at index 0, where
        // ApplyWizardTrigger looks for it.
        task->Triggers()->Clear();
    } else {
        task = scheduler.CreateNewItem(spec.name);
    }
    // The cast works only while the numbers of WizardTriggerType equal those of the scheduler's
    // own type.
    task->Triggers()->Add(TTriggerType(spec.triggerType));
    task->SetApplicationName(spec.application);
    task->SetParameters(spec.parameters);
    task->SetCreator(spec.creator);
    task->SetComment(spec.comment);
    task->SetWorkingDirectory(QString());
    return task;
}

void ApplyWizardTrigger(components::TTaskItem& task, const WizardTrigger& t, const QDate& today)
{
    using namespace components;
    // Relies on the task having at least one trigger, as CreateWizardTask leaves it.
    TTrigger* trigger = task.Triggers()->Items(0);
    trigger->SetTriggerType(TTriggerType(t.type));
    // Only these two types take their begin date from the wizard; for the others t.startDate is
    // ignored and may be unset.
    const bool dated = t.type == wtOnce || t.type == wtDaily;
    trigger->SetStartTime(ToTDateTime(QDateTime(today, t.startTime)));
    trigger->SetBeginDate(ToTDateTime(QDateTime(dated ? t.startDate : today, t.startTime)));
    // Starts zeroed, and only the member that belongs to the type is filled. Once, at start and at
    // logon need no details and pass the zeros on.
    _TRIGGER_TYPE_UNION details{};
    switch (t.type) {
    case wtDaily:
        details.Daily.DaysInterval = quint16(t.everyDays);
        break;
    case wtWeekly:
        details.Weekly = {quint16(t.everyWeeks), quint16(t.weekDays)};
        break;
    case wtMonthly:
        // Days are a bit mask with day 1 in bit 0: day 15 gives 1 << 14 = 16384. monthDay must be
        // 1 to 31, as 0 would shift by a negative count.
        details.MonthlyDate = {1u << (t.monthDay - 1), quint16(t.months)};
        break;
    case wtMonthlyDow:
        // The week counts from 1 here but from 0 in the wizard, so 4 (last) becomes 5. The day
        // becomes a mask: 2 (Tuesday) gives 1 << 2 = 4, the same value weekDays uses.
        details.MonthlyDOW = {quint16(t.weekIndex + 1), quint16(1 << t.dayIndex), quint16(t.months)};
        break;
    default:
        break;
    }
    trigger->SetDetails(details);
    task.Triggers()->UpdateTriggers();
}

TaskProperties ReadTaskProperties(components::TTaskItem& task)
{
    TaskProperties p;
    if (task.Triggers()->Count() > 0) {
        const components::TTrigger* trigger = task.Triggers()->Items(0);
        p.hasTrigger = true;
        p.startTime = components::FromTDateTime(trigger->StartTime()).time();
        p.startDate = components::FromTDateTime(trigger->BeginDate()).date();
    }
    const quint32 limit = task.MaxRunTime();
    p.stopLongRuns = limit != kNoRunTimeLimit;
    // Without a limit the default of stopAfterMinutes stays. With one, the milliseconds are cut to
    // whole minutes: 90000 gives 1.
    if (p.stopLongRuns)
        p.stopAfterMinutes = int(limit / 60000);
    return p;
}

void ApplyTaskProperties(components::TTaskItem& task, const TaskProperties& p)
{
    // Checked again because the properties may have been read while the task still had a trigger
    // that is gone now.
    if (p.hasTrigger && task.Triggers()->Count() > 0) {
        components::TTrigger* trigger = task.Triggers()->Items(0);
        trigger->SetStartTime(components::ToTDateTime(QDateTime(p.startDate, p.startTime)));
        trigger->SetBeginDate(components::ToTDateTime(QDateTime(p.startDate, p.startTime)));
        task.Triggers()->UpdateTriggers();
    }
    // At least one minute is written, so an entry of 0 becomes 60000 ms. The default of 4320
    // minutes gives 259200000 ms.
    task.SetMaxRunTime(p.stopLongRuns ? quint32(qMax(1, p.stopAfterMinutes)) * 60000u : kNoRunTimeLimit);
}

void ApplyWizardAccount(components::TTaskItem& task, const QString& userName, const QString& password)
{
    using namespace components;
    // The scheduler keeps whatever part it accepted; the task is still made, as the wizard moves on,
    // and the user learns that the account was not set.
    try {
        task.SetAccountInformation(userName.trimmed(), password);
        // Adds one flag to those already set. It is skipped when the account call above throws.
        task.SetFlags(task.Flags() + TTaskFlags{tfRunOnlyIfLoggedOn});
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The account of the scheduled task was not set"), QString::fromUtf8(e.what()),
                               maker::cbOK, maker::tiInformation, maker::mrOK);
    }
}

} // namespace desktop
