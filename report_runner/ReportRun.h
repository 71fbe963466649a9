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
// Every failure is logged; the log says whether the run failed.
void RunScheduledTask(const ScheduledTask& task, const RunnerPorts& ports, RunLog& log);

// The program: the first argument names the task. No argument or no task of that name is a logged
// failure. Gives the exit code: 0 when the run logged no failure, 1 otherwise.
int RunReportRunner(const QStringList& arguments, const platform::scheduler::TaskStore& store, const RunnerPorts& ports,
                    RunLog& log);

} // namespace runner
