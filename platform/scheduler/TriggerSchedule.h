#pragma once
#include "platform/scheduler/TaskDefinition.h"
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <optional>

namespace platform::scheduler {

// When triggers fire. Boundaries without a zone suffix are wall-clock times of `zone`, so
// a daily 08:00 stays at 08:00 across daylight-saving changes; a time that a change skips
// runs at the first moment after the gap. Only the time-based types (once, daily, weekly,
// monthly by date, monthly by weekday) have run times; start-up, log-on and idle triggers
// fire on events and have none. A run lies at or after the start boundary and before the
// end boundary.

// The moment a boundary text names; invalid when empty or unreadable.
QDateTime boundaryTime(const QString& text, const QTimeZone& zone);

// The first run of the trigger at or after `from`.
std::optional<QDateTime> nextRunTime(const TriggerDef& trigger, const QDateTime& from,
                                     const QTimeZone& zone);

// The runs of the task's triggers in [from, to] in time order (a moment that several
// triggers share counts once), at most maxCount of them.
QList<QDateTime> taskRunTimes(const TaskDefinition& task, const QDateTime& from,
                              const QDateTime& to, int maxCount, const QTimeZone& zone);

// The task's first run at or after `from`; none for a disabled task.
std::optional<QDateTime> taskNextRunTime(const TaskDefinition& task, const QDateTime& from,
                                         const QTimeZone& zone);

// Whether the trigger has a run time at all (a time-based type).
bool isTimeTrigger(int type);

} // namespace platform::scheduler
