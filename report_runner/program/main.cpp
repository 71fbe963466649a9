// zynreprun: runs one scheduled report and ends.
//
//   zynreprun <task name>
//
// The schedule service (zynschedd), cron or a terminal starts it with the name of a task of the
// user's task store. It needs no display. Failures go to "zynreprun.log" in the user's log folder
// and to standard error; the exit code is 0 when the report reached its destination (what went
// wrong on the way is in the log) and 1 otherwise.
//
// The program finds the task with Qt Core alone and hands the run to the run library beside it
// (report_runner/RunLibrary.h), so that nothing of the report engine is loaded before it is needed.
#include "report_runner/RunLibrary.h"
#include "report_runner/RunnerLog.h"
#include "report_runner/ScheduledTask.h"

#include "platform/scheduler/TaskStore.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>

namespace {

// The run library in the program's own folder; null after logging why it cannot be used.
ZynReprunRun LoadRunLibrary(runner::RunLog& log)
{
    const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/')
                         + QString::fromLatin1(runner::kRunLibraryFile);
    void* library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    void* entry = library ? dlsym(library, runner::kRunEntryPoint) : nullptr;
    if (!entry) {
        log.Error(QStringLiteral("The report runner's library %1 cannot be loaded: %2").arg(file, QString::fromLocal8Bit(dlerror())));
        return nullptr;
    }
    return reinterpret_cast<ZynReprunRun>(entry);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    runner::RunLog log;
    try {
        const platform::scheduler::TaskStore store(platform::scheduler::TaskStore::defaultRoot());
        const std::optional<runner::ScheduledTask> task = runner::TaskToRun(arguments, store, log);
        if (!task)
            return 1;
        const ZynReprunRun run = LoadRunLibrary(log);
        if (!run)
            return 1;
        const int code = run(argc, argv, task->name.toUtf8().constData(), task->comment.toUtf8().constData(),
                             task->data.constData(), task->data.size());
        // The run is over: its files are written and closed, every log line is in the log and the
        // database client is shut down. What is left (the libraries' static data, the database
        // engine's memory, some 5 to 10 ms) the system frees as the process ends.
        std::fflush(nullptr);
        std::_Exit(code);
    } catch (const std::exception& e) {
        log.Error(QString::fromUtf8(e.what()));
        return 1;
    }
}
