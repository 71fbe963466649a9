/*
 * Turns due triggers and requests from the task store into processes and writes the outcome back.
 * pass and startEventTasks pick tasks and hand them to startRun, which applies the instance
 * policy, records the start and calls startAction. The finished signal of an action leads to the
 * next action or to finishRun, which records the result, drops the run and starts a queued one.
 * Live runs sit in runs_ and waiting ones in queued_, both under the same key. A process's end
 * arrives as a Qt signal, so an event loop has to run between passes.
 */
#include "platform/scheduler/ScheduleService.h"
#include "platform/scheduler/CommandLine.h"
#include "platform/scheduler/Durations.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/TaskStatus.h"
#include "platform/scheduler/TriggerSchedule.h"
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <csignal>

namespace platform::scheduler {

namespace {

// The values are those of TaskSettings::multipleInstances; an unknown number is treated like
// IgnoreNew.
enum InstancesPolicy { Parallel = 0, Queue = 1, IgnoreNew = 2, StopExisting = 3 };

QString keyOf(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('|') + TaskStore::escapedName(name);
}

bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and just tests for existence; EPERM means the process exists under
    // another user. Zero and negative numbers are kept out because kill would address process
    // groups with them.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool validAt(const TriggerDef& t, const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime start = boundaryTime(t.startBoundary, zone);
    const QDateTime end = boundaryTime(t.endBoundary, zone);
    // The start is inclusive and the end exclusive; a boundary that gives no valid time sets no
    // limit.
    return t.enabled && (!start.isValid() || start <= now) && (!end.isValid() || now < end);
}

QString currentUser()
{
    return qEnvironmentVariable("USER");
}

} // namespace

// One run in progress. runs_ owns it through a unique_ptr, so the raw pointers held by the signal
// handlers stay good when the vector grows, until finishRun erases it.
struct ScheduleService::Run {
    QString key;
    QString folder;
    QString name;
    std::vector<ActionDef> actions;
    size_t next = 0;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTimer> limit;
    bool killed = false;
};

QString resolveProgram(const QString& path)
{
    if (QFileInfo::exists(path) || !path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return path;
    return path.left(path.size() - 4);
}

ScheduleService::ScheduleService(TaskStore store, QTimeZone zone, QObject* parent)
    : QObject(parent), store_(std::move(store)), zone_(std::move(zone))
{
}

ScheduleService::~ScheduleService()
{
    for (auto& run : runs_)
        if (run->process) {
            // Without the disconnect, the finished signal would call finishRun, which erases from
            // runs_ during this loop. The store therefore keeps its running mark, which
            // recoverStaleRuns clears later.
            run->process->disconnect(this);
            run->process->kill();
            run->process->waitForFinished(5000);
        }
}

void ScheduleService::recoverStaleRuns()
{
    for (const QString& folder : store_.allFolders())
        for (const StoredTask& task : store_.list(folder, true))
            if (task.run.running && !processAlive(task.run.pid))
                store_.updateRunState(folder, task.definition.name, [](RunState& r) {
                    r.running = false;
                    r.pid = 0;
                });
}

int ScheduleService::pass(const QDateTime& since, const QDateTime& now)
{
    int started = 0;
    for (const QString& folder : store_.allFolders()) {
        for (const StoredTask& task : store_.list(folder, true)) {
            const QString& name = task.definition.name;
            if (task.run.terminateRequested) {
                stopRuns(keyOf(folder, name));
                store_.updateRunState(folder, name, [](RunState& r) { r.terminateRequested = false; });
            }
            // The extra millisecond leaves out since itself: when one pass ends at 10:00:00 and
            // the next begins there, a 10:00:00 trigger starts once. Asking for a single time
            // means several missed times also give one start.
            const bool scheduled = task.definition.settings.enabled
                && !taskRunTimes(task.definition, since.addMSecs(1), now, 1, zone_).isEmpty();
            const bool requested = task.run.runRequested;
            if (requested && (!task.definition.settings.enabled || !task.definition.settings.allowDemandStart))
                store_.updateRunState(folder, name, [](RunState& r) { r.runRequested = false; });
            else if ((scheduled || requested) && startRun(task, now))
                ++started;
        }
    }
    return started;
}

int ScheduleService::startEventTasks(const QDateTime& now)
{
    int started = 0;
    for (const QString& folder : store_.allFolders())
        for (const StoredTask& task : store_.list(folder, true)) {
            bool fires = false;
            for (const auto& t : task.definition.triggers) {
                // A log-on trigger without a user applies to whoever runs the service.
                const bool forUs = t->type == TriggerBoot
                    || (t->type == TriggerLogon && (t->userId.isEmpty() || t->userId == currentUser()));
                fires = fires || (forUs && validAt(*t, now, zone_));
            }
            if (fires && task.definition.settings.enabled && startRun(task, now))
                ++started;
        }
    return started;
}

QDateTime ScheduleService::nextDueTime(const QDateTime& now) const
{
    QDateTime best;
    for (const QString& folder : store_.allFolders())
        for (const StoredTask& task : store_.list(folder, true)) {
            const auto next = taskNextRunTime(task.definition, now.addMSecs(1), zone_);
            if (next && (!best.isValid() || *next < best))
                best = *next;
        }
    return best;
}

int ScheduleService::activeRuns() const
{
    return static_cast<int>(runs_.size());
}

void ScheduleService::waitForRuns()
{
    QEventLoop loop;
    // finishRun emits runEnded after it has erased the run and started a queued one, so an empty
    // runs_ here means that nothing follows. The check before exec is needed because no signal
    // would come to end the loop.
    connect(this, &ScheduleService::runEnded, &loop, [&] {
        if (runs_.empty())
            loop.quit();
    });
    if (!runs_.empty())
        loop.exec();
}

std::vector<ScheduleService::Run*> ScheduleService::runsOf(const QString& key) const
{
    std::vector<Run*> found;
    for (const auto& run : runs_)
        if (run->key == key)
            found.push_back(run.get());
    return found;
}

void ScheduleService::stopRuns(const QString& key)
{
    for (Run* run : runsOf(key)) {
        // Set before the kill, so that the finished handler reports Terminated and not a crash.
        // The run stays in runs_ until that signal arrives.
        run->killed = true;
        if (run->process)
            run->process->kill();
    }
}

bool ScheduleService::startRun(const StoredTask& task, const QDateTime& now)
{
    const QString& name = task.definition.name;
    const QString key = keyOf(task.folder, name);
    // Parallel goes on to a second run beside the first. Queue and StopExisting keep the task in
    // queued_ for finishRun to start; insert replaces an earlier entry, so at most one start waits
    // per task. A false result keeps pass from counting it.
    if (!runsOf(key).empty()) {
        switch (task.definition.settings.multipleInstances) {
        case Parallel:
            break;
        case Queue:
            queued_.insert(key, {task, now});
            store_.updateRunState(task.folder, name, [](RunState& r) { r.runRequested = false; });
            return false;
        case StopExisting:
            stopRuns(key);
            queued_.insert(key, {task, now});
            return false;
        default:
            store_.updateRunState(task.folder, name, [](RunState& r) { r.runRequested = false; });
            return false;
        }
    }

    auto run = std::make_unique<Run>();
    run->key = key;
    run->folder = task.folder;
    run->name = name;
    // Actions of other types are skipped. The actions are copied, so the run does not depend on
    // the shared definition entries.
    for (const auto& action : task.definition.actions)
        if (action->type == ActionExec)
            run->actions.push_back(*action);

    // Written before startAction, which may finish the run at once and must have the last word on
    // its state. A queued run records the time it was asked for, not the time it really starts.
    store_.updateRunState(task.folder, name, [&](RunState& r) {
        r.lastRunTime = now;
        r.lastResult = Status::Running;
        r.running = true;
        r.terminated = false;
        r.runRequested = false;
    });
    Run* raw = run.get();
    runs_.push_back(std::move(run));

    // The limit spans all actions of the run together: PT72H gives 259200 seconds. An empty text
    // gives 0 and sets no timer.
    const qint64 limitSeconds = durationToSeconds(task.definition.settings.executionTimeLimit);
    if (limitSeconds > 0) {
        raw->limit = std::make_unique<QTimer>();
        raw->limit->setSingleShot(true);
        connect(raw->limit.get(), &QTimer::timeout, this, [raw] {
            raw->killed = true;
            if (raw->process)
                raw->process->kill();
        });
        raw->limit->start(std::chrono::seconds(limitSeconds));
    }
    qInfo("zynschedd: started \"%s\"", qUtf8Printable(name));
    // The run may already be finished and deleted when this returns, so raw must not be used after
    // it.
    startAction(raw);
    return true;
}

void ScheduleService::startAction(Run* run)
{
    // A task without program actions ends here at once with NotSupported.
    if (run->next >= run->actions.size()) {
        finishRun(run, run->actions.empty() ? ResultCode::NotSupported : 0);
        return;
    }
    const ActionDef& action = run->actions[run->next++];
    const QString program = resolveProgram(action.path);
    run->process = std::make_unique<QProcess>();
    QProcess* process = run->process.get();
    process->setProgram(program);
    process->setArguments(SplitArguments(action.arguments));
    // Without a folder of its own the program runs in the folder it lies in; a relative path is
    // resolved against the service's current directory.
    process->setWorkingDirectory(action.workingDirectory.isEmpty() ? QFileInfo(program).absolutePath()
                                                                   : action.workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // killed is tested first because a killed process also reports CrashExit. An exit code other
    // than 0 does not stop the sequence, and the last action's code becomes the result. The next
    // action starts through a zero timer because startAction replaces the QProcess, which must not
    // be destroyed inside its own signal.
    connect(process, &QProcess::finished, this, [this, run](int exitCode, QProcess::ExitStatus status) {
        if (run->killed)
            finishRun(run, Status::Terminated);
        else if (status == QProcess::CrashExit)
            finishRun(run, ResultCode::ProcessCrashed);
        else if (run->next < run->actions.size())
            QTimer::singleShot(0, this, [this, run] { startAction(run); });
        else
            finishRun(run, static_cast<quint32>(exitCode));
    });
    process->start();
    // Blocks for up to 10 seconds. On failure the disconnect keeps a late signal from reaching the
    // run that finishRun deletes, and the remaining actions are not started.
    if (!process->waitForStarted(10000)) {
        process->disconnect(this);
        finishRun(run, ResultCode::FileNotFound);
        return;
    }
    const qint64 pid = process->processId();
    store_.updateRunState(run->folder, run->name, [pid](RunState& r) { r.pid = pid; });
}

void ScheduleService::finishRun(Run* run, quint32 result)
{
    // Copied because the run is destroyed below while these values are still needed.
    const bool killed = run->killed;
    const QString key = run->key, folder = run->folder, name = run->name;
    // Counted while this run is still in runs_, so more than one means a parallel run goes on and
    // the task stays marked as running.
    const bool others = runsOf(key).size() > 1;
    try {
        store_.updateRunState(folder, name, [&](RunState& r) {
            r.running = others;
            if (!others)
                r.pid = 0;
            r.lastResult = result;
            r.terminated = killed;
        });
    } catch (const PlatformError& e) {
        // Deleted while it ran, or its file cannot be written: the run is over all the same.
        qWarning("zynschedd: the end of \"%s\" could not be recorded: %s", qUtf8Printable(name), e.what());
    }
    qInfo("zynschedd: \"%s\" ended with 0x%x", qUtf8Printable(name), result);
    // The process object is still inside its own signal; let it go once control returns.
    for (auto it = runs_.begin(); it != runs_.end(); ++it)
        if (it->get() == run) {
            if (run->process)
                run->process.release()->deleteLater();
            runs_.erase(it);
            break;
        }
    // A queued start waits for the last parallel run. It is taken out first, since startRun can
    // come back into finishRun for the same key.
    if (queued_.contains(key) && !others) {
        const auto [task, when] = queued_.take(key);
        startRun(task, when);
    }
    emit runEnded(folder, name, result);
}

} // namespace platform::scheduler
