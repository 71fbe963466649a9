#pragma once
#include "report_runner/RunnerMail.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::scheduler {
class TaskStore;
}

namespace runner {

class RunLog;
struct ScheduledTask;

// What a run takes from outside: the clock, the pass phrase the settings' password is enciphered
// with, and the mail set-up.
struct RunnerPorts {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QString passPhrase;
    MailPorts mail;
};

// Runs one task: reads its settings, connects to the database they name, loads the template named by
// the task's comment, applies variables, datasets, date macros and dialog values, outputs the report
// to its destination and keeps its prepared pages in REPORTHISTORY when the settings ask for it.
// Everything that went wrong is logged. True when the report reached its destination, also when
// something on the way was logged (a variable that could not be set, a history row not kept).
bool RunScheduledTask(const ScheduledTask& task, const RunnerPorts& ports, RunLog& log);

// The program: the first argument names the task. No argument or no task of that name is a logged
// failure. Gives the exit code: 0 when the report reached its destination, 1 otherwise.
int RunReportRunner(const QStringList& arguments, const platform::scheduler::TaskStore& store, const RunnerPorts& ports,
                    RunLog& log);

} // namespace runner
