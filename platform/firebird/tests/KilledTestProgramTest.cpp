// A test program killed at any point (a crash, a time limit, Ctrl-C) leaves nothing running or
// lying about for long: its probes end with it, and its engine root goes with the next test program.
#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/firebird/tests/WorkTables.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/firebird/TempDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/types.h>

using namespace platform::firebird;
using testing_support::SecondWorkstation;
using testing_support::TempDatabase;

namespace {

QString probe() { return SecondWorkstation::Program(QStringLiteral("firebird_probe")); }

// Whether the process still runs (not ended, nor ended and waiting to be reaped by whoever took it).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

// Reads a line of the program's output (at most two minutes).
QString readLine(QProcess& program)
{
    while (!program.canReadLine() && program.waitForReadyRead(120000)) {
    }
    return QString::fromUtf8(program.readLine()).trimmed();
}

} // namespace

TEST(KilledTestProgram, ItsProbesEndWithIt)
{
    // A probe that waits on a lock of this process, or one stopped for good holding the engine's lock
    // table, and whose test program (here a shell that started it) is killed: the probe ends too,
    // instead of waiting for as long as the lock is held, or for good.
    const TempDatabase file = TempDatabase::Empty();
    MakeWorkTables(file);
    Database db;
    file.connect(db);
    QProcessEnvironment holdingTheLockTable = QProcessEnvironment::systemEnvironment();
    holdingTheLockTable.insert("LD_PRELOAD", SecondWorkstation::Program("libfirebird_hold_lock_table.so"));
    holdingTheLockTable.insert("ZYN719_TEST_HOLD_LOCK_TABLE", "1");
    const struct {
        const char* what;
        bool holding;
    } cases[] = {{"waiting on a lock", false}, {"holding the lock table", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction locking(db, TransactionKind::Write);
        Query(db, locking, "UPDATE T SET V = V + 1 WHERE ID = 1").ExecQuery();
        QProcess test;
        if (c.holding)
            test.setProcessEnvironment(holdingTheLockTable);
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start("sh", {"-c", "exec 3<&0; \"$0\" \"$1\" <&3 3<&- & echo $!; wait", probe(), file.path()});
        const qint64 pid = readLine(test).toLongLong();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(readLine(test), c.holding ? "holding the lock table" : "ready");
        test.write("exec UPDATE T SET V = V + 1 WHERE ID = 1\n"); // it waits for this process's change
        ASSERT_TRUE(test.waitForBytesWritten(120000));
        ::kill(static_cast<pid_t>(test.processId()), SIGKILL);
        ASSERT_TRUE(test.waitForFinished(120000));
        QElapsedTimer clock;
        clock.start();
        while (running(pid) && clock.elapsed() < 10000)
            QThread::msleep(10);
        EXPECT_FALSE(running(pid)) << "the probe was left running";
        ::kill(static_cast<pid_t>(pid), SIGKILL); // whatever happened, nothing of this test stays
        locking.Rollback();
    }
}

TEST(KilledTestProgram, ItsEngineRootGoesWithTheNextTestProgram)
{
    // Programs that link the test fixtures and are started by no test (each makes a root of its own
    // in the temporary folder): the root of one that was killed is removed by the next one that
    // starts; the roots of those that run stay, and each goes as its program ends.
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(kTestEngineRootVariable);
    env.insert("TMPDIR", temp.path());
    const auto roots = [&] { return QDir(temp.path()).entryList({"zyn719-test-root-*"}, QDir::Dirs); };
    std::vector<TempDatabase> files; // a database each: programs with roots of their own share none
    std::vector<std::unique_ptr<QProcess>> programs;
    const auto start = [&] {
        files.push_back(TempDatabase::Empty());
        programs.push_back(std::make_unique<QProcess>());
        QProcess& program = *programs.back();
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(probe(), {files.back().path()});
        return readLine(program) == "ready";
    };
    ASSERT_TRUE(start());
    const QStringList killedRoot = roots();
    ASSERT_EQ(killedRoot.size(), 1);
    ASSERT_TRUE(start());
    const QStringList both = roots();
    ASSERT_EQ(both.size(), 2); // the first one's, in use, stays
    ::kill(static_cast<pid_t>(programs[0]->processId()), SIGKILL);
    ASSERT_TRUE(programs[0]->waitForFinished(120000));
    EXPECT_EQ(roots(), both);

    ASSERT_TRUE(start());
    const QStringList after = roots();
    EXPECT_EQ(after.size(), 2) << after.join(' ').toStdString();
    EXPECT_FALSE(after.contains(killedRoot.first()));
    for (size_t i = 1; i < programs.size(); ++i) {
        programs[i]->closeWriteChannel();
        EXPECT_TRUE(programs[i]->waitForFinished(120000));
        EXPECT_EQ(programs[i]->exitCode(), 0);
    }
    EXPECT_TRUE(roots().isEmpty()) << roots().join(' ').toStdString();
}
