#include "desktop/reports/TaskWizard.h"

#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "components/taskscheduler/TTriggers.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <exception>

namespace desktop {

QString TaskNameOfTitle(const QString& title)
{
    return title.trimmed().remove(QLatin1Char('/'));
}

QString TaskParametersOf(const QString& taskName)
{
    return QLatin1Char('"') + taskName.trimmed() + QLatin1Char('"');
}

QString WizardReportPath(const QString& reportFile, const QString& sharedFolder)
{
    const QString file = reportFile.trimmed();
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
    switch (trigger.type) {
    case wtWeekly: return trigger.weekDays != 0;
    case wtMonthly:
    case wtMonthlyDow: return trigger.months != 0;
    default: return true;
    }
}

bool AccountComplete(const QString& userName, const QString& password, const QString& confirmation)
{
    return !userName.trimmed().isEmpty() && password == confirmation;
}

components::TTaskItem* CreateWizardTask(components::TTaskScheduler& scheduler, const WizardTask& spec,
                                        const std::function<bool(const QString& question)>& replace)
{
    using namespace components;
    TTaskItem* task = scheduler.ActivateTask(spec.name);
    if (task) {
        if (!replace(QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(spec.name)))
            return nullptr;
        task->Activate();
        task->Triggers()->Clear();
    } else {
        task = scheduler.CreateNewItem(spec.name);
    }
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
    TTrigger* trigger = task.Triggers()->Items(0);
    trigger->SetTriggerType(TTriggerType(t.type));
    const bool dated = t.type == wtOnce || t.type == wtDaily;
    trigger->SetStartTime(ToTDateTime(QDateTime(today, t.startTime)));
    trigger->SetBeginDate(ToTDateTime(QDateTime(dated ? t.startDate : today, t.startTime)));
    _TRIGGER_TYPE_UNION details{};
    switch (t.type) {
    case wtDaily:
        details.Daily.DaysInterval = quint16(t.everyDays);
        break;
    case wtWeekly:
        details.Weekly = {quint16(t.everyWeeks), quint16(t.weekDays)};
        break;
    case wtMonthly:
        details.MonthlyDate = {1u << (t.monthDay - 1), quint16(t.months)};
        break;
    case wtMonthlyDow:
        details.MonthlyDOW = {quint16(t.weekIndex + 1), quint16(1 << t.dayIndex), quint16(t.months)};
        break;
    default:
        break;
    }
    trigger->SetDetails(details);
    task.Triggers()->UpdateTriggers();
}

void ApplyWizardAccount(components::TTaskItem& task, const QString& userName, const QString& password)
{
    using namespace components;
    // The scheduler keeps whatever part it accepted; the task is still made, as the wizard moves on,
    // and the user learns that the account was not set.
    try {
        task.SetAccountInformation(userName.trimmed(), password);
        task.SetFlags(task.Flags() + TTaskFlags{tfRunOnlyIfLoggedOn});
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The account of the scheduled task was not set"), QString::fromUtf8(e.what()),
                               maker::cbOK, maker::tiInformation, maker::mrOK);
    }
}

} // namespace desktop
