// The embedded engine of the suite's programs: two processes work on one database at once, through a
// configuration root and a lock folder of the suite's own that are the user's alone.
#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/firebird/TempDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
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
    // the row it had changed is free for this one and for the next program.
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
        ASSERT_EQ(::kill(static_cast<pid_t>(killed.ProcessId()), SIGKILL), 0);
    }
    // This one's change waits until the engine finds the program gone (its deadlock scan, some 10 s).
    Transaction change(db, TransactionKind::Write);
    exec(db, change, "UPDATE T SET WHO = 'mine' WHERE ID = 1");
    exec(db, change, "INSERT INTO T VALUES (2, 'mine')");
    change.Commit();

    SecondWorkstation next(probe(), file.path());
    EXPECT_EQ(next.Run("scalar SELECT LIST(WHO, ',') FROM (SELECT WHO FROM T ORDER BY ID)"), "mine,mine");
    EXPECT_EQ(next.Run("exec UPDATE T SET WHO = 'next' WHERE ID = 2"), "1");
    EXPECT_EQ(next.Run("commit"), "");
}

TEST(EmbeddedEngine, ItsConfigurationIsTheSuitesOwnAndTheUsersAlone)
{
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);

    const QString root = EmbeddedEngineRoot();
    EXPECT_EQ(root, QStringLiteral("/tmp/zyn719-firebird-%1").arg(::getuid()));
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

TEST(EmbeddedEngine, AProgramWithAnotherSettingsFolderAndEnvironmentSharesTheLocks)
{
    const TempDatabase file = TempDatabase::Empty();
    Database db;
    file.connect(db);
    makeTable(db, "(1, 'first')");
    // Started by something else than this program (a terminal, cron, the service at log-on): its own
    // settings folder, none of this process's Firebird settings, a Firebird root of the system's.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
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
    EXPECT_FALSE(QDir(home.path()).exists("ZYN Tolvan/ZYN719/firebird"));
}

TEST(EmbeddedEngine, SomethingElseInTheRootsPlaceIsRefused)
{
    // Another user may have made the folder of that name before, or put a link there: a program of
    // that user must not keep its locks in a folder that is not its own.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65534; // nobody
    const QString place = QStringLiteral("/tmp/zyn719-firebird-%1").arg(kUser);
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
        other.start("setpriv", {"--reuid", QString::number(kUser), "--regid", QString::number(kUser), "--clear-groups",
                                probe(), target.filePath("any.fdb")});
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

// A probe run as another user on a database: its first answer ("ready" or why it cannot open the
// database), then one answer per command.
struct ProgramOf {
    QProcess process;
    ProgramOf(int user, const QString& database)
    {
        process.start("setpriv", {"--reuid", QString::number(user), "--regid", QString::number(user), "--clear-groups",
                                  probe(), database, TempDatabase::user(), TempDatabase::password()});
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
    // The engine folder is removed (a cleaner of /tmp, a user) while a program has a database open:
    // the next program makes a new one, whose locks the first program's engine does not see. That
    // program is refused instead of changing the database unaware of the first one. Run as another
    // user, whose engine folder this test may remove.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65533;
    const QString place = QStringLiteral("/tmp/zyn719-firebird-%1").arg(kUser);
    QDir(place).removeRecursively();
    QTemporaryDir folder;
    const QString path = sharedDatabase(folder, kUser);

    auto first = std::make_unique<ProgramOf>(kUser, path);
    ASSERT_EQ(first->answer(), "ready");
    ASSERT_EQ(first->run("exec UPDATE T SET V = V + 1 WHERE ID = 1"), "ok 1"); // its change in progress

    ASSERT_TRUE(QDir(place).removeRecursively());
    {
        ProgramOf second(kUser, path);
        const QString said = second.answer();
        EXPECT_TRUE(said.startsWith("error The database " + path + kRefused)) << said.toStdString();
        EXPECT_TRUE(said.contains(place + " was removed")) << said.toStdString();
    }
    EXPECT_EQ(first->run("commit"), "ok");
    first.reset();

    // Once the first program has ended, the database opens again, with its change.
    ProgramOf again(kUser, path);
    ASSERT_EQ(again.answer(), "ready");
    EXPECT_EQ(again.run("exec UPDATE T SET V = V + 10 WHERE ID = 1"), "ok 1");
    EXPECT_EQ(again.run("scalar SELECT V FROM T WHERE ID = 1"), "ok 11");
    EXPECT_EQ(again.run("commit"), "ok");
    QDir(place).removeRecursively();
}

TEST(EmbeddedEngine, AnotherUsersProgramIsRefusedADatabaseThisUsersProgramHasOpen)
{
    // Each user's engine keeps its locks in that user's own folder, so a program of another user
    // (the administrator's, or one of a second log-on, on a file both may write) would change the
    // database unaware of this one.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a program as another user needs the administrator";
    constexpr int kUser = 65532;
    const QString place = QStringLiteral("/tmp/zyn719-firebird-%1").arg(kUser);
    QTemporaryDir folder;
    const QString path = sharedDatabase(folder, kUser);
    {
        Database mine;
        mine.Connect(path, TempDatabase::user(), TempDatabase::password());
        Transaction change(mine, TransactionKind::Write);
        exec(mine, change, "UPDATE T SET V = V + 1 WHERE ID = 1");

        ProgramOf other(kUser, path);
        const QString said = other.answer();
        EXPECT_TRUE(said.startsWith("error The database " + path + kRefused)) << said.toStdString();
        change.Commit();
    }
    // Closed here, the database is the other user's to open.
    ProgramOf other(kUser, path);
    ASSERT_EQ(other.answer(), "ready");
    EXPECT_EQ(other.run("scalar SELECT V FROM T WHERE ID = 1"), "ok 1");
    QDir(place).removeRecursively();
}
