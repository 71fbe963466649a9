#pragma once
#include "components/taskscheduler/TTaskItem.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace components {
class TTaskScheduler;
}

namespace desktop {

// The rules of the "Scheduled Reports" list: the tasks this program made, their run times and
// states as texts, deleting a selection, and the stored settings as the viewer shows them.

// Tasks whose creator (in any case) contains this are the program's own.
inline const QString kProgramCreatorMark = QStringLiteral("ZYN719");

struct TaskListRow {
    QString name;
    QString program;
    QString schedule;
    QString nextRunTime;
    QString lastRunTime;
    QString status;
    QString creator;
};

// A run time in the workstation's format; "Never" for a value of 1 or less (no date).
QString RunTimeText(components::TDateTime value);
QString TaskStatusText(components::TTaskStatus status);

// The program's tasks, in the scheduler's order (by name), after a refresh. Every task is
// deactivated again without saving.
std::vector<TaskListRow> ProgramTasks(components::TTaskScheduler& scheduler);

// Deletes the tasks of the names, the last first; a task that cannot be deleted is passed over.
// Gives the names that could not be deleted.
QStringList DeleteTasks(components::TTaskScheduler& scheduler, const QStringList& names);

// The viewer's text of a task's stored settings: "Execution Parameters", a line of "=", a line of
// one blank, then the settings one per line, the database password masked.
QString TaskParametersText(components::TTaskItem& task);

} // namespace desktop
