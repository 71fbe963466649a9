// The embedded engine of the suite's programs: two processes work on one database at once, through a
// configuration root and a lock folder of the suite's own that are the user's alone.
#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/firebird/tests/WorkTables.h"
#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/firebird/TempDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::firebird;
using testing_support::SecondWorkstation;
using testing_support::TempDatabase;

namespace {

constexpr QFile::Permissions kAnyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                       QFile::ExeOther;
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

QFile::Permissions mode(const QString& path) { return QFileInfo(path).permissions() & kAnyone; }

QString probe() { return SecondWorkstation::Program(QStringLiteral("firebird_probe")); }

// How long a killed program may hold the others back.
constexpr qint64 kWithinMs = 5000;

QVariant scalar(Database& db, Transaction& tr, const QString& sql)
{
    Query q(db, tr, sql);
    q.ExecQuery();
    return q.Fields(0).Value();
}

void exec(Database& db, Transaction& tr, const QString& sql)
{
    Query q(db, tr, sql);
    q.ExecQuery();
}

// Waits (at most a minute) until a statement of another attachment whose text contains `marker`
// runs and waits on a lock; false when none did.
bool anotherStatementWaits(Database& db, const QString& marker)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        Transaction look(db, TransactionKind::Read);
        if (scalar(db, look,
                   "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                   "AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING '" + marker + "'")
                .toInt() > 0)
            return true;
    }
    return false;
}

// The engine's own tool isql-fb on a database, run through zynfbtool as a user runs it
// (scripts/fbtool.sh), in `env`; its commands come from its standard input.
bool startTool(QProcess& tool, const QString& database,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(ZYNFBTOOL, {"isql-fb", "-q", "-user", TempDatabase::user(), "-password", TempDatabase::password(), database});
    return tool.waitForStarted(120000);
}

// The environment of a program that stops for good as soon as it holds the mutex of the engine's
// lock table (a test library put between it and the C library, testing/firebird/holdlock).
QProcessEnvironment holdingTheLockTable()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", SecondWorkstation::Program("libfirebird_hold_lock_table.so"));
    env.insert("ZYN719_TEST_HOLD_LOCK_TABLE", "1");
    return env;
}

// Reads the program's output until it has said `text` (false when it ends or takes two minutes).
bool waitForOutput(QProcess& program, const QByteArray& text)
{
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        said += program.readAllStandardOutput();
        if (said.contains(text))
            return true;
        if (program.state() == QProcess::NotRunning || clock.elapsed() > 120000)
            return false;
        program.waitForReadyRead(1000);
    }
}

// Kills the program and reaps it: a killed process that is not reaped yet keeps its locks.
void killAndReap(QProcess& program)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(120000));
}

// Makes the table T (ID, WHO) the programs below work on, with `firstRow` committed when given.
void makeTable(Database& db, const QString& firstRow = {})
{
    Transaction ddl(db, TransactionKind::Write);
    exec(db, ddl, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, WHO VARCHAR(10))");
    ddl.Commit();
    if (firstRow.isEmpty())
        return;
    Transaction row(db, TransactionKind::Write);
    exec(db, row, "INSERT INTO T VALUES " + firstRow);
    row.Commit();
}

} // namespace

TEST(EmbeddedEngine, TwoProgramsWorkOnOneDatabaseAtOnce)
{
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);
    makeTable(db);
    Transaction mine(db, TransactionKind::Write);
    exec(db, mine, "INSERT INTO T VALUES (1, 'first')");

    // The second program attaches while this one holds the database with work in progress.
    SecondWorkstation other(probe(), file.path());
    EXPECT_EQ(other.Run("exec INSERT INTO T VALUES (2, 'second')"), "1");
    EXPECT_EQ(other.Run("commit"), "");
    mine.Commit();
    {
        Transaction read(db, TransactionKind::Read);
        EXPECT_EQ(scalar(db, read, "SELECT COUNT(*) FROM T").toInt(), 2);
    }
    EXPECT_EQ(other.Run("scalar SELECT COUNT(*) FROM T"), "2");

    // Their engines share the row locks: the other waits for this one's change of the same row.
    Transaction change(db, TransactionKind::Write);
    exec(db, change, "UPDATE T SET WHO = 'mine' WHERE ID = 2");
    other.Send("exec UPDATE T SET WHO = 'theirs' WHERE ID = 2");
    EXPECT_TRUE(anotherStatementWaits(db, "theirs")) << "the other program's update did not wait for this one";
    change.Commit();
    EXPECT_EQ(other.Answer(), "1");
    EXPECT_EQ(other.Run("commit"), "");
    Transaction read(db, TransactionKind::Read);
    EXPECT_EQ(scalar(db, read, "SELECT WHO FROM T WHERE ID = 2").toString(), "theirs");
}

TEST(EmbeddedEngine, AProgramKilledInTheMiddleOfItsChangeHoldsNoOneBack)
{
    // A program of the suite is killed (a scheduled run stopped at its time limit, a crash) with a
    // change in progress while this one works on the same database: its change is undone, and
    // the row it had changed is free for this one within seconds, and for the next program.
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);
    makeTable(db, "(1, 'first')");
    Transaction reading(db, TransactionKind::Read);
    EXPECT_EQ(scalar(db, reading, "SELECT WHO FROM T WHERE ID = 1").toString(), "first");
    {
        SecondWorkstation killed(probe(), file.path());
        EXPECT_EQ(killed.Run("exec UPDATE T SET WHO = 'killed' WHERE ID = 1"), "1");
        EXPECT_EQ(killed.Run("exec INSERT INTO T VALUES (2, 'killed')"), "1");
        killed.Kill();
    }
    // This one's change waits until the engine finds the program gone (its deadlock scan, every 2 s).
    QElapsedTimer clock;
    clock.start();
    Transaction change(db, TransactionKind::Write);
    exec(db, change, "UPDATE T SET WHO = 'mine' WHERE ID = 1");
    exec(db, change, "INSERT INTO T VALUES (2, 'mine')");
    change.Commit();
    EXPECT_LT(clock.elapsed(), kWithinMs);

    SecondWorkstation next(probe(), file.path());
    EXPECT_EQ(next.Run("scalar SELECT LIST(WHO, ',') FROM (SELECT WHO FROM T ORDER BY ID)"), "mine,mine");
    EXPECT_EQ(next.Run("exec UPDATE T SET WHO = 'next' WHERE ID = 2"), "1");
    EXPECT_EQ(next.Run("commit"), "");
}

TEST(EmbeddedEngine, AProgramThatDiesHoldingTheLockTableHoldsNoOneBack)
{
    // The engines of all programs on a database keep their locks in one table in shared memory,
    // behind one mutex, made by the first engine that opens the database. A program killed while it
    // holds that mutex: the others take it over and go on, whether a program of the suite made the
    // table or the engine's own tool did (run through zynfbtool), which has ended since.
    for (const bool toolFirst : {false, true}) {
        SCOPED_TRACE(toolFirst ? "the lock table made by a tool" : "the lock table made by a program");
        const TempDatabase file = TempDatabase::Empty();
        {
            Database db;
            file.connect(db);
            makeTable(db, "(1, 'first')");
        }
        QProcess tool;
        if (toolFirst) {
            ASSERT_TRUE(startTool(tool, file.path()));
            tool.write("SELECT 'attached' FROM RDB$DATABASE;\n");
            ASSERT_TRUE(waitForOutput(tool, "attached"));
        }
        SecondWorkstation other(probe(), file.path());
        EXPECT_EQ(other.Run("exec UPDATE T SET WHO = 'other' WHERE ID = 1"), "1"); // its work in progress
        if (toolFirst) {
            tool.closeWriteChannel();
            ASSERT_TRUE(tool.waitForFinished(120000));
            ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(tool.exitCode(), 0);
        }

        // A probe that stops for good as soon as it holds the lock table's mutex, on its way into
        // the database.
        QProcess dying;
        dying.setProcessEnvironment(holdingTheLockTable());
        dying.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dying.start(probe(), {file.path()});
        ASSERT_TRUE(waitForOutput(dying, "holding the lock table"));
        killAndReap(dying);

        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(other.Run("exec INSERT INTO T VALUES (2, 'other')"), "1");
        EXPECT_EQ(other.Run("commit"), "");
        EXPECT_LT(clock.elapsed(), kWithinMs);
        SecondWorkstation next(probe(), file.path());
        EXPECT_EQ(next.Run("scalar SELECT LIST(WHO, ',') FROM (SELECT WHO FROM T ORDER BY ID)"), "other,other");
        EXPECT_LT(clock.elapsed(), 2 * kWithinMs);
    }
}

TEST(EmbeddedEngine, AToolKilledInsideTheEngineHoldsTheProgramsBackForSecondsAtMost)
{
    // The engine's own tool, run through zynfbtool as scripts/fbtool.sh runs it, opens a database
    // first (so the lock table is the tool's), two programs of the suite work beside it, and it is
    // killed at a random point of its work, again and again, and last while it holds the lock
    // table's mutex: the programs finish their work within seconds of each kill, and nothing of
    // theirs is half-written.
    const TempDatabase file = TempDatabase::Empty();
    MakeWorkTables(file);
    QTemporaryDir folder;
    const QString script = folder.filePath("work.sql");
    {
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("SELECT 'attached' FROM RDB$DATABASE;\n");
        for (int i = 0; i < 20000; ++i) // far more than it does before it is killed
            out.write("INSERT INTO WORK_LOG (WHO) VALUES ('tool');\nCOMMIT;\n");
    }
    std::unique_ptr<SecondWorkstation> first, second;
    constexpr int kRounds = 12;
    constexpr int kWork = 30;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (int round = 0; round <= kRounds; ++round) {
        const bool holding = round == kRounds;
        SCOPED_TRACE(QStringLiteral("round %1, seed %2").arg(round).arg(seed).toStdString());
        QProcess tool;
        tool.setStandardInputFile(script);
        ASSERT_TRUE(startTool(tool, file.path(), holding ? holdingTheLockTable() : QProcessEnvironment::systemEnvironment()));
        if (!first) {
            ASSERT_TRUE(waitForOutput(tool, "attached"));
            first = std::make_unique<SecondWorkstation>(probe(), file.path());
            second = std::make_unique<SecondWorkstation>(probe(), file.path());
        }
        first->Send(QStringLiteral("work %1 first").arg(kWork));
        second->Send(QStringLiteral("work %1 second").arg(kWork));
        if (holding)
            ASSERT_TRUE(waitForOutput(tool, "holding the lock table"));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 800)); // the random point
        killAndReap(tool);
        ASSERT_EQ(tool.exitStatus(), QProcess::CrashExit) << "the tool ended before it was killed";
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(first->Answer(), QString::number(kWork));
        EXPECT_EQ(second->Answer(), QString::number(kWork));
        EXPECT_EQ(first->Run("work 3 first"), "3"); // and they go on afterwards
        EXPECT_EQ(second->Run("work 3 second"), "3");
        EXPECT_LT(clock.elapsed(), kWithinMs);
    }
    EXPECT_EQ(first->Run("scalar SELECT V - (SELECT COUNT(*) FROM WORK_LOG WHERE WHO <> 'tool') FROM T WHERE ID = 1"), "0");
}

TEST(EmbeddedEngine, OneOfThreeProgramsKilledAtARandomPointHoldsTheOthersBackForSecondsAtMost)
{
    // Three programs work on one database, each adding to one shared row and logging it, one
    // transaction after the other; one of them is killed at a random point of its work, again and
    // again. The two others finish their work within seconds of each kill, nothing is half-written
    // (the shared row counts exactly the logged rows) and the engine's check finds nothing wrong.
    const TempDatabase file = TempDatabase::Empty();
    MakeWorkTables(file);
    constexpr int kRounds = 50;
    constexpr int kWork = 40;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    int finished = 0; // transactions of the programs that were not killed
    Database open; // this program stays attached beside them, as a desktop would
    file.connect(open);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<SecondWorkstation>> programs;
        for (int i = 0; i < 3; ++i)
            programs.push_back(std::make_unique<SecondWorkstation>(probe(), file.path()));
        for (int i = 0; i < 3; ++i)
            programs[i]->Send(QStringLiteral("work %1 p%2").arg(kWork).arg(i));
        const size_t victim = random() % 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400)); // the random point
        programs[victim]->Kill();
        QElapsedTimer clock;
        clock.start();
        for (size_t i = 0; i < 3; ++i) {
            if (i == victim)
                continue;
            EXPECT_EQ(programs[i]->Answer(), QString::number(kWork)) << "round " << round << ", seed " << seed;
            EXPECT_LT(clock.elapsed(), kWithinMs) << "round " << round << ", seed " << seed;
            finished += kWork;
        }
    }
    {
        Transaction read(open, TransactionKind::Read);
        const int logged = scalar(open, read, "SELECT COUNT(*) FROM WORK_LOG").toInt();
        EXPECT_EQ(scalar(open, read, "SELECT V FROM T WHERE ID = 1").toInt(), logged);
        EXPECT_GE(logged, finished);
        EXPECT_LE(logged, finished + kRounds * kWork);
    }
    open.Disconnect(); // the engine's check needs the database to itself
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("gfix", {"-v", "-full", "-user", TempDatabase::user(), "-password", TempDatabase::password(), file.path()});
    ASSERT_TRUE(check.waitForFinished(120000));
    const QByteArray said = check.readAll().trimmed();
    EXPECT_EQ(check.exitCode(), 0) << said.toStdString();
    // A program killed while it extends the database may leave pages that nothing uses: the check
    // counts them as warnings (space lost, nothing damaged). Any error is a fault.
    const QList<QByteArray> lines = said.split('\n');
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const QByteArray& line) { return line.contains("Number of") && line.contains("errors"); }))
        << said.toStdString();
}

TEST(EmbeddedEngine, AProgramEndsWithinSecondsWhileOthersWorkBesideIt)
{
    // A program ends (the desktop's Exit) while two others work on the same database: it lets go
    // of the database before its main returns, within seconds, every time.
    const TempDatabase file = TempDatabase::Empty();
    MakeWorkTables(file);
    SecondWorkstation first(probe(), file.path());
    SecondWorkstation second(probe(), file.path());
    for (int round = 0; round < 20; ++round) {
        QProcess ending;
        ending.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ending.start(probe(), {file.path()});
        ASSERT_TRUE(ending.waitForReadyRead(120000));
        ASSERT_EQ(ending.readLine().trimmed(), "ready");
        first.Send("work 20 first");
        second.Send("work 20 second");
        ending.write("work 5 ending\nscalar SELECT COUNT(*) FROM WORK_LOG\n"); // a read still open as it ends
        ending.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(ending.waitForFinished(120000)) << "round " << round;
        EXPECT_EQ(ending.exitStatus(), QProcess::NormalExit) << "round " << round;
        EXPECT_EQ(ending.exitCode(), 0) << "round " << round;
        EXPECT_LT(clock.elapsed(), kWithinMs) << "round " << round;
        EXPECT_EQ(first.Answer(), "20");
        EXPECT_EQ(second.Answer(), "20");
    }
}

TEST(EmbeddedEngine, AProgramToldToStopEndsAndGivesUpItsWork)
{
    // SIGTERM (a log-out, the service stopping a run): the program ends, as killed by the signal,
    // its change undone, instead of going on with its connections shut down under it.
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);
    makeTable(db, "(1, 'first')");
    SecondWorkstation stopped(probe(), file.path());
    EXPECT_EQ(stopped.Run("exec UPDATE T SET WHO = 'stopped' WHERE ID = 1"), "1");
    ASSERT_TRUE(stopped.Stop(SIGTERM, 20000)) << "the program did not end on SIGTERM";
    EXPECT_TRUE(stopped.EndedBySignal());
    QElapsedTimer clock;
    clock.start();
    Transaction change(db, TransactionKind::Write);
    EXPECT_EQ(scalar(db, change, "SELECT WHO FROM T WHERE ID = 1").toString(), "first");
    exec(db, change, "UPDATE T SET WHO = 'mine' WHERE ID = 1");
    change.Commit();
    EXPECT_LT(clock.elapsed(), kWithinMs);
}

TEST(EmbeddedEngine, AProgramToldToStopAtAnyPointOfItsStartEndsWithinASecondAsTerminated)
{
    // SIGTERM at a random point between a program's start and its first attachment's end, over
    // and over: each time it ends within a second, as killed by the signal, never as a program
    // whose attachment the client shut down under it, nor after waiting on the client's shutdown.
    const TempDatabase file = TempDatabase::Empty();
    constexpr qint64 kStopsWithinMs = 1000;
    // How long a program takes from its start until it is attached.
    qint64 startMs = 0;
    {
        QElapsedTimer clock;
        clock.start();
        SecondWorkstation timed(probe(), file.path());
        startMs = clock.elapsed();
    }
    constexpr int kRounds = 60;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1, seed %2, start %3 ms").arg(round).arg(seed).arg(startMs).toStdString());
        QProcess stopped;
        stopped.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stopped.start(probe(), {file.path()});
        ASSERT_TRUE(stopped.waitForStarted(120000));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (startMs + 1))); // the random point
        ASSERT_EQ(::kill(static_cast<pid_t>(stopped.processId()), SIGTERM), 0);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(stopped.waitForFinished(120000));
        EXPECT_LT(clock.elapsed(), kStopsWithinMs);
        EXPECT_EQ(stopped.exitStatus(), QProcess::CrashExit) << stopped.readAllStandardOutput().toStdString();
        EXPECT_EQ(stopped.exitCode(), SIGTERM);
    }
}

TEST(EmbeddedEngine, AKilledProgramsTraceFileGoesWithTheNextStartOnceNoEngineUsesIt)
{
    // The engines keep their trace configuration in a file "fb_trace_*" of the lock folder, which
    // the last of them removes as it ends; a killed program left it there for good. The next program
    // that starts while no other uses the engine folder removes it; a file in use stays.
    const TempDatabase file = TempDatabase::Empty();
    QTemporaryDir root; // the engine folder of the programs below alone
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kTestEngineRootVariable, root.path());
    const auto traceFiles = [&] { return QDir(root.filePath("lock")).entryList({"fb_trace_*"}, QDir::Files | QDir::System); };
    const auto start = [&](QProcess& program) {
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(probe(), {file.path()});
        return waitForOutput(program, "ready");
    };
    const auto end = [](QProcess& program) {
        program.closeWriteChannel();
        return program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit;
    };

    QProcess killed;
    ASSERT_TRUE(start(killed));
    const QStringList left = traceFiles();
    ASSERT_EQ(left.size(), 1);
    killAndReap(killed);

    QProcess first;
    ASSERT_TRUE(start(first));
    const QStringList inUse = traceFiles();
    ASSERT_EQ(inUse.size(), 1) << inUse.join(' ').toStdString();
    EXPECT_NE(inUse, left);
    QProcess second;
    ASSERT_TRUE(start(second));
    EXPECT_EQ(traceFiles(), inUse);
    second.write("scalar SELECT COUNT(*) FROM RDB$DATABASE\n");
    EXPECT_TRUE(waitForOutput(second, "ok 1"));
    EXPECT_TRUE(end(first));
    EXPECT_TRUE(end(second));
    EXPECT_TRUE(traceFiles().isEmpty()) << traceFiles().join(' ').toStdString();
}

TEST(EmbeddedEngine, ItsConfigurationIsTheSuitesOwnAndTheUsersAlone)
{
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);

    // A test's root is its own (testing/firebird gives every test program one).
    const QString root = EmbeddedEngineRoot();
    EXPECT_EQ(root, qEnvironmentVariable(kTestEngineRootVariable));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    EXPECT_EQ(env.value("FIREBIRD"), root);
    EXPECT_EQ(env.value("FIREBIRD_LOCK"), EmbeddedEngineLockFolder());
    EXPECT_EQ(EmbeddedEngineLockFolder(), root + "/lock");
    EXPECT_NE(QDir(root).canonicalPath(), QDir(FirebirdInstallationRoot()).canonicalPath());

    EXPECT_EQ(mode(root), kPrivateFolder);
    EXPECT_EQ(mode(EmbeddedEngineLockFolder()), kPrivateFolder);
    const QString conf = root + "/firebird.conf";
    EXPECT_EQ(mode(conf), kPrivateFile);

    // The client reads the suite's configuration and still finds the installation's engine: the
    // database above opened through it, and its lock table lies in the suite's lock folder.
    Firebird::IFirebirdConf* config = master()->getConfigManager()->getFirebirdConf();
    EXPECT_STREQ(config->asString(config->getKey("ServerMode")), "SuperClassic");
    EXPECT_EQ(config->asInteger(config->getKey("DeadlockTimeout")), 2); // a killed program's locks go within 2 s
    config->release();
    EXPECT_EQ(QString::fromLocal8Bit(master()->getConfigManager()->getRootDirectory()), root);
    EXPECT_FALSE(QDir(EmbeddedEngineLockFolder()).entryList({"fb_lock_*"}, QDir::Files | QDir::System).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(
        master()->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_PLUGINS)) + "/libEngine12.so"));

    // The installation's character sets are found through the root.
    EXPECT_FALSE(QFileInfo(root + "/intl/libfbintl.so").isSymLink());
    Transaction ddl(db, TransactionKind::Write);
    exec(db, ddl, "CREATE TABLE CODEPAGE (NAME VARCHAR(10) CHARACTER SET WIN1252, OTHER VARCHAR(10) CHARACTER SET UTF8)");
    ddl.Commit();
}

TEST(EmbeddedEngine, AProgramStartedWithTheSystemsFirebirdSettingsSharesTheLocks)
{
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);
    makeTable(db, "(1, 'first')");
    // Started by something else than this program (a terminal, the service at log-on): none of this
    // process's Firebird settings, a Firebird root of the system's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", FirebirdInstallationRoot());
    env.remove("FIREBIRD_LOCK");
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(probe(), {file.path()});
    ASSERT_TRUE(other.waitForReadyRead(120000));
    ASSERT_EQ(other.readLine().trimmed(), "ready");

    // It takes its locks where this process does: its change of a row waits for this one's.
    // This one's change waits until the engine finds the program gone (its deadlock scan, some 10 s).
    Transaction change(db, TransactionKind::Write);
    exec(db, change, "UPDATE T SET WHO = 'mine' WHERE ID = 1");
    other.write("exec UPDATE T SET WHO = 'theirs' WHERE ID = 1\n");
    ASSERT_TRUE(other.waitForBytesWritten(120000));
    EXPECT_TRUE(anotherStatementWaits(db, "theirs"));
    change.Commit();
    ASSERT_TRUE(other.waitForReadyRead(120000));
    EXPECT_EQ(other.readLine().trimmed(), "ok 1");
    other.write("commit\n");
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(other.exitCode(), 0);
    Transaction read(db, TransactionKind::Read);
    EXPECT_EQ(scalar(db, read, "SELECT WHO FROM T WHERE ID = 1").toString(), "theirs");
}

namespace {

// The engine root of a program run as another user (its test root, in a folder that user can reach).
struct RootOf {
    QTemporaryDir parent;
    QString place = parent.filePath("engine");
    explicit RootOf(int user, bool made = true)
    {
        ::chmod(QFile::encodeName(parent.path()).constData(), 0755);
        if (!made)
            return;
        QDir().mkdir(place);
        EXPECT_EQ(::chown(QFile::encodeName(place).constData(), user, user), 0);
        ::chmod(QFile::encodeName(place).constData(), 0700);
    }
    // A program started as that user with this root.
    void start(QProcess& program, int user, const QStringList& arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kTestEngineRootVariable, place);
        program.setProcessEnvironment(env);
        program.start("setpriv", QStringList{"--reuid", QString::number(user), "--regid", QString::number(user),
                                             "--clear-groups", probe()} + arguments);
    }
};

} // namespace

TEST(EmbeddedEngine, TheRootIsInAFolderNoOtherAccountCanMakeFirst)
{
    // The user's runtime folder, where the session gives the user one, else the settings folder; a
    // runtime folder that another account made (or that is a link, open to others, or no absolute
    // path) is not used.
    const uint me = ::getuid();
    const uint other = me + 1;
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    const QString settings = "/home/someone/.local/share/ZYN Tolvan/ZYN719/";
    const QString runtime = parent.filePath("runtime");
    const auto folder = [&](mode_t mode) {
        QDir().mkdir(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), mode);
        return runtime;
    };
    const struct {
        const char* what;
        std::function<QString()> make; // the runtime folder, made as the case has it
        uint user;
        bool used;
    } cases[] = {
        {"the user's own runtime folder", [&] { return folder(0700); }, me, true},
        {"the same with a trailing slash", [&] { return folder(0700) + "/"; }, me, true},
        {"no runtime folder", [&] { return QString(); }, me, false},
        {"a runtime folder that does not exist", [&] { return runtime; }, me, false},
        {"a runtime folder another account made", [&] { return folder(0700); }, other, false},
        {"a runtime folder open to others", [&] { return folder(0755); }, me, false},
        {"a relative path", [&] { folder(0700); return QDir::current().relativeFilePath(runtime); }, me, false},
        {"a link to a folder of the user's", [&] {
             ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
             QFile::link(elsewhere.path(), runtime);
             return runtime;
         }, me, false},
    };
    for (const auto& c : cases) {
        const QString given = c.make();
        EXPECT_EQ(EngineRootPlace(c.user, given, settings), c.used ? runtime + "/zyn719-firebird" : settings + "firebird") << c.what;
        if (!QFile::remove(runtime))
            QDir(runtime).removeRecursively();
    }
}

TEST(EmbeddedEngine, TheRootFollowsTheRuntimeFolderAndTheSettingsFolder)
{
    // A program started with the user's runtime folder, settings folder and home of its environment
    // (not a test's root) prepares its root where the freedesktop rules put it: zynfbtool, which
    // prepares the root as every program does and names it to the tool it runs.
    QTemporaryDir user;
    const QString runtime = user.filePath("runtime");
    const QString data = user.filePath("data");
    const QString home = user.filePath("home");
    const QString open = user.filePath("open");
    for (const QString& folder : {runtime, data, home, open})
        ASSERT_TRUE(QDir().mkdir(folder));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const struct {
        const char* what;
        QString runtimeFolder; // XDG_RUNTIME_DIR, unset when empty
        QString dataFolder;    // XDG_DATA_HOME, unset when empty
        QString root;
    } cases[] = {
        {"the runtime folder", runtime, data, runtime + "/zyn719-firebird"},
        {"no runtime folder", {}, data, data + "/ZYN Tolvan/ZYN719/firebird"},
        {"a runtime folder open to others", open, data, data + "/ZYN Tolvan/ZYN719/firebird"},
        {"neither, the home", {}, {}, home + "/.local/share/ZYN Tolvan/ZYN719/firebird"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(kTestEngineRootVariable);
        env.remove("XDG_RUNTIME_DIR");
        env.remove("XDG_DATA_HOME");
        if (!c.runtimeFolder.isEmpty())
            env.insert("XDG_RUNTIME_DIR", c.runtimeFolder);
        if (!c.dataFolder.isEmpty())
            env.insert("XDG_DATA_HOME", c.dataFolder);
        env.insert("HOME", home);
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(ZYNFBTOOL, {"sh", "-c", "printf '%s\\n%s' \"$FIREBIRD\" \"$FIREBIRD_LOCK\""});
        ASSERT_TRUE(tool.waitForFinished(120000)) << c.what;
        EXPECT_EQ(tool.exitCode(), 0) << c.what << ": " << tool.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(tool.readAllStandardOutput()), c.root + "\n" + c.root + "/lock") << c.what;
        EXPECT_EQ(mode(c.root), kPrivateFolder) << c.what;
        EXPECT_EQ(mode(c.root + "/lock"), kPrivateFolder) << c.what;
        EXPECT_TRUE(QFileInfo::exists(c.root + "/firebird.conf")) << c.what;
        QDir(c.root).removeRecursively();
    }
}

TEST(EmbeddedEngine, AToolWithAnotherEngineFolderIsRefusedADatabaseAProgramHasOpen)
{
    // A tool run through zynfbtool outside the session of the programs that have the database open
    // (no runtime folder, another settings folder) has an engine folder of its own, whose locks those
    // programs do not see: it is refused the database. Once they have closed it, it opens.
    const TempDatabase file = TempDatabase::Empty();
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(kTestEngineRootVariable);
    env.remove("XDG_RUNTIME_DIR");
    env.insert("XDG_DATA_HOME", data.path());
    const auto runTool = [&](QString* errors) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(ZYNFBTOOL, {"isql-fb", "-q", "-user", TempDatabase::user(), "-password", TempDatabase::password(), file.path()});
        tool.write("SELECT 'attached' FROM RDB$DATABASE;\n");
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(120000));
        *errors = QString::fromLocal8Bit(tool.readAllStandardError());
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    };
    QString errors;
    {
        Database db;
        file.connect(db);
        EXPECT_FALSE(runTool(&errors).contains("attached"));
        EXPECT_TRUE(errors.contains("is open in a program that does not share its locks with this one")) << errors.toStdString();
    }
    EXPECT_TRUE(runTool(&errors).contains("attached")) << errors.toStdString();
}

TEST(EmbeddedEngine, AServersDatabaseOpensWhereTheRootCannotBePrepared)
{
    // Something else stands in the root's place: the program still opens a database on a server,
    // which does not need the root, and refuses one of the embedded engine, saying why.
    testing_support::FirebirdServer server;
    const TempDatabase file = TempDatabase::Empty();
    QTemporaryDir folder;
    const QString notAFolder = folder.filePath("root");
    QFile blocking(notAFolder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kTestEngineRootVariable, notAFolder);
    const auto firstAnswer = [&](QProcess& program, const QString& database) {
        program.setProcessEnvironment(env);
        program.start(probe(), {database});
        while (!program.canReadLine() && program.waitForReadyRead(120000)) {
        }
        return QString::fromUtf8(program.readLine()).trimmed();
    };
    QProcess onServer;
    ASSERT_EQ(firstAnswer(onServer, server.path(file.path())), "ready");
    onServer.write("scalar SELECT COUNT(*) FROM RDB$DATABASE\n");
    while (!onServer.canReadLine() && onServer.waitForReadyRead(120000)) {
    }
    EXPECT_EQ(onServer.readLine().trimmed(), "ok 1");
    onServer.closeWriteChannel();
    EXPECT_TRUE(onServer.waitForFinished(120000));

    QProcess embedded;
    const QString said = firstAnswer(embedded, file.path());
    EXPECT_TRUE(said.startsWith("error The database engine cannot be prepared: " + notAFolder + " is not a folder"))
        << said.toStdString();
    EXPECT_TRUE(embedded.waitForFinished(120000));
}

TEST(EmbeddedEngine, SomethingElseInTheRootsPlaceIsRefused)
{
    // Something else than the user's own folder in the root's place (another user's folder, a link):
    // a program of that user must not keep its locks in a folder that is not its own.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65534; // nobody
    const RootOf root(kUser, false);
    const QString& place = root.place;
    QTemporaryDir target;
    ::chmod(QFile::encodeName(target.path()).constData(), 0777);
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"another user's folder", [&] { return QDir().mkdir(place); }},
        {"a link to a folder", [&] { return QFile::link(target.path(), place); }},
    };
    for (const auto& c : cases) {
        QFile::remove(place);
        QDir(place).removeRecursively();
        ASSERT_TRUE(c.make()) << c.what;
        QProcess other;
        root.start(other, kUser, {target.filePath("any.fdb")});
        ASSERT_TRUE(other.waitForFinished(120000)) << c.what;
        const QString said = QString::fromUtf8(other.readAllStandardOutput());
        EXPECT_EQ(other.exitCode(), 1) << c.what;
        EXPECT_TRUE(said.startsWith("error The database engine cannot be prepared: " + place +
                                    " is not a folder of this user's own"))
            << c.what << ": " << said.toStdString();
        EXPECT_TRUE(QDir(target.path()).isEmpty()) << c.what; // nothing was written through the link
    }
    QFile::remove(place);
    QDir(place).removeRecursively();
}

namespace {

// A database of one table T (ID 1, V 0) in a folder of its own, both given to `user`.
QString sharedDatabase(const QTemporaryDir& folder, int user)
{
    const QString path = folder.filePath("shared.fdb");
    Database db;
    db.Create(path, TempDatabase::user(), TempDatabase::password());
    Transaction ddl(db, TransactionKind::Write);
    exec(db, ddl, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    ddl.Commit();
    Transaction row(db, TransactionKind::Write);
    exec(db, row, "INSERT INTO T VALUES (1, 0)");
    row.Commit();
    for (const QString& p : {folder.path(), path})
        EXPECT_EQ(::chown(QFile::encodeName(p).constData(), user, user), 0) << p.toStdString();
    return path;
}

// A probe run as another user, with that user's engine root, on a database: its first answer
// ("ready" or why it cannot open the database), then one answer per command.
struct ProgramOf {
    QProcess process;
    ProgramOf(const RootOf& root, int user, const QString& database)
    {
        root.start(process, user, {database, TempDatabase::user(), TempDatabase::password()});
    }
    ~ProgramOf()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(120000))
            process.kill();
    }
    QString answer()
    {
        while (!process.canReadLine() && process.waitForReadyRead(120000)) {
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    QString run(const QString& command)
    {
        process.write((command + "\n").toUtf8());
        return answer();
    }
};

const QString kRefused = QStringLiteral(" is open in a program that does not share its locks with this one");

} // namespace

TEST(EmbeddedEngine, AProgramWhoseLockFolderWasRemovedKeepsTheDatabaseToItselfUntilItEnds)
{
    // The engine folder is removed (a cleaner, a user) while a program has a database open:
    // the next program makes a new one, whose locks the first program's engine does not see. That
    // program is refused instead of changing the database unaware of the first one. Run as another
    // user, whose engine folder this test may remove.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65533;
    const RootOf root(kUser);
    const QString& place = root.place;
    QTemporaryDir folder;
    const QString path = sharedDatabase(folder, kUser);

    auto first = std::make_unique<ProgramOf>(root, kUser, path);
    ASSERT_EQ(first->answer(), "ready");
    ASSERT_EQ(first->run("exec UPDATE T SET V = V + 1 WHERE ID = 1"), "ok 1"); // its change in progress

    ASSERT_TRUE(QDir(place).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(place));
    ASSERT_EQ(::chown(QFile::encodeName(place).constData(), kUser, kUser), 0);
    {
        ProgramOf second(root, kUser, path);
        const QString said = second.answer();
        EXPECT_TRUE(said.startsWith("error The database " + path + kRefused)) << said.toStdString();
        EXPECT_TRUE(said.contains(place + " was removed")) << said.toStdString();
    }
    EXPECT_EQ(first->run("commit"), "ok");
    first.reset();

    // Once the first program has ended, the database opens again, with its change.
    ProgramOf again(root, kUser, path);
    ASSERT_EQ(again.answer(), "ready");
    EXPECT_EQ(again.run("exec UPDATE T SET V = V + 10 WHERE ID = 1"), "ok 1");
    EXPECT_EQ(again.run("scalar SELECT V FROM T WHERE ID = 1"), "ok 11");
    EXPECT_EQ(again.run("commit"), "ok");
}

TEST(EmbeddedEngine, AnotherUsersProgramIsRefusedADatabaseThisUsersProgramHasOpen)
{
    // Each user's engine keeps its locks in that user's own folder, so a program of another user
    // (the administrator's, or one of a second log-on, on a file both may write) would change the
    // database unaware of this one.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65532;
    const RootOf root(kUser);
    QTemporaryDir folder;
    const QString path = sharedDatabase(folder, kUser);
    {
        Database mine;
        mine.Connect(path, TempDatabase::user(), TempDatabase::password());
        Transaction change(mine, TransactionKind::Write);
        exec(mine, change, "UPDATE T SET V = V + 1 WHERE ID = 1");

        ProgramOf other(root, kUser, path);
        const QString said = other.answer();
        EXPECT_TRUE(said.startsWith("error The database " + path + kRefused)) << said.toStdString();
        change.Commit();
    }
    // Closed here, the database is the other user's to open.
    ProgramOf other(root, kUser, path);
    ASSERT_EQ(other.answer(), "ready");
    EXPECT_EQ(other.run("scalar SELECT V FROM T WHERE ID = 1"), "ok 1");
}
