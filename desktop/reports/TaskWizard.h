#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>

namespace components {
class TTaskItem;
class TTaskScheduler;
} // namespace components

namespace desktop {

// The rules of the "Scheduled task wizard", apart from its pages: the task it makes for a report
// (the report runner with the task name as its argument), the trigger the pages describe, and when
// each page lets the user go on.

// Trigger choices of the "Task Name" page; the values are the scheduler's trigger types.
enum WizardTriggerType { wtOnce = 0, wtDaily = 1, wtWeekly = 2, wtMonthly = 3, wtMonthlyDow = 4, wtAtStart = 6, wtAtLogon = 7 };

// What the "Trigger Details" panels hold.
struct WizardTrigger {
    int type = wtDaily;
    QTime startTime;
    QDate startDate;   // once and daily; the others begin today
    int everyDays = 1; // daily ("Every day" is 1)
    int everyWeeks = 1;
    int weekDays = 0;  // Sunday 1, Monday 2, Tuesday 4, ... Saturday 64
    int monthDay = 1;  // monthly by date
    int months = 0;    // January 1, February 2, ... December 2048
    int weekIndex = 0; // monthly by weekday: 0 first .. 4 last
    int dayIndex = 0;  // 0 Sunday .. 6 Saturday
};

// The task name of a report title: trimmed, every "/" removed.
QString TaskNameOfTitle(const QString& title);
// The runner's arguments: the trimmed name in double quotes, a quote inside it written so that the
// schedule service passes the whole name as one argument.
QString TaskParametersOf(const QString& taskName);
// The template path shown as "Report:" and stored as the task's comment: a bare file name gets
// the shared reports folder in front.
QString WizardReportPath(const QString& reportFile, const QString& sharedFolder);
// The report runner beside the program.
QString ReportRunnerPath();

// Whether the pages let the user go on.
bool TriggerDetailsComplete(const WizardTrigger& trigger);
bool AccountComplete(const QString& userName, const QString& password, const QString& confirmation);

// Makes the task of that name, or, when one exists and `replace` answers yes, clears its triggers;
// nullptr when the user keeps the existing task. The task gets one trigger of the type, the
// program and arguments, the creator, the comment and an empty working folder.
struct WizardTask {
    QString name;
    int triggerType = wtDaily;
    QString application;
    QString parameters;
    QString creator;
    QString comment;
};
components::TTaskItem* CreateWizardTask(components::TTaskScheduler& scheduler, const WizardTask& task,
                                        const std::function<bool(const QString& question)>& replace);

// Sets the first trigger of the task as the panels say and writes it back.
void ApplyWizardTrigger(components::TTaskItem& task, const WizardTrigger& trigger, const QDate& today);

// The account the task runs as, started only while that user is logged on. The password is
// handed to the scheduler, which keeps none. A refusal of the scheduler is shown.
void ApplyWizardAccount(components::TTaskItem& task, const QString& userName, const QString& password);

// What the task's own property pages show and change ("&Advanced..." on the "Finish" page; the
// schedule service's stand-in for the Task Scheduler's schedule and settings pages): when its trigger
// starts, and how long one run may last before the service stops it.
struct TaskProperties {
    bool hasTrigger = false;
    QTime startTime;
    QDate startDate;
    bool stopLongRuns = true;
    int stopAfterMinutes = 72 * 60;
};
TaskProperties ReadTaskProperties(components::TTaskItem& task);
// Sets them on the task (the first trigger's start, the maximum run time); the caller saves it.
void ApplyTaskProperties(components::TTaskItem& task, const TaskProperties& properties);

} // namespace desktop
