#pragma once
#include "platform/scheduler/TaskStore.h"
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QTimeZone>
#include <memory>
#include <vector>

namespace platform::scheduler {

// The work of the schedule service: starts the tasks of a store when their triggers fall
// due or a program asks for a run, runs each task's program actions one after the other
// (program and argument list, never a shell), stops a run at the task's execution time
// limit or on request, and records the last run time, the result and the running state.
// Disabled tasks never start. The caller supplies the clock: every method takes "now".
class ScheduleService : public QObject {
    Q_OBJECT
public:
    ScheduleService(TaskStore store, QTimeZone zone, QObject* parent = nullptr);
    ~ScheduleService() override;

    // Clears the running mark of tasks whose process no longer exists.
    void recoverStaleRuns();

    // Starts what is due after `since` up to and including `now`, and the runs that
    // programs asked for; ends the runs that programs asked to stop. Returns the runs started.
    int pass(const QDateTime& since, const QDateTime& now);

    // Starts the tasks with a start-up or log-on trigger that is valid at `now`.
    int startEventTasks(const QDateTime& now);

    // The earliest moment after `now` at which a task falls due; invalid when none does.
    QDateTime nextDueTime(const QDateTime& now) const;

    int activeRuns() const;

    // Runs the event loop until no run is active.
    void waitForRuns();

signals:
    void runEnded(const QString& folder, const QString& name, quint32 result);

private:
    struct Run;
    bool startRun(const StoredTask& task, const QDateTime& now);
    void startAction(Run* run);
    void finishRun(Run* run, quint32 result);
    void stopRuns(const QString& key);
    std::vector<Run*> runsOf(const QString& key) const;

    TaskStore store_;
    QTimeZone zone_;
    std::vector<std::unique_ptr<Run>> runs_;
    QMap<QString, std::pair<StoredTask, QDateTime>> queued_;
};

// The program file an action names; a name ending in ".exe" that does not exist is
// looked for without that extension.
QString resolveProgram(const QString& path);

} // namespace platform::scheduler
