/*
 * Tests the employee list, the rates and monthly commitments of an employee, and the web user
 * file. Saving through TUserList writes ZYNUSERS and, for an enabled employee, also creates a
 * missing server user and grants the program role. The tests therefore look in three places: the
 * table, the server's users and role grants, and the messages shown. Server users live outside the
 * temporary company database and outlast it, which is why ServerUserName makes unique names and
 * removes them again.
 */
#include "desktop/timecapture/Employees.h"
#include "desktop/core/Deployment.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"

#include "platform/firebird/ServerUsers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace desktop;

namespace {

// A server user name no other test run uses; removed again at the end of the test.
class ServerUserName {
public:
    // A leading letter and twelve hex digits in upper case form a valid Firebird name without
    // quotes, 13 characters long.
    ServerUserName() : name("T" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper()) {}
    // The test may have deleted the user itself, or never created it, hence the check. An
    // exception leaving a destructor would end the whole test program, so everything is caught.
    ~ServerUserName()
    {
        try {
            if (FirebirdUserExists(name))
                users().Delete(name);
        } catch (...) {
            // clean-up after the test: a server user left behind is harmless to other tests
        }
    }
    static platform::firebird::ServerUsers users()
    {
        return platform::firebird::ServerUsers("service_mgr", testing_support::TempDatabase::user(),
                                               testing_support::TempDatabase::password());
    }
    const QString name;
};

} // namespace

class Employees : public CompanyData {
protected:
    // The CRMID goes in as lower case on purpose: tests expect the stored value and the server
    // user in upper case, so the save has to convert it. The list stays on the new row, and the
    // tests edit it from there without locating it first.
    void appendUser(TUserList& list, const QString& crmId, int enabled = 1)
    {
        list.Append();
        list.data().SetField("CRMID", crmId.toLower());
        list.data().SetField("EMPID", "e-" + crmId.right(4));
        list.data().SetField("FULLNAME", "Emp " + crmId);
        list.data().SetField("ENABLED", enabled);
        ASSERT_TRUE(list.Save());
    }
    // Firebird records a granted role in RDB$USER_PRIVILEGES with the role name as the relation;
    // user type 8 limits the result to grants made to users. The names are padded, hence the TRIM.
    QString roleHolders()
    {
        return column("SELECT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'ZYN719_USER' "
                      "AND RDB$USER_TYPE = 8")
            .join(',');
    }
};

TEST_F(Employees, ANewEmployeeGetsAServerUserWithTheProgramRoleOnce)
{
    ServerUserName user;
    TUserList list;
    list.Open();
    appendUser(list, user.name);
    EXPECT_EQ(scalar("SELECT CRMID || '|' || ENABLED || '|' || OVERHEAD FROM ZYNUSERS"), user.name + "|1|0.00");
    EXPECT_TRUE(FirebirdUserExists(user.name));
    EXPECT_TRUE(roleHolders().contains(user.name));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0], "The user has been added to the security database\rThe initial password has been set to " +
                              InitialUserPassword() + "\r\rThis password should be changed as soon as possible")
        << "the administrator who adds the user is told the password to hand on";

    // An administrator removes the server user: a later save does not bring it back.
    ServerUserName::users().Delete(user.name);
    list.data().Edit();
    list.data().SetField("EMAIL", "emp@example.com");
    ASSERT_TRUE(list.Save());
    EXPECT_FALSE(FirebirdUserExists(user.name));
    // Still the one message from the first save: the second save neither created a user nor
    // reported one.
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(Employees, DisabledEmployeesGetNoServerUserUntilEnabledOrRenamed)
{
    ServerUserName first, second;
    TUserList list;
    list.Open();
    appendUser(list, first.name, 0);
    EXPECT_FALSE(FirebirdUserExists(first.name));
    EXPECT_TRUE(shown().isEmpty());

    list.data().Edit();
    list.data().SetField("ENABLED", 1);
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(FirebirdUserExists(first.name));

    // A changed CRMID counts as a new server user, so this save creates one under the second name.
    list.data().Edit();
    list.data().SetField("CRMID", second.name);
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(FirebirdUserExists(second.name));
    // One message for the user created on enabling and one for the user created on renaming.
    EXPECT_EQ(shown().size(), 2);
}

TEST_F(Employees, EveryEnabledEmployeeGetsTheProgramRoleAlsoWhenTheServerKnowsHim)
{
    // One server user made elsewhere, one enabled row stored before any save gave it the role.
    ServerUserName known, stored;
    ServerUserName::users().Add(known.name, "known-pw", "Known");
    ServerUserName::users().Add(stored.name, "stored-pw", "Stored");
    // Written by SQL and not through the list, so no save has granted the role to this employee
    // yet.
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, FULLNAME, ENABLED) VALUES (100, '" + stored.name + "', 'S1', 'Stored', 1)");
    TUserList list;
    list.Open();
    appendUser(list, known.name, 0);
    EXPECT_FALSE(roleHolders().contains(known.name)) << "disabled: no role";
    list.data().Edit();
    list.data().SetField("ENABLED", 1);
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(roleHolders().contains(known.name));

    // The edit touches only EMAIL, which shows that any save of an enabled employee grants a
    // missing role, not just one that changes ENABLED or CRMID.
    ASSERT_TRUE(list.data().Locate({"CRMID"}, {stored.name}));
    list.data().Edit();
    list.data().SetField("EMAIL", "stored@example.com");
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(roleHolders().contains(stored.name));
    EXPECT_TRUE(shown().isEmpty()) << "server users the server knows: nothing to report";
}

TEST_F(Employees, AnEmployeeWithEntriesIsNotDeleted)
{
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, FULLNAME, ENABLED) VALUES (1, 'SYSDBA', 'E1', 'Busy', 1)");
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, FULLNAME, ENABLED) VALUES (2, 'SYSDBA', 'E2', 'Idle', 1)");
    // Billing rows refer to the employee by EMPID, employee rates by the numeric ID, here 2 for
    // E2. Only the billing row stands in the way of a deletion.
    run("INSERT INTO BILLING (EMPID) VALUES ('E1')");
    run("INSERT INTO EMPLOYEERATE (USERID, RATETYPE, RATEID) VALUES (2, 1, 'CONSULT')");
    TUserList list;
    list.Open();
    messages.answer(maker::mrYes).answer(maker::mrYes);
    EXPECT_FALSE(list.DeleteAsked());
    EXPECT_EQ(shown().last(), "The employee has been assigned to at least one billing record\r"
                              "May be you should just mark the employee as NOT enabled");
    // Moves from E1, on which the list opened, to E2, which has no billing row.
    list.data().Next();
    EXPECT_TRUE(list.DeleteAsked());
    // The first text shown belongs to the refused deletion of E1, so the question comes before the
    // check for billing records.
    EXPECT_EQ(shown()[0], "Are you sure that you wish to delete this employee\rThe employee can not be assigned to any "
                          "billing records\r\rDo you wish to continue");
    EXPECT_EQ(column("SELECT EMPID FROM ZYNUSERS"), QStringList({"E1"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMPLOYEERATE"), "1") << "rates stay";
}

TEST_F(Employees, WebUserFileHoldsEnabledUsersWithAPassword)
{
    // The line has the form name, realm, MD5 of "name:realm:password", as in an htdigest file.
    // Spaces around name and password must be gone before hashing, otherwise the digest differs.
    const QString expected =
        "ANNA:ZeviZovirev:" + QCryptographicHash::hash("ANNA:ZeviZovirev:SECRET", QCryptographicHash::Md5).toHex();
    EXPECT_EQ(WebUserLine(" ANNA ", " SECRET "), expected);

    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, ENABLED, PASSWD) VALUES (1, 'ANNA', 'A', 1, 'SECRET')");
    // BEN is disabled and CLEO has a password of spaces only, so ANNA's is the one line left.
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, ENABLED, PASSWD) VALUES (2, 'BEN', 'B', 0, 'PW')");
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, ENABLED, PASSWD) VALUES (3, 'CLEO', 'C', 1, '  ')");
    TUserList list;
    list.Open();
    QTemporaryDir dir;
    const QString written = SaveWebUserFile(dir.filePath("web"), list.WebUserLines());
    // The name was given without an extension, and the function returns the path it really wrote.
    EXPECT_EQ(written, dir.filePath("web.txt"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected + "\r\n");
    EXPECT_ANY_THROW(SaveWebUserFile(dir.filePath("missing/web.txt"), {}));
}

TEST_F(Employees, CommitmentsNeedAYearAndOneRowPerMonth)
{
    TEmpCommitList commits;
    commits.SetUser(7);
    commits.Append();
    commits.data().SetField("MONTHNO", 1);
    // Save reports success although the row is gone: an unfinished row is dropped without being
    // treated as an error.
    ASSERT_TRUE(commits.Save()); // year 0: deleted again
    // The second round repeats year and month for the same user, so its Save must fail. The
    // refused row stays in edit until Cancel discards it.
    for (int i = 0; i < 2; ++i) {
        commits.Append();
        commits.data().SetField("YEARNO", 2026);
        commits.data().SetField("MONTHNO", 3);
        commits.data().SetField("COMMITBILLABLE", 120);
        EXPECT_EQ(commits.Save(), i == 0);
    }
    commits.Cancel();
    EXPECT_EQ(column("SELECT USERID || '|' || YEARNO || '|' || MONTHNO FROM EMPBILLCOMMIT"), QStringList({"7|2026|3"}));
}

TEST_F(Employees, RatesNeedACodeAndShowItsDescription)
{
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION) VALUES ('CONSULT', 'Consulting')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, BLOCKED) VALUES ('OLD', 'Old', 1)");
    TEmployeeRateList rates;
    // An employee that has no ID yet cannot have rates, so 0 is turned down.
    EXPECT_FALSE(rates.LoadRates(0));
    ASSERT_TRUE(rates.LoadRates(5));
    rates.Append();
    rates.data().SetField("RATETYPE", 2);
    ASSERT_TRUE(rates.Save()); // no code yet: deleted again
    rates.Append();
    rates.data().SetField("RATETYPE", 2);
    rates.data().SetField("RATEID", "KM");
    ASSERT_TRUE(rates.Save());
    EXPECT_EQ(column("SELECT USERID || '|' || RATEID || '|' || RATEVALUE || '|' || DEFAULTQTY FROM EMPLOYEERATE"),
              QStringList({"5|KM|0.00|0.00"}));
    EXPECT_EQ(RateCodeDescription(2, "KM"), "Travel");
    // The type decides the table: 2 looks among the expense codes, 1 among the activities, where
    // KM does not exist. An unknown code gives an empty text.
    EXPECT_EQ(RateCodeDescription(1, "KM"), "");
    // OLD is left out because it is blocked.
    EXPECT_EQ(column(RateCodeListSQL(2)), QStringList({"KM"}));
    EXPECT_EQ(column(RateCodeListSQL(1)), QStringList({"CONSULT"}));
    rates.EndUpdate();
    EXPECT_FALSE(rates.Editing());
}
