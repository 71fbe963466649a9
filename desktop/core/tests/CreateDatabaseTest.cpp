/*
 * Creates company databases through the database engine and reads them back to check the schema,
 * settings row, users, file rights and company list. Create takes the database name and the
 * initial users by reference and may change both: the name gains its extension, and a user's blank
 * password may be filled in. DefaultCompanyDatabase builds on the same creator object, but whether
 * it makes anything depends on the server address and on the state of the company list file. The
 * server address and administrator login are shared settings outside the fixture, so they are set
 * before each test.
 */
#include "desktop/core/CompanyList.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/DefaultCompany.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/SpecialFolders.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/ServerUsers.h"
#include "platform/firebird/Transaction.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// Each test has two temporary folders: one takes the place of the user's data folder, the other
// holds the databases and, by default, the company list. Tests of the default company point
// companyListFile at CompanyListFileName() instead, so that creating and looking up use the same
// list.
class CreateDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        // An empty address means the local engine. It is cleared here because one test sets a
        // remote server name, which would otherwise carry over if that test stopped early.
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        // Collects every progress line in memo, which lets tests check both what was reported and
        // what must not appear there.
        creator.log = [this](const QString& line) { memo << line; };
        creator.scriptFile = QDir(testing_support::SourceDir()).filePath("sqlscript/SQLScript.sql");
        creator.companyListFile = folder.filePath("CompanyList.dat");
    }

    // Returns the first field of every row in query order, so tests that need several fields join
    // them with "||" in the statement. In SQL a NULL part makes the whole joined text NULL, so an
    // expected "a||b" also proves that the middle field is empty and not NULL. The connection is
    // separate from the creator's, so only committed data shows.
    QStringList column(const QString& path, const QString& sql)
    {
        platform::firebird::Database db;
        db.Connect(path, FBAdminUser, FBAdminPassword);
        Transaction tr(db, TransactionKind::Read);
        Query q(db, tr, sql);
        QStringList values;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        tr.Commit();
        return values;
    }

    QTemporaryDir xdg;
    QTemporaryDir folder;
    TCreateDatabase creator;
    QStringList memo;
};

} // namespace

TEST_F(CreateDatabase, MakesTheSchemaSettingsRowAndAdministratorAndListsIt)
{
    QString name = folder.filePath("TB2026");
    // A user without an id is passed over, not treated as an error, so the administrator is the
    // only row expected in ZYNUSERS below.
    QList<InitialUser> users{{"", "", "skipped", ""}};
    ASSERT_TRUE(creator.Create(name, "/srv/reports", "/srv/pdf", users)) << creator.errorText.toStdString();
    // Create writes the final file name back into name: "TB2026" comes out as "TB2026.fdb". The
    // list and the later queries rely on that form.
    EXPECT_EQ(name, folder.filePath("TB2026.fdb"));
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(LoadCompanyList(creator.companyListFile), QStringList({name}));
    EXPECT_EQ(column(name, "SELECT DBVERSION || '|' || SHAREDREPORT || '|' || PDFFOLDER FROM SYSTEMOPT WHERE ID = 1"),
              QStringList({"39.0|/srv/reports|/srv/pdf"}));
    EXPECT_EQ(column(name, "SELECT CRMID || '|' || FULLNAME || '|' || ENABLED FROM ZYNUSERS"),
              QStringList({FBAdminUser + "|System User|1"}));
    EXPECT_TRUE(memo.contains("Executing creation script. Please be patient"));
    EXPECT_TRUE(memo.contains("Setting intial system settings"));
}

TEST_F(CreateDatabase, RefusesBlankAndExistingNames)
{
    QList<InitialUser> users;
    QString blank = "  ";
    EXPECT_FALSE(creator.Create(blank, {}, {}, users));
    EXPECT_EQ(creator.errorText, "Please enter a valid database name");
    QString existing = folder.filePath("there.fdb");
    // An empty file is enough, since the refusal goes by the existence of the path and not by its
    // content.
    QFile(existing).open(QIODevice::WriteOnly);
    EXPECT_FALSE(creator.Create(existing, {}, {}, users));
    EXPECT_EQ(creator.errorText, "Database: " + existing + "\r\rAlready exists");
    EXPECT_TRUE(LoadCompanyList(creator.companyListFile).isEmpty());
}

TEST_F(CreateDatabase, AFailedScriptLeavesNoDatabaseBehind)
{
    const QString badScript = folder.filePath("bad.sql");
    QFile f(badScript);
    f.open(QIODevice::WriteOnly);
    // The first statement is valid and the second is not, so the script fails when a database has
    // already been created and partly filled. That is the state Create has to clear away.
    f.write("CREATE TABLE A (X INTEGER);\nCREATE TABLE oops (;\n");
    f.close();
    creator.scriptFile = badScript;
    QString name = folder.filePath("broken.fdb");
    QList<InitialUser> users;
    EXPECT_FALSE(creator.Create(name, {}, {}, users));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_TRUE(memo.contains("Failed to create new database"));
    EXPECT_TRUE(memo.filter("ERROR: " + name).size() == 1);
    // Only a database that was completed may be listed; otherwise the user would be offered a
    // company that does not exist.
    EXPECT_TRUE(LoadCompanyList(creator.companyListFile).isEmpty());
}

TEST_F(CreateDatabase, ANameThatIsTakenOnlyWithItsExtensionLeavesTheExistingDatabaseAlone)
{
    // "TB" passes the workstation's check, becomes "TB.fdb", and the server refuses to create over it:
    // the failure must not drop or delete the company database that was already there.
    QString first = folder.filePath("TB");
    QList<InitialUser> users;
    ASSERT_TRUE(creator.Create(first, {}, {}, users)) << creator.errorText.toStdString();
    // Starts again from the bare name, because first now ends in ".fdb" and would be stopped by
    // the earlier check for an existing file.
    QString again = folder.filePath("TB");
    EXPECT_FALSE(creator.Create(again, {}, {}, users));
    EXPECT_TRUE(memo.contains("Failed to create new database"));
    ASSERT_TRUE(QFileInfo::exists(first));
    // The file being there is not enough: reading the version shows that the first company still
    // has its schema and settings row.
    EXPECT_EQ(column(first, "SELECT DBVERSION FROM SYSTEMOPT WHERE ID = 1"), QStringList({"39.0"}));
}

TEST_F(CreateDatabase, DefaultCompanyIsCreatedOnceOnALocalServer)
{
    // The default company lives in the settings folder (XDG_DATA_HOME of this test).
    creator.companyListFile = CompanyListFileName();
    QString error;
    const QString first = DefaultCompanyDatabase(creator, &error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    EXPECT_TRUE(first.endsWith("ZYN Tolvan/ZYN719/Default.fdb")) << first.toStdString();
    EXPECT_EQ(LoadCompanyList(CompanyListFileName()), QStringList({first}));
    EXPECT_EQ(DefaultCompanyDatabase(creator, &error), first); // listed now: opened, not made again

    FBServerAddress = "DBSRV";
    SaveCompanyList(CompanyListFileName(), {});
    EXPECT_TRUE(DefaultCompanyDatabase(creator, &error).isEmpty()); // a remote server gets no default company
    FBServerAddress.clear();
}

TEST_F(CreateDatabase, OnTheEmbeddedEngineOnlyTheOwnerMayOpenTheDatabaseFile)
{
    // No server checks a password there: the file's rights decide who opens the company.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto folderOwnerOnly = ownerOnly | QFileDevice::ExeOwner;
    // QFile::permissions can also report rights of the current user in separate flags. Masking
    // with the owner, group and other bits leaves those out, so the comparison is exact: a file
    // readable by its group would keep ReadGroup after the mask and fail.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QString name = folder.filePath("TB");
    QList<InitialUser> users;
    ASSERT_TRUE(creator.Create(name, {}, {}, users)) << creator.errorText.toStdString();
    EXPECT_EQ(QFile::permissions(name) & (ownerOnly | others), ownerOnly);

    creator.companyListFile = CompanyListFileName();
    QString error;
    const QString company = DefaultCompanyDatabase(creator, &error);
    ASSERT_FALSE(company.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFile::permissions(company) & (ownerOnly | others), ownerOnly);
    const QString companyFolder = QFileInfo(company).absolutePath();
    // A folder needs the execute right to be entered, so its owner keeps three rights where the
    // file has two.
    EXPECT_EQ(QFile::permissions(companyFolder) & (folderOwnerOnly | others), folderOwnerOnly);
    EXPECT_TRUE(memo.contains("Database has been created " + company + " on " + QHostInfo::localHostName()))
        << memo.join("\n").toStdString(); // the site as the engine reports it
}

TEST_F(CreateDatabase, TheDefaultCompanyIsMadeOnlyAtTheVeryFirstStart)
{
    creator.companyListFile = CompanyListFileName();
    QString error;
    // The user emptied the list: it stays empty, and nothing is made or listed.
    ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {}));
    EXPECT_TRUE(DefaultCompanyDatabase(creator, &error).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(maker::SettingsFolder() + "Default.fdb"));
    EXPECT_TRUE(LoadCompanyList(CompanyListFileName()).isEmpty());

    // The first start makes it; once removed from the list it is not listed again.
    QFile::remove(CompanyListFileName());
    const QString first = DefaultCompanyDatabase(creator, &error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {}));
    EXPECT_TRUE(DefaultCompanyDatabase(creator, &error).isEmpty());
    EXPECT_TRUE(LoadCompanyList(CompanyListFileName()).isEmpty());
    // An empty result with an empty error text means that there is no default company to open, not
    // that making one failed.
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(CreateDatabase, InitialUsersInGridOrderWithServerUsersAndTheAdministratorLast)
{
    // Server users with names of their own, removed again after the test.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString fresh = "ZTNEW" + suffix, known = "ZTKNOWN" + suffix;
    const platform::firebird::ServerUsers server("service_mgr", FBAdminUser, FBAdminPassword);
    server.Add(known, "known-pw", "Known");
    // The destructor runs even when an ASSERT leaves the test early. Each name has its own try
    // block, so one that is missing does not stop the next from being deleted, and no exception
    // may leave a destructor, as that would end the program. It refers to server, which is
    // declared earlier and so lives longer.
    struct Cleanup {
        const platform::firebird::ServerUsers& server;
        QStringList names;
        ~Cleanup()
        {
            for (const QString& n : names)
                try {
                    server.Delete(n);
                } catch (...) {
                    // a user the test never made: nothing to remove
                }
        }
    } cleanup{server, {fresh, known}};

    creator.initialPassword = "INITIAL-PW";
    QString name = folder.filePath("users.fdb");
    // Three cases in one list: a new user with a blank password, who gets initialPassword; a row
    // with a blank id, which is skipped although it has a password; and a user the server already
    // knows.
    QList<InitialUser> users{{fresh, "", "Fresh User", "fresh@example.com"}, {"  ", "x", "no id", ""}, {known, "", "Known User", ""}};
    ASSERT_TRUE(creator.Create(name, {}, {}, users)) << creator.errorText.toStdString();
    // Ordering by ID shows the order of insertion: the list order is kept and the administrator
    // comes last.
    EXPECT_EQ(column(name, "SELECT CRMID || '|' || FULLNAME || '|' || EMAIL || '|' || ENABLED FROM ZYNUSERS ORDER BY ID"),
              QStringList({fresh + "|Fresh User|fresh@example.com|1", known + "|Known User||1", FBAdminUser + "|System User| |1"}));
    EXPECT_TRUE(server.Exists(fresh));
    EXPECT_EQ(users[0].password, "INITIAL-PW"); // the grid shows the password the server user got
    EXPECT_EQ(users[2].password, "");           // a known server user keeps his own
    EXPECT_TRUE(memo.contains("Creating user in Firebird " + fresh));
    EXPECT_TRUE(memo.contains("User " + known + " already exists"));
    EXPECT_TRUE(memo.filter("INITIAL-PW").isEmpty()); // the memo never shows a password
    // ZYNUSERS holds three rows but only two such lines are expected: the administrator is added
    // without one, and the row without an id produces none.
    EXPECT_EQ(memo.filter("Adding user").size(), 2);
    // With forced writes off Firebird leaves writing to the operating system's cache, which is
    // quicker for the load but risks damage in a crash. Create must therefore switch them on again
    // before it hands over the database.
    EXPECT_EQ(column(name, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), QStringList({"1"})); // loaded without, used with
}
