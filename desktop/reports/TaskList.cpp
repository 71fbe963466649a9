/*
 * Presents the scheduler's tasks as rows of text, deletes tasks by name and prints the settings
 * stored in one task. Both functions that read a task hold it active through a guard object, whose
 * destructor deactivates it without saving, so a return or an exception cannot leave it active.
 * The list starts with a refresh of the scheduler, and the raw dates and states pass through the
 * text functions before they enter a row.
 */
#include "desktop/reports/TaskList.h"

#include "components/taskscheduler/TTaskScheduler.h"
#include "scheduledreports/ReportSettings.h"
#include "scheduledreports/ReportSettingsKeys.h"

#include <QBuffer>
#include <QLocale>
#include <exception>

namespace desktop {

QString RunTimeText(components::TDateTime value)
{
    // The comparison includes 1.0 itself: 0.0 and 1.0 both give "Never", while 1.5 is converted
    // and formatted.
    if (value <= 1.0)
        return QStringLiteral("Never");
    return QLocale().toString(components::FromTDateTime(value), QLocale::ShortFormat);
}

QString TaskStatusText(components::TTaskStatus status)
{
    using namespace components;
    switch (status) {
    case tsReady: return QStringLiteral("Ready");
    case tsRunning: return QStringLiteral("Running");
    case tsDisabled: return QStringLiteral("Disabled");
    case tsHasNotRun: return QStringLiteral("Has not run");
    case tsNoMoreRuns: return QStringLiteral("No more runs");
    case tsNotScheduled: return QStringLiteral("Not scheduled");
    case tsTerminated: return QStringLiteral("Terminated");
    case tsNoValidTriggers: return QStringLiteral("No valid triggers");
    case ts2Unknown: return QStringLiteral("Unknown");
    case ts2Disabled: return QStringLiteral("Disabled");
    case ts2Queued: return QStringLiteral("Queued");
    case ts2Ready: return QStringLiteral("Ready");
    case ts2Running: return QStringLiteral("Running");
    }
    // Reached only for a value that is none of the enumerators above. Leaving out a default label
    // lets the compiler warn when an enumerator has no case.
    return {};
}

namespace {

// Activates the task for the lifetime of the object and deactivates it without saving.
class ActiveTask {
public:
    // Only a reference is kept, so the task must outlive this object.
    explicit ActiveTask(components::TTaskItem& task) : m_task(task) { m_task.Activate(); }
    ~ActiveTask() { m_task.Deactivate(false); }
    ActiveTask(const ActiveTask&) = delete;
    ActiveTask& operator=(const ActiveTask&) = delete;

private:
    components::TTaskItem& m_task;
};

} // namespace

std::vector<TaskListRow> ProgramTasks(components::TTaskScheduler& scheduler)
{
    scheduler.Refresh();
    std::vector<TaskListRow> rows;
    for (int i = 0; i < scheduler.Count(); ++i) {
        components::TTaskItem& task = *scheduler.Items(i);
        // Must come before the first property is read. It is destroyed at the end of each pass,
        // also when the creator check skips the task.
        ActiveTask active(task);
        const QString creator = task.Creator();
        // Only the creator is upper-cased, so the mark itself must stay in capitals to be found.
        if (!creator.toUpper().contains(kProgramCreatorMark))
            continue;
        rows.push_back({task.Name(), task.ApplicationName(), task.TriggerString(), RunTimeText(task.NextRunTime()),
                        RunTimeText(task.MostRecentRunTime()), TaskStatusText(task.Status()), creator});
    }
    return rows;
}

QStringList DeleteTasks(components::TTaskScheduler& scheduler, const QStringList& names)
{
    QStringList failed;
    // The try block sits inside the loop, so one failure does not stop the rest. Prepending undoes
    // the backward walk: if C and then A fail out of A, B, C, the result is A, C.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        try {
            scheduler.DeleteTask(names[i]);
        } catch (const std::exception& e) {
            qWarning("The task %s was not deleted: %s", qPrintable(names[i]), e.what());
            failed.prepend(names[i]);
        }
    }
    return failed;
}

QString TaskParametersText(components::TTaskItem& task)
{
    ActiveTask active(task);
    QByteArray data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    task.GetBinaryData(stream);
    QStringList lines{QStringLiteral("Execution Parameters"), QStringLiteral("===================="), QStringLiteral(" ")};
    // The "=" belongs to the prefix, so a longer key that merely starts with the same letters is
    // not masked. The whole line is replaced by a fixed number of asterisks, which hides the
    // password's length as well.
    const QString password = scheduledreports::keys::DataPassword + QLatin1Char('=');
    for (const QString& line : scheduledreports::SettingsLines(data))
        lines << (line.startsWith(password, Qt::CaseInsensitive) ? password + QStringLiteral("********") : line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace desktop
