/*
 * Exercises the scheduler with real child processes: a test saves task definitions, lets a
 * ScheduleService pass over a time window, waits for the runs to end, then reads back the run
 * state and the files its scripts wrote. Times are passed in as arguments, so a due time needs no
 * waiting, while the started programs run in real time. Requests to run or stop a task go in as
 * flags on its stored run state, and results come back through the same state. The last three
 * tests start the service as a separate process and watch it through the store and its lock file.
 */
#include "platform/scheduler/CommandLine.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/ScheduleService.h"
#include "platform/scheduler/ServiceControl.h"
#include "platform/scheduler/TaskStatus.h"
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

using namespace platform::scheduler;

namespace {

// Handed to the service explicitly, so the results do not depend on the machine's own zone. The
// tests that start the service program set TZ to the same zone instead.
const QTimeZone Zone("Europe/Berlin");
const QString Root = QStringLiteral("\\");
// The due time that shellTask gives its trigger. In June the zone is at +02:00, so this is 07:00
// UTC.
const QDateTime T(QDate(2024, 6, 3), QTime(9, 0), Zone);

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these are
// globals and not locals of app().
int argc = 1;
char arg0[] = "platform_scheduler_tests";
char* argv[] = {arg0, nullptr};

// Builds the application on the first call and returns the same one afterwards, because Qt allows
// one application object per process. SetUp calls it before each test body, so QProcess and the
// waiting loops have it in place.
QCoreApplication& app()
{
    static QCoreApplication instance(argc, argv);
    return instance;
}

// The path is a macro that the build must define as a string literal, since QStringLiteral accepts
// nothing else.
QString zynschedd()
{
    return QStringLiteral(ZYNSCHEDD_PATH);
}

// GoogleTest makes a new fixture object for each test, so no tasks or output files carry over from
// one test to the next.
class ScheduleServiceTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    // A task that appends a line to `out` in the test folder and exits with `code`.
    TaskDefinition shellTask(const QString& name, const QString& script, bool enabled = true)
    {
        TaskDefinition d;
        d.name = name;
        d.settings.enabled = enabled;
        auto action = std::make_shared<ActionDef>();
        action->path = QStringLiteral("/bin/sh");
        // The script travels as one double-quoted argument after -c, so it must not contain double
        // quotes itself. The relative file names in it resolve against the working directory set
        // below, which is where output() looks.
        action->arguments = QStringLiteral("-c \"%1\"").arg(script);
        action->workingDirectory = dir.path();
        d.actions.push_back(action);
        auto trigger = std::make_shared<TriggerDef>();
        trigger->type = TriggerTime;
        // Written without an offset, as "2024-06-03T09:00:00", so the instant it means depends on
        // the zone the service works in.
        trigger->startBoundary = T.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        d.triggers.push_back(trigger);
        return d;
    }

    // A file that was never created reads as empty, which lets the tests use an empty result as
    // proof that a task did not run.
    QByteArray output(const QString& file)
    {
        QFile f(dir.filePath(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Loads the task again on each call, so it shows what the service has recorded up to that
    // moment.
    RunState state(const QString& name) { return store.load(Root, name).value().run; }

    // Must stay declared before the store, whose path is built from it; members are initialised in
    // order of declaration.
    QTemporaryDir dir;
    TaskStore store{dir.path() + QStringLiteral("/Tasks")};
};

} // namespace

// The window from 08:59 to 09:01 contains the 09:00 start of "Due" and "Off", but not the 10:00
// start of "Later". With "Off" disabled, one run is left to start.
TEST_F(ScheduleServiceTest, DueTaskRunsOnceRecordsItsExitCodeAndDisabledTaskIsSkipped)
{
    store.save(Root, shellTask(QStringLiteral("Due"), QStringLiteral("echo run >> due.txt; exit 3")));
    store.save(Root, shellTask(QStringLiteral("Off"), QStringLiteral("echo run >> off.txt"), false));
    store.save(Root, shellTask(QStringLiteral("Later"), QStringLiteral("echo run >> later.txt")));
    // The definition holds its triggers by shared_ptr, so a plain copy would share the trigger
    // object that the next line changes.
    auto later = store.load(Root, QStringLiteral("Later"))->definition.clone();
    later.triggers[0]->startBoundary = QStringLiteral("2024-06-03T10:00:00");
    store.save(Root, later);

    ScheduleService service(store, Zone);
    EXPECT_EQ(service.pass(T.addSecs(-60), T.addSecs(60)), 1);
    service.waitForRuns();
    EXPECT_EQ(output(QStringLiteral("due.txt")), QByteArray("run\n"));
    const RunState due = state(QStringLiteral("Due"));
    EXPECT_EQ(due.lastResult, 3u);
    // The recorded run time is the end of the pass, 09:01, and not the 09:00 at which the trigger
    // was due.
    EXPECT_EQ(due.lastRunTime, T.addSecs(60));
    EXPECT_FALSE(due.running);
    EXPECT_EQ(output(QStringLiteral("off.txt")), QByteArray());
    EXPECT_FALSE(state(QStringLiteral("Off")).lastRunTime.isValid());
    EXPECT_EQ(output(QStringLiteral("later.txt")), QByteArray());

    // The next window begins where the last one ended, so the 09:00 start is behind it and is not
    // run twice. What remains is the 10:00 start of "Later".
    EXPECT_EQ(service.pass(T.addSecs(60), T.addSecs(120)), 0);
    EXPECT_EQ(service.nextDueTime(T.addSecs(120)), QDateTime(QDate(2024, 6, 3), QTime(10, 0), Zone));
}

// A global, because a Qt message handler is a plain function pointer and cannot capture a local
// list.
QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

TEST_F(ScheduleServiceTest, AnEndThatCannotBeRecordedIsLoggedWithItsReason)
{
    // the run waits for the file "go", so that its task is deleted while it runs
    store.save(Root, shellTask(QStringLiteral("Gone"), QStringLiteral("until [ -f go ]; do :; done")));
    ScheduleService service(store, Zone);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    EXPECT_EQ(service.pass(T.addSecs(-60), T.addSecs(60)), 1);
    // The removal has to come before the file "go" is created. Otherwise the run could end while
    // its task still exists, its result would be recorded and no warning would appear.
    store.remove(Root, QStringLiteral("Gone"));
    QFile go(dir.filePath(QStringLiteral("go")));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    service.waitForRuns();
    qInstallMessageHandler(previous);
    // An ASSERT, because the checks below index the first entry and must not be reached with an
    // empty list.
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings[0].startsWith("zynschedd: the end of \"Gone\" could not be recorded: ")) << g_warnings[0].toStdString();
    EXPECT_TRUE(g_warnings[0].contains("does not exist")) << g_warnings[0].toStdString();
}

TEST_F(ScheduleServiceTest, RunOverItsTimeLimitIsStopped)
{
    // With exec, sleep replaces the shell in the same process, so stopping that process stops the
    // sleep as well and leaves no child behind.
    TaskDefinition slow = shellTask(QStringLiteral("Slow"), QStringLiteral("exec sleep 60"));
    slow.settings.executionTimeLimit = QStringLiteral("PT1S");
    store.save(Root, slow);
    ScheduleService service(store, Zone);
    // The window ends exactly at the due time and the task still starts, so the end of a window
    // belongs to it.
    ASSERT_EQ(service.pass(T.addSecs(-1), T), 1);
    // Read before waitForRuns, so the running mark must already be in the store when pass returns.
    EXPECT_TRUE(state(QStringLiteral("Slow")).running);
    EXPECT_EQ(legacyStatus(*store.load(Root, QStringLiteral("Slow")), T, Zone), Status::Running);
    // Returns once the one second limit has ended the run, long before the 60 seconds that sleep
    // asks for. The stop then shows in three places: the result code, the terminated flag and the
    // status derived from them.
    service.waitForRuns();
    const auto task = store.load(Root, QStringLiteral("Slow"));
    EXPECT_EQ(task->run.lastResult, Status::Terminated);
    EXPECT_TRUE(task->run.terminated);
    EXPECT_EQ(legacyStatus(*task, T, Zone), Status::Terminated);
}

TEST_F(ScheduleServiceTest, RequestedRunsAndStopsAndTheSecondInstancePolicy)
{
    store.save(Root, shellTask(QStringLiteral("Long"), QStringLiteral("echo run >> long.txt; exec sleep 60")));
    store.updateRunState(Root, QStringLiteral("Long"), [](RunState& r) { r.runRequested = true; });
    ScheduleService service(store, Zone);
    // Weeks after the trigger's single start on 3 June, and the passes below use an empty window,
    // so a run can come from the request flag alone.
    const QDateTime noon(QDate(2024, 7, 1), QTime(12, 0), Zone);
    EXPECT_EQ(service.pass(noon, noon), 1);
    // The pass clears the request it has acted on; a flag left set would ask for another run at
    // the next pass.
    EXPECT_FALSE(state(QStringLiteral("Long")).runRequested);
    EXPECT_EQ(taskState(*store.load(Root, QStringLiteral("Long"))), 4);

    // Asked again while it runs: the default policy ignores the new run.
    store.updateRunState(Root, QStringLiteral("Long"), [](RunState& r) { r.runRequested = true; });
    EXPECT_EQ(service.pass(noon, noon), 0);
    EXPECT_EQ(service.activeRuns(), 1);

    // The run has written its line before it is stopped (on a busy machine the shell may not have got
    // that far yet when the stop is asked for).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !output(QStringLiteral("long.txt")).isEmpty(); }, 30000));
    store.updateRunState(Root, QStringLiteral("Long"), [](RunState& r) { r.terminateRequested = true; });
    // The stop request is picked up from the store by a pass. Its return value counts started runs
    // and says nothing about stops, so it is not checked here.
    service.pass(noon, noon);
    service.waitForRuns();
    EXPECT_EQ(state(QStringLiteral("Long")).lastResult, Status::Terminated);
    EXPECT_FALSE(state(QStringLiteral("Long")).terminateRequested);
    // A single line shows that the second request really started nothing, since a second run would
    // have appended another.
    EXPECT_EQ(output(QStringLiteral("long.txt")), QByteArray("run\n"));

    TaskDefinition off = shellTask(QStringLiteral("Off"), QStringLiteral("echo run >> off.txt"), false);
    store.save(Root, off);
    store.updateRunState(Root, QStringLiteral("Off"), [](RunState& r) { r.runRequested = true; });
    // A request does not override a disabled task. It is dropped rather than kept, so enabling the
    // task later does not set off an old request.
    EXPECT_EQ(service.pass(noon, noon), 0);
    EXPECT_FALSE(state(QStringLiteral("Off")).runRequested);
}

TEST_F(ScheduleServiceTest, ProgramNamesAndArguments)
{
    QFile script(dir.filePath(QStringLiteral("zynreprun")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > args.txt\nexit 5\n");
    script.close();
    // A file created through QFile has no execute permission by default, and without it the script
    // could not be started.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    TaskDefinition exe = shellTask(QStringLiteral("Exe"), QString());
    // The file on disk is called zynreprun, without the extension. The exit code 5 checked below
    // can come only from that script, so the service must have found it under the shorter name.
    exe.actions[0]->path = dir.filePath(QStringLiteral("zynreprun.exe"));
    exe.actions[0]->arguments = QStringLiteral("\"Fees 2024 25\" ; rm -rf x");
    store.save(Root, exe);
    TaskDefinition missing = shellTask(QStringLiteral("Missing"), QString());
    missing.actions[0]->path = dir.filePath(QStringLiteral("nothing-here"));
    store.save(Root, missing);

    ScheduleService service(store, Zone);
    service.pass(T.addSecs(-1), T);
    service.waitForRuns();
    // The quoted part arrives as one argument without its quotes, and the semicolon as an ordinary
    // argument. That gives five in all and shows that no shell read the line.
    EXPECT_EQ(output(QStringLiteral("args.txt")), QByteArray("Fees 2024 25|;|rm|-rf|x|"));
    EXPECT_EQ(state(QStringLiteral("Exe")).lastResult, 5u);
    // A program that cannot be found still counts as a finished run: it gets a result code and is
    // not left marked as running.
    EXPECT_EQ(state(QStringLiteral("Missing")).lastResult, ResultCode::FileNotFound);
    EXPECT_FALSE(state(QStringLiteral("Missing")).running);
}

TEST_F(ScheduleServiceTest, AQuotedTaskNameReachesTheProgramAsOneArgument)
{
    QFile script(dir.filePath(QStringLiteral("record")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the number of arguments and then the first one. A name that was split would show a
    // count above 1, and one that lost its blanks or quotes would differ in the text. It appends
    // because the seven runs share the file.
    script.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> args.txt\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    const QStringList names = {QStringLiteral("Fees \"2024\" overdue"),  QStringLiteral("  Two  blanks  "),
                               QStringLiteral("Ünpaid Ça marché ÆØÅ"),    QStringLiteral("\""),
                               QStringLiteral("ends in a quote\""),      QStringLiteral("\"\"\" three"),
                               QStringLiteral("it's; $(rm -rf x) & more")};
    for (int i = 0; i < names.size(); ++i) {
        // The tasks are called T0 to T6, so the difficult names are tested as arguments and not as
        // task names.
        TaskDefinition d = shellTask(QStringLiteral("T%1").arg(i), QString());
        d.actions[0]->path = script.fileName();
        d.actions[0]->arguments = QuotedArgument(names[i]);
        store.save(Root, d);
    }
    ScheduleService service(store, Zone);
    service.pass(T.addSecs(-1), T);
    service.waitForRuns();

    QStringList received = QString::fromUtf8(output(QStringLiteral("args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    QStringList expected;
    for (const QString& name : names)
        expected << QStringLiteral("1|") + name;
    // The runs go on side by side and may finish in any order, so both lists are sorted before
    // they are compared.
    received.sort();
    expected.sort();
    EXPECT_EQ(received, expected);
}

TEST_F(ScheduleServiceTest, StartUpAndLogOnTriggersFireWhenTheServiceStarts)
{
    TaskDefinition boot = shellTask(QStringLiteral("Boot"), QStringLiteral("echo run >> boot.txt"));
    boot.triggers[0]->type = TriggerBoot;
    store.save(Root, boot);
    TaskDefinition other = shellTask(QStringLiteral("OtherUser"), QStringLiteral("echo run >> other.txt"));
    other.triggers[0]->type = TriggerLogon;
    // A log-on trigger for another user must not fire, so the test relies on not being run under
    // an account of this name.
    other.triggers[0]->userId = QStringLiteral("someone-else");
    store.save(Root, other);
    ScheduleService service(store, Zone);
    // Called a day after the start boundary, so the boot trigger is already in force. The count
    // covers "Boot" alone.
    EXPECT_EQ(service.startEventTasks(T.addDays(1)), 1);
    service.waitForRuns();
    EXPECT_EQ(output(QStringLiteral("boot.txt")), QByteArray("run\n"));
    EXPECT_EQ(output(QStringLiteral("other.txt")), QByteArray());
}

TEST_F(ScheduleServiceTest, ServiceProgramRunsOnePass)
{
    store.save(Root, shellTask(QStringLiteral("Due"), QStringLiteral("echo run >> due.txt; exit 4")));
    QProcess service;
    service.setProcessEnvironment([] {
        // Starts from the inherited environment and replaces TZ alone. The program needs it to
        // read the trigger's 09:00 as Berlin time and so place it inside the 08:59 to 09:01 window
        // given below.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        return env;
    }());
    service.start(zynschedd(), {QStringLiteral("--store"), store.root(), QStringLiteral("--once"),
                                QStringLiteral("--since"), QStringLiteral("2024-06-03T08:59:00+02:00"),
                                QStringLiteral("--now"), QStringLiteral("2024-06-03T09:01:00+02:00")});
    ASSERT_TRUE(service.waitForFinished(30000));
    // The program's own exit code reports the pass, not the task: it is 0 although the task exits
    // with 4, which goes to the store.
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(output(QStringLiteral("due.txt")), QByteArray("run\n"));
    EXPECT_EQ(state(QStringLiteral("Due")).lastResult, 4u);
}

TEST_F(ScheduleServiceTest, RunningServiceFollowsItsClockAndIsSeenRunning)
{
    store.save(Root, shellTask(QStringLiteral("Due"), QStringLiteral("echo run >> due.txt; exit 6")));
    const QString clock = dir.filePath(QStringLiteral("clock"));
    const auto setClock = [&](const QDateTime& t) {
        QFile f(clock);
        // ASSERT_TRUE returns from this lambda only, so a failure here is recorded but does not
        // end the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(t.toString(Qt::ISODate).toUtf8());
    };
    // Puts the clock at 08:58 before the service starts, so that the 09:00 start is still ahead of
    // it.
    setClock(T.addSecs(-120));

    ServiceControl control(store.root(), zynschedd());
    EXPECT_FALSE(control.isRunning());
    QProcess service;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    service.setProcessEnvironment(env);
    service.start(zynschedd(), {QStringLiteral("--store"), store.root(), QStringLiteral("--clock-file"), clock});
    // The clock must not move until the service is up; otherwise 09:00 could already be past when
    // it first reads the time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.isRunning(); }, 10000));
    EXPECT_TRUE(control.start()); // already running

    setClock(T.addSecs(30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state(QStringLiteral("Due")).lastResult == 6u; }, 20000));
    // A second service for the same store does not start.
    EXPECT_EQ(QProcess::execute(zynschedd(), {QStringLiteral("--store"), store.root()}), 1);
    // Sends SIGTERM on Unix. The single output line checked afterwards shows that the task ran
    // once, although the clock stood at 09:00:30 for the rest of the test.
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(output(QStringLiteral("due.txt")), QByteArray("run\n"));
    EXPECT_FALSE(control.isRunning());
}

TEST_F(ScheduleServiceTest, StartingTheServiceWhenItIsNotRunning)
{
    ServiceControl missing(store.root(), dir.filePath(QStringLiteral("no-such-service")));
    EXPECT_FALSE(missing.start());

    ServiceControl control(store.root(), zynschedd());
    ASSERT_TRUE(control.start());
    EXPECT_TRUE(control.isRunning());
    // Used just to read who holds the lock; constructing a QLockFile does not take it. The test
    // has no QProcess for this service, so the process id in the lock file is its way to stop it.
    QLockFile lock(store.root() + QLatin1Char('/') + ServiceControl::lockFileName());
    qint64 pid = 0;
    QString host, name;
    ASSERT_TRUE(lock.getLockInfo(&pid, &host, &name));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The signal is handled in the other process at its own pace, so the test polls instead of
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.isRunning(); }, 10000));
}
