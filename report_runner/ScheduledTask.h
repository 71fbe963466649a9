#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::scheduler {
class TaskStore;
}

namespace runner {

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

} // namespace runner
