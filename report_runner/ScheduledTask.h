#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::scheduler {
class TaskStore;
}

namespace runner {

class RunLog;

// The scheduled task a run is for: its name, its comment (the report template) and its data (the
// report settings, as bytes).
struct ScheduledTask {
    QString name;
    QString comment;
    QByteArray data;
};

// The task of the store's root folder whose name equals `name` exactly (letter case and blanks
// count, the name is not trimmed); none when no name matches.
std::optional<ScheduledTask> FindScheduledTask(const platform::scheduler::TaskStore& store, const QString& name);

// The task the program's arguments name (the first one). No argument, no task of that name or a
// store that cannot be read is logged as a failure and gives none.
std::optional<ScheduledTask> TaskToRun(const QStringList& arguments, const platform::scheduler::TaskStore& store, RunLog& log);

} // namespace runner
