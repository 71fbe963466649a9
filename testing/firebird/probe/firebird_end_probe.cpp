// A program for the tests of how a program of the suite attaches over its life and ends:
//
//   firebird_end_probe <ending> <step>...
//
// Each step is a database, which it attaches to, counts the rows of a table of (RDB$RELATIONS) and
// detaches from, writing "read <count>" (or "error <text>" when that fails, and it goes on);
// "read:<table>", which names the table the next steps count; or "idle:<n>", which sits without an
// attachment until the client has unloaded the embedded engine or n seconds have passed, whichever
// comes first, and writes "engine unloaded" or "engine kept". Then it ends as <ending> says:
//   "shutdown"  shuts the client down before main returns, as the programs of the suite do;
//   "return"    returns from main without that, as a test program does;
//   "exit"      calls exit() while attached to the last database, with a transaction under way.
// It ends with 1 when a step failed.
#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <link.h>
#include <mutex>

using namespace platform::firebird;

namespace {

// Whether the client has unloaded the embedded engine (see dlclose below), looked at only during an
// idle step: the client unloads it at the program's end too, when these may be gone.
std::atomic<bool> watching{false};
std::mutex unloadMutex;
std::condition_variable unloadSeen;
bool engineUnloaded = false; // guarded by unloadMutex

bool isEngine(void* handle)
{
    link_map* module = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0 || !module || !module->l_name)
        return false;
    const char* file = std::strrchr(module->l_name, '/');
    return std::strcmp(file ? file + 1 : module->l_name, "libEngine12.so") == 0;
}

// Waits until the engine has been unloaded or `seconds` have passed; true when it was unloaded.
bool waitForEngineUnload(int seconds)
{
    watching = true;
    std::unique_lock<std::mutex> lock(unloadMutex);
    const bool unloaded = unloadSeen.wait_for(lock, std::chrono::seconds(seconds), [] { return engineUnloaded; });
    watching = false;
    return unloaded;
}

// One line of output, the engine's message lines joined.
void say(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Attaches and reads; true when that worked.
bool attachAndRead(Database& db, const QString& file, const QString& table)
{
    try {
        db.Connect(file, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        Transaction tr(db, TransactionKind::Read);
        Query q(db, tr, QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.ExecQuery();
        say(QStringLiteral("read ") + q.Fields(0).AsString());
        return true;
    } catch (const std::exception& e) {
        say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// The client unloads a plugin it no longer uses with dlclose: this one, found before the C library's,
// lets the probe see the embedded engine go.
extern "C" int dlclose(void* handle)
{
    static const auto next = reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_NEXT, "dlclose"));
    if (watching && isEngine(handle)) {
        {
            const std::lock_guard<std::mutex> lock(unloadMutex);
            engineUnloaded = true;
        }
        unloadSeen.notify_all();
    }
    return next(handle);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: firebird_end_probe shutdown|return|exit <database, read:table or idle:seconds>...\n");
        return 2;
    }
    const QString ending = QString::fromLocal8Bit(argv[1]);
    bool failed = false;
    QString last;
    QString table = QStringLiteral("RDB$RELATIONS");
    for (int i = 2; i < argc; ++i) {
        const QString step = QString::fromLocal8Bit(argv[i]);
        if (step.startsWith(QLatin1String("idle:"))) {
            say(waitForEngineUnload(step.mid(5).toInt()) ? QStringLiteral("engine unloaded") : QStringLiteral("engine kept"));
            continue;
        }
        if (step.startsWith(QLatin1String("read:"))) {
            table = step.mid(5);
            continue;
        }
        Database db;
        failed = !attachAndRead(db, step, table) || failed;
        last = step;
    }
    const int result = failed ? 1 : 0;
    if (ending == QLatin1String("exit")) {
        Database open; // exit() ends the program with it still attached
        if (!attachAndRead(open, last, table))
            return 1;
        Transaction tr(open, TransactionKind::Write);
        Query(open, tr, QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")).ExecQuery();
        std::exit(result);
    }
    return ending == QLatin1String("shutdown") ? ShutDownClient(result) : result;
}
