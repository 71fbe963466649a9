#pragma once
#include "platform/scheduler/TaskDefinition.h"
#include <QDateTime>
#include <QTimeZone>

namespace platform::scheduler {

// Status codes of the older scheduler interface.
namespace Status {
constexpr quint32 Ready = 0x41300;
constexpr quint32 Running = 0x41301;
constexpr quint32 Disabled = 0x41302;
constexpr quint32 HasNotRun = 0x41303;
constexpr quint32 NoMoreRuns = 0x41304;
constexpr quint32 NotScheduled = 0x41305;
constexpr quint32 Terminated = 0x41306;
constexpr quint32 NoValidTriggers = 0x41307;
} // namespace Status

// The status the older interface shows for a task at `now`.
quint32 legacyStatus(const StoredTask& task, const QDateTime& now, const QTimeZone& zone);

// The state the newer interface shows: 0 unknown, 1 disabled, 2 queued, 3 ready, 4 running.
int taskState(const StoredTask& task);

} // namespace platform::scheduler
