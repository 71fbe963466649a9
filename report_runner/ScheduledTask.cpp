/*
 * Finds the task a run is for by listing the store's root folder and comparing the names itself.
 * FindScheduledTask lets the store's exceptions through; TaskToRun turns them into log lines, so
 * its caller only checks for an empty result.
 */
#include "report_runner/ScheduledTask.h"

#include "report_runner/RunnerLog.h"

#include "platform/scheduler/TaskStore.h"

#include <exception>

namespace runner {

std::optional<ScheduledTask> FindScheduledTask(const platform::scheduler::TaskStore& store, const QString& name)
{
    // The store finds names without regard to case; the runner wants the one task of exactly that name.
    for (const platform::scheduler::StoredTask& task : store.list(QStringLiteral("\\"), true)) {
        if (task.definition.name == name)
            return ScheduledTask{task.definition.name, task.definition.description, task.definition.data};
    }
    return std::nullopt;
}

std::optional<ScheduledTask> TaskToRun(const QStringList& arguments, const platform::scheduler::TaskStore& store, RunLog& log)
{
    // Trimming serves this blank test alone; the search gets the argument untouched, so " Daily"
    // does not find "Daily".
    if (arguments.isEmpty() || arguments.first().trimmed().isEmpty()) {
        log.Error(QStringLiteral("No scheduled task was named: zynreprun <task name>"));
        return std::nullopt;
    }
    try {
        std::optional<ScheduledTask> task = FindScheduledTask(store, arguments.first());
        // Logged here because FindScheduledTask has no log and reports a miss only by an empty
        // result.
        if (!task)
            log.Error(QStringLiteral("No scheduled task is named \"%1\"").arg(arguments.first()));
        return task;
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The scheduled tasks cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace runner
