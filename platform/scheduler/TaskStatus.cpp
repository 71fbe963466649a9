/*
 * Reduces a stored task to a single status number, in two numberings. Both functions return at the
 * first condition that holds, so the order of the tests is the precedence: a task disabled during
 * its run still counts as running.
 */
#include "platform/scheduler/TaskStatus.h"
#include "platform/scheduler/TriggerSchedule.h"
#include <algorithm>

namespace platform::scheduler {

quint32 legacyStatus(const StoredTask& task, const QDateTime& now, const QTimeZone& zone)
{
    const TaskDefinition& d = task.definition;
    if (task.run.running)
        return Status::Running;
    if (!d.settings.enabled)
        return Status::Disabled;
    if (d.triggers.empty())
        return Status::NotScheduled;
    const bool anyValid = std::any_of(d.triggers.begin(), d.triggers.end(),
                                      [](const auto& t) { return t->enabled; });
    if (!anyValid)
        return Status::NoValidTriggers;
    // Tested before the next run time, so a stopped task reports Terminated even when more runs
    // are due.
    if (task.run.terminated)
        return Status::Terminated;
    // Event triggers have no time that could be computed in advance, so an enabled one counts as a
    // run still to come.
    const bool eventTriggered = std::any_of(d.triggers.begin(), d.triggers.end(),
                                            [](const auto& t) { return t->enabled && !isTimeTrigger(t->type); });
    const bool hasNext = taskNextRunTime(d, now, zone).has_value();
    if (!task.run.lastRunTime.isValid())
        return (hasNext || eventTriggered) ? Status::HasNotRun : Status::NoMoreRuns;
    return (hasNext || eventTriggered) ? Status::Ready : Status::NoMoreRuns;
}

int taskState(const StoredTask& task)
{
    if (task.run.running)
        return 4;
    if (!task.definition.settings.enabled)
        return 1;
    // Requested but not yet started by the service.
    if (task.run.runRequested)
        return 2;
    return 3;
}

} // namespace platform::scheduler
