// The schema upgrade from the version 1.0 fixture: it must reach 39.0 with the layout of the
// creation script, resume after a failed step, and leave a current database alone.
#include "desktop/core/BillingIndexes.h"
#include "desktop/core/PaidFlagTriggers.h"
#include "desktop/core/SchemaUpgrade.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "sqlscript/tests/SchemaFacts.h"
#include "testing/firebird/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::firebird;
using desktop::SchemaUpgrade;
using desktop::UpgradeOutcome;
using testing_support::TempDatabase;

namespace {

// The environment variable wins over the path built in at compile time. An unreadable file throws
// with its name, so a wrong directory does not pass as an empty script.
QString sourceText(const QString& relative)
{
    QFile f(QDir(qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_SOURCE_DIR_DEFAULT))).filePath(relative));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

// Gives the statement a transaction of its own. Firebird carries out DDL at commit, so a domain or
// table made by one call can be used by the next.
void execute(Database& db, const QString& sql)
{
    Transaction tr(db, TransactionKind::Write);
    InTransaction(tr, [&] { Query(db, tr, sql).ExecQuery(); });
}

// The version 1.0 fixture, made once per test run; each test works on a copy.
QString versionOneTemplate()
{
    // Must stand before path, whose initialiser uses it. Being static, the directory stays until
    // the program ends, so later tests can still copy the template.
    static QTemporaryDir dir;
    // A static is initialised once, so the script runs for the first caller and later calls get
    // the stored path. If the script throws, the next call tries again. The connection is local to
    // the lambda and ends before any test copies the file.
    static const QString path = [] {
        const QString file = dir.filePath("v1.fdb");
        Database db;
        db.Create(file, TempDatabase::user(), TempDatabase::password());
        RunScript(db, sourceText("sqlscript/upgrade-1.0.sql"));
        return file;
    }();
    return path;
}

// A company database at version 1.0, with the user's connection (`user`) and the administrator's
// upgrade connection (`admin`) apart, as the program has them.
class SchemaUpgradeTest : public ::testing::Test {
protected:
    // The file has to be in place before either connection opens it. An ASSERT that fails here
    // ends the set-up, and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(versionOneTemplate(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        connectAdmin();
        user.Connect(path, TempDatabase::user(), TempDatabase::password());
    }

    void connectAdmin() { admin.Connect(path, TempDatabase::user(), TempDatabase::password()); }

    // The guard and version reads go through the user's connection, as the window's do.
    bool columnExists(const QString& field, const QString& table)
    {
        // A new transaction for each call sees what the administrator's connection has committed
        // since the last one. The result is kept in a local before the rollback ends the query's
        // transaction. Note the order of the arguments: field first, then table.
        Transaction check(user, TransactionKind::Read);
        check.Start();
        Query q(user, check,
                "SELECT RDB$FIELD_NAME, RDB$RELATION_NAME FROM RDB$RELATION_FIELDS  "
                "WHERE RDB$FIELD_NAME = :FieldName AND RDB$RELATION_NAME = :TableName");
        q.SetParam("FieldName", field);
        q.SetParam("TableName", table);
        q.ExecQuery();
        const bool found = !q.Eof();
        check.Rollback();
        return found;
    }

    // Returns the text untrimmed, which the case with a trailing blank in the version relies on.
    // As in columnExists, a new transaction per call picks up the version the upgrade has just
    // committed.
    QString storedVersion()
    {
        Transaction read(user, TransactionKind::Read);
        Query q(user, read, "SELECT DBVERSION FROM SYSTEMOPT");
        q.ExecQuery();
        return q.FieldByName("DBVERSION").AsString();
    }

    // Each call builds a new object, so a second run knows nothing but what the database holds.
    // Changes go through admin while the callbacks read through user, so a step shows there once
    // it is committed. The callbacks keep a pointer to the fixture, so the object must not outlive
    // it.
    SchemaUpgrade upgrade()
    {
        return SchemaUpgrade(
            admin, [this](const QString& f, const QString& t) { return columnExists(f, t); },
            [this] { return storedVersion(); }, [this](const QString& line) { memo.prepend(line); });
    }

    // The order of these members matters: path is computed from dir, and since members are
    // destroyed in reverse, both connections go before the directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("company.fdb");
    Database admin;
    Database user;
    QStringList memo; // newest line first, as the window shows it
};

} // namespace

// Runs the whole chain of steps and then compares the resulting catalogue with that of a newly
// created company database.
TEST_F(SchemaUpgradeTest, VersionOneReachesTheCurrentVersionWithTheCreationScriptsLayout)
{
    ASSERT_EQ(storedVersion(), "1.0");
    // value(0) gives an empty string when memo is empty, where first() would need at least one
    // line.
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_EQ(storedVersion(), "39.0");

    // Versions 2 to 39 make 38 steps, with a line at the start and one at the end of each: 76
    // lines.
    ASSERT_EQ(memo.size(), 2 * 38);
    EXPECT_EQ(memo.first(), "Data upgraded to version 39");
    EXPECT_EQ(memo.last(), "Upgrading to version 2");
    // The newest line is at index 0, so the index falls as n rises. Version 2 has its start at 75
    // and its end at 74; version 39 has them at 1 and 0.
    for (int n = 2; n <= 39; ++n) {
        EXPECT_EQ(memo[memo.size() - 1 - 2 * (n - 2)], QStringLiteral("Upgrading to version %1").arg(n));
        EXPECT_EQ(memo[memo.size() - 2 - 2 * (n - 2)], QStringLiteral("Data upgraded to version %1").arg(n));
    }

    TempDatabase created = TempDatabase::Company();
    Database fresh;
    created.connect(fresh);
    const QStringList expected = sqlscript::ReadObjects(fresh);
    const QStringList actual = sqlscript::ReadObjects(admin);
    // Compared line by line in both directions, so a failure names each missing or surplus object
    // instead of printing two long lists.
    for (const QString& line : expected)
        EXPECT_TRUE(actual.contains(line)) << "missing after upgrade: " << line.toStdString();
    for (const QString& line : actual)
        EXPECT_TRUE(expected.contains(line)) << "only after upgrade: " << line.toStdString();
}

// Matching catalogue lines do not show that triggers and defaults work, so this inserts rows and
// looks at the values the database fills in.
TEST_F(SchemaUpgradeTest, UpgradedTablesWorkAsInANewDatabase)
{
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    Transaction tr(admin, TransactionKind::Write);
    // 100 + 15 is covered in full by the 115 allocated, so the flag must be 1. DOCTYPE is not
    // given, so 103 has to come from the table itself.
    Query doc(admin, tr, "INSERT INTO BILLINGDOCS (BILLID, GOODSTOTAL, VATAMOUNT, ALLOCAMOUNT) "
                         "VALUES (1, 100, 15, 115) RETURNING PAIDFLAG, DOCTYPE");
    doc.ExecQuery();
    EXPECT_EQ(doc.FieldByName("PAIDFLAG").AsInteger(), 1);
    EXPECT_EQ(doc.FieldByName("DOCTYPE").AsInteger(), 103);
    // A document settled with the small-balance write-off counts as paid, as in a new database.
    Query writtenOff(admin, tr, "INSERT INTO BILLINGDOCS (BILLID, GOODSTOTAL, VATAMOUNT, ALLOCAMOUNT, ALLOCWOFF) "
                                "VALUES (2, 100, 15, 114.7, 0.3) RETURNING PAIDFLAG");
    writtenOff.ExecQuery();
    EXPECT_EQ(writtenOff.FieldByName("PAIDFLAG").AsInteger(), 1);
    // The insert leaves ID out, so the upgraded table has to number its first row by itself.
    Query mail(admin, tr, "INSERT INTO EMAILSEND (ACCOUNT) VALUES ('ACC001') RETURNING ID");
    mail.ExecQuery();
    EXPECT_EQ(mail.FieldByName("ID").AsString().toStdString(), "1");
    tr.Commit();

    // The new tables belong to the program's role, which the upgrade created.
    Transaction read(admin, TransactionKind::Read);
    // Counts the rows that grant SELECT on QUICKTXT to the role; exactly one is expected.
    Query grants(admin, read,
                 "SELECT COUNT(*) AS N FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ZYN719_USER' "
                 "AND RDB$RELATION_NAME = 'QUICKTXT' AND RDB$PRIVILEGE = 'S'");
    grants.ExecQuery();
    EXPECT_EQ(grants.FieldByName("N").AsInteger(), 1);
}

// The table made by hand lacks ATTACHFILE. That column must still be missing at the end, which
// shows that the step was passed over while the version moved on.
TEST_F(SchemaUpgradeTest, StepWhoseColumnExistsOnlyWritesItsVersion)
{
    // An older installation already made the queue table by hand.
    execute(admin, "CREATE TABLE EMAILSEND (ID RECID NOT NULL PRIMARY KEY, NOTE STR_50)");
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_EQ(storedVersion(), "39.0");
    EXPECT_TRUE(columnExists("NOTE", "EMAILSEND"));
    EXPECT_FALSE(columnExists("ATTACHFILE", "EMAILSEND"));
    EXPECT_TRUE(columnExists("EMLATTACHMENT", "EMAILSEND")); // a later step still adds its column
    Transaction read(admin, TransactionKind::Read);
    // The generator is looked for as well, so that a step which skipped its table but still made
    // the generator would be noticed.
    Query gen(admin, read, "SELECT COUNT(*) AS N FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_EMAILSEND'");
    gen.ExecQuery();
    EXPECT_EQ(gen.FieldByName("N").AsInteger(), 0);
}

// Covers both halves of a failure: the broken step leaves no trace in the database, and the next
// run starts with that same step.
TEST_F(SchemaUpgradeTest, FailedStepKeepsThePreviousVersionAndTheNextRunResumesThere)
{
    execute(admin, "CREATE GENERATOR GEN_CONTRACTHEADER"); // makes step 22 fail half way
    EXPECT_FALSE(upgrade().Run());
    // Step 21 was the last one to finish, so its version is the one stored.
    EXPECT_EQ(storedVersion(), "21.0");
    // The error takes the place of the line that would report version 22 as done, so the start
    // line of the step comes second.
    EXPECT_TRUE(memo.first().contains("GEN_CONTRACTHEADER")) << memo.first().toStdString();
    EXPECT_EQ(memo[1], "Upgrading to version 22");
    EXPECT_FALSE(columnExists("CONTRACTTIME", "BILLING")); // the step's first change went back too

    execute(admin, "DROP GENERATOR GEN_CONTRACTHEADER");
    // Cleared so that last() is the first line of the second run. Version 22 there means that
    // steps 2 to 21 were not repeated.
    memo.clear();
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_EQ(memo.last(), "Upgrading to version 22");
    EXPECT_EQ(storedVersion(), "39.0");
}

// The layout stays that of version 1.0 throughout and just the version text changes. A missing
// EMAILSEND therefore shows that no numbered step ran, even for 39.0.
TEST_F(SchemaUpgradeTest, CurrentOrUnknownVersionsRunNoStep)
{
    const struct {
        const char* version;
        // The version is matched as exact text: a trailing blank, an empty text, a value between
        // two steps and one beyond the last are all refused.
        bool ok;
    } cases[] = {{"39.0", true}, {"17.5", false}, {"39.0 ", false}, {"", false}, {"40.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Transaction tr(admin, TransactionKind::Write);
        InTransaction(tr, [&] {
            Query q(admin, tr, "UPDATE SYSTEMOPT SET DBVERSION = :V");
            q.SetParam("V", c.version);
            q.ExecQuery();
        });
        memo.clear();
        EXPECT_EQ(upgrade().Run(), c.ok);
        EXPECT_EQ(storedVersion(), c.version);
        EXPECT_FALSE(columnExists("ID", "EMAILSEND"));
        if (!c.ok) {
            // An ASSERT, since first() on an empty list is not allowed. If it fails, the remaining
            // cases are not run either.
            ASSERT_EQ(memo.size(), 1);
            // The message must show the version in quotes, which makes an empty text or a trailing
            // blank visible to the user.
            EXPECT_TRUE(memo.first().contains(QStringLiteral("\"%1\"").arg(c.version))) << memo.first().toStdString();
        } else {
            EXPECT_TRUE(memo.isEmpty());
        }
    }
}

// The three blocks share one database and build on each other: declined at 1.0, failed at 12.0,
// then completed from there. They cannot be reordered.
TEST_F(SchemaUpgradeTest, ProceedAsksFirstAndTellsHowItEnded)
{
    int connects = 0;
    int clears = 0;
    auto clear = [&] { ++clears; };
    // SetUp has already connected admin, so the old connection is closed before the new one is
    // opened.
    auto connect = [&] {
        ++connects;
        admin.Disconnect();
        connectAdmin();
    };

    {
        // Declared inside the block, so that each case has its own answers and its own list of
        // questions asked.
        maker::ScriptedTaskMessages messages;
        messages.answer(maker::mrNo);
        EXPECT_EQ(upgrade().Proceed(clear, connect), UpgradeOutcome::Declined);
        // Declining has to come before any side effect: no reconnect, no clearing, and the version
        // stays as it was.
        EXPECT_EQ(connects, 0);
        EXPECT_EQ(clears, 0);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.asked()[0].instruction, "Proceed with Upgrade");
        EXPECT_EQ(messages.asked()[0].content,
                  "We are ready to upgrade your database. Please make sure that you have a current valid backup"
                  "\r\rAre you ready to upgrade your data");
        EXPECT_EQ(storedVersion(), "1.0");
    }
    {
        execute(admin, "CREATE GENERATOR GEN_OUTHOURS"); // step 13 fails
        maker::ScriptedTaskMessages messages;
        // Two answers, because a run that goes ahead asks first and reports its result in a second
        // message.
        messages.answer(maker::mrYes).answer(maker::mrOK);
        EXPECT_EQ(upgrade().Proceed(clear, connect), UpgradeOutcome::Failed);
        EXPECT_EQ(connects, 1);
        EXPECT_EQ(clears, 1);
        // After a failed run, as after a completed one, the administrator's connection is left
        // closed.
        EXPECT_FALSE(admin.Connected());
        ASSERT_EQ(messages.asked().size(), 2);
        EXPECT_EQ(messages.asked()[1].title, "Failed");
        EXPECT_EQ(messages.asked()[1].content, "The data upgrade did not complete. Closing");
        EXPECT_EQ(storedVersion(), "12.0");
    }
    {
        // Needed because the failed run left admin disconnected, and the DROP below goes through
        // it.
        connectAdmin();
        execute(admin, "DROP GENERATOR GEN_OUTHOURS");
        maker::ScriptedTaskMessages messages;
        messages.answer(0).answer(maker::mrOK); // a dialog that could not show counts as going on
        EXPECT_EQ(upgrade().Proceed(clear, connect), UpgradeOutcome::Completed);
        EXPECT_FALSE(admin.Connected());
        ASSERT_EQ(messages.asked().size(), 2);
        EXPECT_EQ(messages.asked()[1].title, "Completed");
        EXPECT_EQ(messages.asked()[1].content, "Your data is now upto date");
        EXPECT_EQ(storedVersion(), "39.0");
    }
}

namespace {

// A column's scale and its place in the table.
QString columnShape(Database& db, const char* table, const char* column)
{
    // Firebird stores decimals as a negative scale, so a column with two decimals in position 2
    // gives -2@2. A column that does not exist gives an empty text, which callers use as a test
    // for absence.
    Transaction tr(db, TransactionKind::Read);
    Query q(db, tr,
            "SELECT F.RDB$FIELD_SCALE || '@' || RF.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C");
    q.SetParam("T", table);
    q.SetParam("C", column);
    q.ExecQuery();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

// Puts both tables into one text, as in 1=7.130 | 1=2.500. A row whose rate is NULL makes a NULL
// entry, which LIST leaves out; a table without entries becomes an empty text through COALESCE.
// RDB$DATABASE holds a single row, so the query returns one line.
QString rates(Database& db)
{
    Transaction tr(db, TransactionKind::Read);
    Query q(db, tr,
            "SELECT COALESCE((SELECT LIST(TAXCODE || '=' || TAXRATE, ' ') FROM ACCTAXCODES), '') || ' | ' "
            "  || COALESCE((SELECT LIST(ID || '=' || TERMPERCENT, ' ') FROM TERMCODES), '') FROM RDB$DATABASE");
    q.ExecQuery();
    return q.Fields(0).AsString();
}

} // namespace

TEST_F(SchemaUpgradeTest, RateColumnsGetThreeDecimalsWithTheirValuesAndPlaces)
{
    execute(admin, "INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE) VALUES (1, 'VAT', 7.13)");
    // A missing rate must come through the widening as missing, not as zero.
    execute(admin, "INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE) VALUES (2, 'Zero', NULL)");
    execute(admin, "INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (1, 1, 30, 2.5)");
    // The places are read before the run rather than written as numbers, so the test holds
    // wherever the fixture puts the columns.
    const QString taxPlace = columnShape(admin, "ACCTAXCODES", "TAXRATE").section('@', 1);
    const QString termPlace = columnShape(admin, "TERMCODES", "TERMPERCENT").section('@', 1);
    ASSERT_EQ(columnShape(admin, "ACCTAXCODES", "TAXRATE"), "-2@" + taxPlace);

    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_EQ(columnShape(admin, "ACCTAXCODES", "TAXRATE"), "-3@" + taxPlace);
    EXPECT_EQ(columnShape(admin, "TERMCODES", "TERMPERCENT"), "-3@" + termPlace);
    EXPECT_EQ(rates(admin), "1=7.130 | 1=2.500"); // the code without a rate keeps none
    // 7.125 and 2.375 need the third decimal; at the old scale they could not be stored exactly.
    execute(admin, "UPDATE ACCTAXCODES SET TAXRATE = 7.125 WHERE TAXCODE = 1");
    execute(admin, "UPDATE TERMCODES SET TERMPERCENT = 2.375");
    EXPECT_EQ(rates(admin), "1=7.125 | 1=2.375");
    // The newest line is still that of the last numbered step, so the widening adds none of its
    // own after it.
    EXPECT_EQ(memo.first(), "Data upgraded to version 39");
}

TEST_F(SchemaUpgradeTest, ADatabaseAtTheCurrentVersionIsWidenedAndAnInterruptedWideningResumes)
{
    // Changes the version text alone: the numbered steps are over, but both rate columns still
    // have two decimals.
    execute(admin, "UPDATE SYSTEMOPT SET DBVERSION = '39.0'");
    execute(admin, "INSERT INTO ACCTAXCODES (TAXCODE, TAXRATE) VALUES (1, 15)");
    execute(admin, "INSERT INTO TERMCODES (ID, TERMPERCENT) VALUES (1, 3.25)");
    // An earlier run stopped after adding the copy of the tax rate and before filling it.
    execute(admin, "CREATE DOMAIN PERCENTVALUE AS NUMERIC(18,3)");
    // The domain and the copy column now exist and the copy is empty. The run has to accept both,
    // fill the copy from TAXRATE so that 15 is not lost, and leave no TAXRATE_W behind.
    execute(admin, "ALTER TABLE ACCTAXCODES ADD TAXRATE_W PERCENTVALUE");
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_EQ(rates(admin), "1=15.000 | 1=3.250");
    EXPECT_TRUE(columnShape(admin, "ACCTAXCODES", "TAXRATE_W").isEmpty());
    EXPECT_TRUE(columnShape(admin, "TERMCODES", "TERMPERCENT").startsWith("-3@"));
    EXPECT_EQ(storedVersion(), "39.0");
    ASSERT_TRUE(upgrade().Run()) << "a widened database is left as it is";
    EXPECT_EQ(rates(admin), "1=15.000 | 1=3.250");
}

// Firebird does not let a column be dropped while a view depends on it. The run must report
// failure and name the view, and must leave TERMCODES alone too, though nothing uses that column.
TEST_F(SchemaUpgradeTest, ARateColumnAnotherObjectUsesIsLeftAloneAndNamed)
{
    execute(admin, "UPDATE SYSTEMOPT SET DBVERSION = '39.0'");
    execute(admin, "INSERT INTO ACCTAXCODES (TAXCODE, TAXRATE) VALUES (1, 14)");
    execute(admin, "CREATE VIEW VTAXRATES (CODE, RATE) AS SELECT TAXCODE, TAXRATE FROM ACCTAXCODES");
    EXPECT_FALSE(upgrade().Run());
    EXPECT_TRUE(memo.first().contains("VTAXRATES")) << memo.first().toStdString();
    EXPECT_TRUE(columnShape(admin, "ACCTAXCODES", "TAXRATE").startsWith("-2@"));
    EXPECT_TRUE(columnShape(admin, "TERMCODES", "TERMPERCENT").startsWith("-2@")) << "nothing changed";
    // 14.00 still shows two decimals. Nothing follows the bar because this test puts no row into
    // TERMCODES.
    EXPECT_EQ(rates(admin), "1=14.00 | ");
}

namespace {

// The paid-flag triggers as databases upgraded before the write-off counted still have them.
void restoreAllocationOnlyTriggers(Database& db)
{
    // ALTER TRIGGER with just a body keeps the trigger's event, position and state. With this
    // body, 114.7 allocated against 115 gives 0 whatever the write-off, and a NULL allocation
    // falls to the ELSE branch.
    for (const char* name : {"BILLINGDOCS_BIOI", "BILLINGDOCS_BUOI"})
        ExecuteImmediate(db, QStringLiteral("ALTER TRIGGER %1 AS\n"
                                            "BEGIN\n"
                                            "  IF (NEW.ALLOCAMOUNT >= NEW.GOODSTOTAL + NEW.VATAMOUNT) THEN\n"
                                            "    NEW.PAIDFLAG = 1;\n"
                                            "  ELSE\n"
                                            "    NEW.PAIDFLAG = 0;\n"
                                            "END")
                                 .arg(name));
}

// Each paid-flag trigger with its kind, position, state, number of grants and text.
QString paidFlagTriggers(Database& db)
{
    // Includes the source text, which ReadObjects leaves out, so a change in the body shows up.
    // The inner ORDER BY puts the triggers in the same order for both databases being compared.
    Transaction tr(db, TransactionKind::Read);
    Query q(db, tr,
            "SELECT LIST(T, ' | ') FROM (SELECT TRIM(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_TYPE || ' ' "
            "  || RDB$TRIGGER_SEQUENCE || ' ' || COALESCE(RDB$TRIGGER_INACTIVE, 0) || ' ' "
            "  || (SELECT COUNT(*) FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = RDB$TRIGGER_NAME) || ' grants: ' "
            "  || TRIM(RDB$TRIGGER_SOURCE) AS T "
            "FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('BILLINGDOCS_BIOI', 'BILLINGDOCS_BUOI') "
            "ORDER BY RDB$TRIGGER_NAME)");
    q.ExecQuery();
    return q.Fields(0).AsString();
}

// Expects a statement that touches one row and ends in RETURNING PAIDFLAG. The flag is read inside
// the transaction, while the query's row is still there; -1 can be told from both real values.
int paidFlag(Database& db, const char* sql)
{
    Transaction tr(db, TransactionKind::Write);
    int flag = -1;
    InTransaction(tr, [&] {
        Query q(db, tr, sql);
        q.ExecQuery();
        flag = q.FieldByName("PAIDFLAG").AsInteger();
    });
    return flag;
}

} // namespace

TEST_F(SchemaUpgradeTest, ACurrentDatabaseWhosePaidFlagIgnoresTheWriteOffGetsTheCurrentTriggers)
{
    // Brings the database to 39.0 first, so that the old triggers put back below are the one thing
    // out of date.
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    ASSERT_FALSE(desktop::PaidFlagTriggersNeedRepair(admin));
    restoreAllocationOnlyTriggers(admin);
    // Asked through the user's connection, which sees the change because it is committed.
    ASSERT_TRUE(desktop::PaidFlagTriggersNeedRepair(user)) << "a database at 39.0 is offered the upgrade";
    // Paid by allocations of 114.70 and a write-off of 0.30, yet the old trigger leaves it unpaid.
    EXPECT_EQ(paidFlag(admin, "INSERT INTO BILLINGDOCS (BILLID, GOODSTOTAL, VATAMOUNT, ALLOCAMOUNT, ALLOCWOFF) "
                              "VALUES (7, 100, 15, 114.7, 0.3) RETURNING PAIDFLAG"),
              0);

    // Clears the lines of the first run, so that an empty memo speaks for the repair alone.
    memo.clear();
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_TRUE(memo.isEmpty()) << "no numbered step ran";
    EXPECT_EQ(storedVersion(), "39.0");
    EXPECT_FALSE(desktop::PaidFlagTriggersNeedRepair(user));
    const QString repaired = paidFlagTriggers(admin);
    TempDatabase created = TempDatabase::Company();
    Database fresh;
    created.connect(fresh);
    EXPECT_EQ(repaired, paidFlagTriggers(fresh)) << "as a new database has them";

    // The rows run in order on document 7, which needs 115. 114.7 + 0.3 reaches it: 1. 114.7 +
    // 0.29 is 114.99: 0. With no write-off, 115 allocated is enough: 1, so a NULL write-off counts
    // as zero. With no allocation, a write-off of 115 still gives 0, so a NULL allocation does
    // not.
    const struct {
        const char* sql;
        int flag;
    } updates[] = {
        {"UPDATE BILLINGDOCS SET ALLOCAMOUNT = 114.7 WHERE BILLID = 7 RETURNING PAIDFLAG", 1},
        {"UPDATE BILLINGDOCS SET ALLOCWOFF = 0.29 WHERE BILLID = 7 RETURNING PAIDFLAG", 0},
        {"UPDATE BILLINGDOCS SET ALLOCWOFF = NULL, ALLOCAMOUNT = 115 WHERE BILLID = 7 RETURNING PAIDFLAG", 1},
        {"UPDATE BILLINGDOCS SET ALLOCAMOUNT = NULL, ALLOCWOFF = 115 WHERE BILLID = 7 RETURNING PAIDFLAG", 0},
    };
    for (const auto& u : updates)
        EXPECT_EQ(paidFlag(admin, u.sql), u.flag) << u.sql;

    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_EQ(paidFlagTriggers(admin), repaired) << "a second run changes nothing";
}

TEST_F(SchemaUpgradeTest, ACurrentDatabaseWithoutTheEntriesIndexesGetsThemAsANewDatabaseHasThem)
{
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    // Keeps the lines of indexes whose names begin with IDX_BILLING, with their table, uniqueness
    // and columns, so an index rebuilt over other columns would differ.
    const auto indexLines = [](Database& db) {
        QStringList lines = sqlscript::ReadObjects(db).filter(QStringLiteral("INDEX IDX_BILLING"));
        lines.sort();
        return lines;
    };
    const QStringList upgraded = indexLines(admin);
    // Puts a row into the table, so that the index is later created over existing data.
    execute(admin, "INSERT INTO BILLING (ID, ACCOUNTNR, WORKDATE, QTY) VALUES (1, 'C1', '2026-03-10', 2)");
    execute(admin, "DROP INDEX IDX_BILLING12");
    ASSERT_TRUE(desktop::BillingIndexesMissing(user)) << "as a database made before the index";

    memo.clear();
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    EXPECT_TRUE(memo.isEmpty()) << "no numbered step ran";
    EXPECT_FALSE(desktop::BillingIndexesMissing(user));
    TempDatabase created = TempDatabase::Company();
    Database fresh;
    created.connect(fresh);
    EXPECT_EQ(indexLines(admin), indexLines(fresh)) << "as a new database has them";
    EXPECT_EQ(indexLines(admin), upgraded);
    // Equal lists would also come out if the index were missing from all of them, so its presence
    // is checked by name.
    EXPECT_TRUE(upgraded.join('\n').contains("IDX_BILLING12")) << upgraded.join('\n').toStdString();

    ASSERT_TRUE(upgrade().Run()) << "a second run changes nothing: " << memo.value(0).toStdString();
    EXPECT_TRUE(memo.isEmpty());
}

// Of the four rows just ANNA qualifies: BEN is disabled, CARL has no value for ENABLED, and the
// last is enabled but has a blank name.
TEST_F(SchemaUpgradeTest, EnabledUsersGetTheProgramRole)
{
    execute(admin, "INSERT INTO ZYNUSERS (CRMID, ENABLED) VALUES ('ANNA', 1)");
    execute(admin, "INSERT INTO ZYNUSERS (CRMID, ENABLED) VALUES ('BEN', 0)");
    execute(admin, "INSERT INTO ZYNUSERS (CRMID, ENABLED) VALUES ('CARL', NULL)");
    execute(admin, "INSERT INTO ZYNUSERS (CRMID, ENABLED) VALUES (' ', 1)");
    ASSERT_TRUE(upgrade().Run()) << memo.value(0).toStdString();
    Transaction tr(admin, TransactionKind::Read);
    // Firebird records who holds a role in its privileges table, with the role's name in the
    // relation column. The whole list is compared, so a grant to anyone else fails the test too.
    Query q(admin, tr,
            "SELECT LIST(TRIM(RDB$USER), ',') FROM RDB$USER_PRIVILEGES "
            "WHERE RDB$RELATION_NAME = 'ZYN719_USER' AND RDB$USER_TYPE = 8");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), "ANNA");
}
