#include "report_runner/ScheduledTask.h"

#include "platform/scheduler/TaskStore.h"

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

} // namespace runner
