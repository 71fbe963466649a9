/*
 * Tests the log-in, the password change and the list of connected users. LogIn connects with the
 * typed user, checks the ZYNUSERS row and only then runs the after-connect steps; its result is
 * Accepted, Refused for a user the company does not admit, or ConnectFailed with the server's
 * text. On both failures the connection is closed and the global LoginUserID and LoginPassword are
 * emptied. Server address and database path are globals too, so each fixture sets them first.
 * LoginTest uses no server address, and passwords are not checked there; LoginOnServer uses a real
 * server that checks them.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/PasswordChange.h"
#include "desktop/core/UsersConnected.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNFiles.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "desktop/core/SchemaUpgrade.h"
#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// A company database with four users that all hold the program's role: enabled, disabled, never
// set (NULL) and one the server knows but the company database does not.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so values left by an earlier one are cleared. An empty
        // server address makes the log-in open the database by its path.
        FBServerAddress.clear();
        DatabaseName = company.path();
        LoginUserKey = 0;
        LoginFullName.clear();
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        // CRMID is in capitals because the log-in turns the typed name into capitals before it is
        // used. The stored passwords are there so that a test can see whether the after-connect
        // steps cleared them.
        for (const char* sql : {"INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('ANNA', 'Anna Smit', 'a', NULL)",
                                "INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('BEN', 'Ben Botha', 'b', 0)",
                                "INSERT INTO ZYNUSERS (CRMID, FULLNAME, PASSWD, ENABLED) VALUES ('CARL', 'Carl Dube', 'c', 1)"}) {
            Query q(db, tr, QString::fromLatin1(sql));
            q.ExecQuery();
        }
        // DORA gets the role but has no ZYNUSERS row, so she can read the table and is still not
        // found in it.
        for (const char* user : {"ANNA", "BEN", "CARL", "DORA"})
            GrantProgramRole(db, tr, QString::fromLatin1(user));
        tr.Commit();
        // Both steps are recorded in order, so an empty list proves that a refused user got no
        // further than the check.
        data.steps.enableActions = [this](bool on) { steps << (on ? "enable" : "disable"); };
        data.steps.activateSecurity = [this] { steps << "security"; };
    }

    // The users table as the administrator sees it: CRMID, ENABLED (or "null") and PASSWD.
    QStringList users() const
    {
        // A connection of its own, as administrator, sees what is committed whatever the state of
        // data's connection.
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Read);
        // ENABLED is made visible when NULL. A NULL in PASSWD would make the whole joined text
        // NULL, so the later "ANNA:1:" shows the password cleared to an empty string.
        Query q(db, tr, "SELECT CRMID || ':' || COALESCE(ENABLED, 'null') || ':' || PASSWD FROM ZYNUSERS ORDER BY CRMID");
        QStringList rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows << q.Fields(0).AsString();
        tr.Commit();
        return rows;
    }

    QString currentUser()
    {
        return platform::firebird::InTransaction(data.TransRead, [&] {
            Query q(data.zynDB, data.TransRead, "SELECT CURRENT_USER FROM RDB$DATABASE");
            q.ExecQuery();
            return q.Fields(0).AsString().trimmed();
        });
    }

    TempDatabase company = TempDatabase::Company();
    TfbData data;
    QStringList steps;
};

} // namespace

TEST_F(LoginTest, RefusedUsersLeaveNoConnectionAndNothingChanged)
{
    const QStringList before = users();
    struct Case {
        const char* typed;
        const char* why;
    };
    // Each is refused for another reason but gets the same message. ENABLED NULL is not enough to
    // log in, although the after-connect steps of another user will set it to 1.
    for (const Case& c : {Case{"BEN", "ENABLED 0"}, Case{"anna", "ENABLED null"}, Case{"DORA", "not in ZYNUSERS"}}) {
        const LoginAttempt attempt = LogIn(data, c.typed, "pw");
        EXPECT_EQ(attempt.outcome, LoginOutcome::Refused) << c.why;
        EXPECT_EQ(attempt.message, "User ID not valid or disabled from log-in") << c.why;
        EXPECT_FALSE(data.Connected()) << c.why;
        EXPECT_TRUE(LoginUserID.isEmpty() && LoginPassword.isEmpty()) << c.why;
    }
    // The check has to come before these steps: run for Anna, they would enable her own row.
    EXPECT_TRUE(steps.isEmpty()) << steps.join(",").toStdString(); // no after-connect step ran
    EXPECT_EQ(users(), before);                                   // no ENABLED set, no password cleared
}

TEST_F(LoginTest, AnEnabledUserIsAcceptedAfterARefusalWithTheNewCredentials)
{
    // The refused attempt uses the same data object, so the next one has to connect anew and must
    // not keep Ben's name or password.
    EXPECT_EQ(LogIn(data, "BEN", "pw").outcome, LoginOutcome::Refused);
    const LoginAttempt attempt = LogIn(data, "carl", "secret");
    ASSERT_EQ(attempt.outcome, LoginOutcome::Accepted) << attempt.message.toStdString();
    EXPECT_TRUE(attempt.message.isEmpty());
    EXPECT_EQ(LoginUserID, "CARL"); // typed in lower case, sent in upper case
    EXPECT_EQ(LoginPassword, "secret");
    EXPECT_EQ(LoginFullName, "Carl Dube");
    EXPECT_GT(LoginUserKey, 0);
    EXPECT_EQ(currentUser(), "CARL");
    EXPECT_EQ(steps, QStringList({"enable", "security"}));
    data.Disconnect();
    // The after-connect steps of an accepted user clear the stored passwords and enable NULL rows.
    EXPECT_EQ(users(), QStringList({"ANNA:1:", "BEN:0:", "CARL:1:"}));
}

TEST_F(LoginTest, AMissingDatabaseIsReportedAsNotReachedWithTheServerText)
{
    DatabaseName = company.path() + ".missing";
    const LoginAttempt attempt = LogIn(data, "CARL", "pw");
    EXPECT_EQ(attempt.outcome, LoginOutcome::ConnectFailed);
    EXPECT_TRUE(attempt.message.startsWith("Failed to connect to database. The database could not be reached, please check the "
                                           "server and the database path \r\rResponse from Firebird server: "))
        << attempt.message.toStdString();
    EXPECT_TRUE(attempt.message.contains(DatabaseName)) << attempt.message.toStdString(); // the server's own text follows
    EXPECT_FALSE(data.Connected());
    EXPECT_TRUE(LoginUserID.isEmpty() && LoginPassword.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
}

// A name the company database does not know holds no role and so may not read ZYNUSERS: the first
// log-in with the operating system's user name the log-in box is filled with, any other unknown
// name, and a user whose row was never enabled through the users window (never granted the role).
TEST_F(LoginTest, ANameWithoutTheProgramsRoleIsRefusedAsNotValid)
{
    {
        // EVE is enabled but GrantProgramRole is not called for her, unlike the users of SetUp.
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr, "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('EVE', 'Eve', 1)");
        q.ExecQuery();
        tr.Commit();
    }
    // Taken after EVE is added, or the comparison at the end would differ by her row.
    const QStringList before = users();
    // Without the role the table cannot be read, so LogIn has to tell a lack of role from a real
    // fault and answers Refused.
    for (const QString& typed : {maker::GetWindowsUserName(), QStringLiteral("NOBODY"), QStringLiteral("EVE")}) {
        const LoginAttempt attempt = LogIn(data, typed, "pw");
        EXPECT_EQ(attempt.outcome, LoginOutcome::Refused) << typed.toStdString() << ": " << attempt.message.toStdString();
        EXPECT_EQ(attempt.message, "User ID not valid or disabled from log-in") << typed.toStdString();
        EXPECT_FALSE(data.Connected());
        EXPECT_TRUE(LoginUserID.isEmpty() && LoginPassword.isEmpty());
    }
    EXPECT_TRUE(steps.isEmpty()) << steps.join(",").toStdString();
    EXPECT_EQ(users(), before);
    EXPECT_EQ(LogIn(data, "CARL", "pw").outcome, LoginOutcome::Accepted) << "the next attempt connects afresh";
}

// A user who holds the role but still may not read ZYNUSERS (the role's rights taken away) meets a
// fault of the database, not an unknown name: the server's reason is shown.
TEST_F(LoginTest, ALogInReadThatFailsForARoleHolderShowsTheServersReason)
{
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        // The role itself stays with CARL; only its right to read the table goes. It must be
        // committed before the log-in to take effect.
        Query q(db, tr, QStringLiteral("REVOKE SELECT ON ZYNUSERS FROM ROLE %1").arg(kProgramRole));
        q.ExecQuery();
        tr.Commit();
    }
    const LoginAttempt attempt = LogIn(data, "CARL", "pw");
    // ConnectFailed and not Refused, with the server's text naming the table, so that an
    // administrator can find the cause.
    EXPECT_EQ(attempt.outcome, LoginOutcome::ConnectFailed);
    EXPECT_TRUE(attempt.message.startsWith("Your user could not be checked in the company database\r\r"
                                           "Response from Firebird server: "))
        << attempt.message.toStdString();
    EXPECT_TRUE(attempt.message.contains("ZYNUSERS")) << attempt.message.toStdString();
    EXPECT_FALSE(data.Connected());
    EXPECT_TRUE(LoginUserID.isEmpty() && LoginPassword.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(LoginTest, ValidateLoginUserNeedsAnOpenConnection)
{
    EXPECT_FALSE(ValidateLoginUser("CARL"));
    ASSERT_EQ(LogIn(data, "CARL", "pw").outcome, LoginOutcome::Accepted);
    EXPECT_TRUE(ValidateLoginUser("CARL"));
    EXPECT_FALSE(ValidateLoginUser("BEN"));
    EXPECT_FALSE(ValidateLoginUser("carl")); // the id is compared as stored
}

TEST(PasswordChange, MismatchIsRefusedBeforeTheServerIsAsked)
{
    // The administrator settings point nowhere: a call to the server would fail, not mismatch.
    FBServerAddress = "no-such-host.invalid";
    FBProtocol = "TCP";
    // The two new passwords are compared first. Had the server been asked, the outcome would be
    // Failed, as in the second call, whose passwords match.
    const PasswordChangeResult mismatch = ChangePassword("CARL", "Carl Dube", "old", "new1", "new2");
    EXPECT_EQ(mismatch.outcome, PasswordChangeOutcome::Mismatch);
    EXPECT_EQ(mismatch.message, "The re-enter password does not match the new password captured\rPlease correct and try again");
    const PasswordChangeResult failed = ChangePassword("CARL", "Carl Dube", "old", "new", "new");
    EXPECT_EQ(failed.outcome, PasswordChangeOutcome::Failed);
    EXPECT_EQ(failed.message, "Failed to change password for Carl Dube");
    // Later tests would otherwise try to reach this host.
    FBServerAddress.clear();
}

TEST(UsersConnected, OnlyTheAdministratorsOwnConnectionsAreHidden)
{
    // A connection is hidden only if its ID is one of these and its user is the administrator. So
    // 9 is hidden as sysdba but shown as CARL, and 8 is shown even as SYSDBA.
    const QList<qint64> own{7, 9}; // the listing's and the program's log-in
    struct Case {
        Attachment attachment;
        bool own;
    };
    const Case cases[] = {
        {{7, "SYSDBA", "", "", ""}, true},
        {{9, " sysdba ", "", "", "/opt/zyn/zyn719"}, true}, // trimmed, without regard to case
        {{9, "CARL", "", "", ""}, false},                   // the workstation's log-in as another user
        {{8, "SYSDBA", "", "", "/opt/zyn/zyn719"}, false},  // the administrator elsewhere
        {{8, "SYSDBA", "", "", "/usr/bin/isql-fb"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnConnection(c.attachment, "SYSDBA ", own), c.own) << c.attachment.id << c.attachment.user.toStdString();
}

TEST_F(LoginTest, UsersConnectedListsTheLogInButNotTheListingConnection)
{
    ASSERT_EQ(LogIn(data, "CARL", "pw").outcome, LoginOutcome::Accepted);
    // The listing logs in as administrator itself and is given the ID of the program's connection.
    // Both IDs count as own, yet CARL is shown because he is not the administrator.
    const QList<Attachment> list =
        LoadAttachments(data.zynDB.DatabaseName(), TempDatabase::user(), TempDatabase::password(), ConnectionId(data.zynDB));
    QStringList names;
    for (const Attachment& a : list)
        names << a.user;
    EXPECT_EQ(names, QStringList({"CARL"}));
    EXPECT_FALSE(list.value(0).timeStamp.isEmpty());

    // A listing that cannot connect throws, so the caller can tell it from an empty list.
    EXPECT_THROW(LoadAttachments(company.path() + ".missing", TempDatabase::user(), TempDatabase::password(), 0),
                 platform::firebird::FbError);
}

TEST_F(LoginTest, UsersConnectedHidesTheAdministratorsOwnLogInButNotHisOtherConnections)
{
    {
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr, "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES (:U, 'System User', 1)");
        // The administrator gets an enabled row like the other users, but logs in here without a
        // call of GrantProgramRole.
        q.SetParam("U", TempDatabase::user());
        q.ExecQuery();
        tr.Commit();
    }
    ASSERT_EQ(LogIn(data, TempDatabase::user(), TempDatabase::password()).outcome, LoginOutcome::Accepted);
    const auto users = [&] {
        QStringList names;
        for (const Attachment& a : LoadAttachments(data.zynDB.DatabaseName(), TempDatabase::user(), TempDatabase::password(),
                                                   ConnectionId(data.zynDB)))
            names << a.user;
        return names;
    };
    EXPECT_TRUE(users().isEmpty()); // the window then shows one empty row
    platform::firebird::Database elsewhere; // the administrator in another program
    // Same user, but an ID that is neither the listing's nor the program's, so it is shown.
    company.connect(elsewhere);
    EXPECT_EQ(users(), QStringList({TempDatabase::user().toUpper()}));
}

namespace {

// The company database on a real Firebird server, which checks passwords: CARL and DORA are
// enabled users with server passwords of their own.
class LoginOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::firebird::Database db;
        db.Connect(server.path(company.path()), TempDatabase::user(), TempDatabase::password());
        Transaction tr(db, TransactionKind::Write);
        for (const char* user : {"CARL", "DORA"}) {
            Query q(db, tr, "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES (:U, :U, 1)");
            q.SetParam("U", QString::fromLatin1(user));
            q.ExecQuery();
            GrantProgramRole(db, tr, QString::fromLatin1(user));
        }
        tr.Commit();
        // A company user needs three things to log in here: an enabled row, the role and a
        // password on the server. FRED gets only the last.
        server.addUser("CARL", "carl's pw");
        server.addUser("DORA", "dora pw");
        server.addUser("FRED", "fred pw"); // a user of the server, not of this company
        FBServerAddress = server.address();
        FBProtocol = "TCP";
        DatabaseName = company.path();
    }
    void TearDown() override
    {
        data.Disconnect();
        // The fixtures share these globals, so they are emptied for tests that use no server.
        FBServerAddress.clear();
        FBProtocol.clear();
    }

    // Declared first so that it is destroyed last, after the connection and the database.
    testing_support::FirebirdServer server;
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

} // namespace

TEST_F(LoginOnServer, AWrongPasswordOrAnUnknownUserIsRefusedAndForgotten)
{
    struct Case {
        const char* user;
        // Passwords are case-sensitive though names are not: CARL's password in capitals fails.
        // The others are a wrong one, an unknown name with a valid password and an empty one.
        const char* password;
    } cases[] = {{"CARL", "wrong"}, {"carl", "CARL'S PW"}, {"NOBODY", "carl's pw"}, {"CARL", ""}};
    for (const Case& c : cases) {
        const LoginAttempt attempt = LogIn(data, c.user, c.password);
        // ConnectFailed, since the server turns the user away before ZYNUSERS can be read.
        EXPECT_EQ(attempt.outcome, LoginOutcome::ConnectFailed) << c.user << "/" << c.password;
        EXPECT_TRUE(attempt.message.startsWith("Failed to connect to database. Your user name or password may not be valid, please "
                                               "check \r\rResponse from Firebird server: "))
            << attempt.message.toStdString();
        EXPECT_GT(attempt.message.size(), 110) << "the server's reason follows";
        EXPECT_TRUE(LoginPassword.isEmpty()) << c.user << "/" << c.password;
        EXPECT_TRUE(LoginUserID.isEmpty());
        EXPECT_FALSE(data.Connected());
    }
    const LoginAttempt accepted = LogIn(data, "carl", "carl's pw");
    ASSERT_EQ(accepted.outcome, LoginOutcome::Accepted) << accepted.message.toStdString();
    EXPECT_EQ(LoginUserID, "CARL");
}

// A user the server knows with his right password, whom the company database does not know (no row,
// no role), is told so; the company's own user logs in afterwards.
TEST_F(LoginOnServer, AServerUserTheCompanyDoesNotKnowIsRefusedAsNotValid)
{
    const LoginAttempt attempt = LogIn(data, "fred", "fred pw");
    // The server accepts fred, so this is a refusal by the company and the message does not
    // suggest a wrong password.
    EXPECT_EQ(attempt.outcome, LoginOutcome::Refused) << attempt.message.toStdString();
    EXPECT_EQ(attempt.message, "User ID not valid or disabled from log-in");
    EXPECT_FALSE(data.Connected());
    EXPECT_TRUE(LoginUserID.isEmpty() && LoginPassword.isEmpty());
    const LoginAttempt accepted = LogIn(data, "CARL", "carl's pw");
    EXPECT_EQ(accepted.outcome, LoginOutcome::Accepted) << accepted.message.toStdString();
}

TEST_F(LoginOnServer, ThePasswordChangeRefusesAWrongCurrentPassword)
{
    const PasswordChangeResult wrong = ChangePassword("CARL", "Carl Dube", "wrong", "new pw", "new pw");
    EXPECT_EQ(wrong.outcome, PasswordChangeOutcome::Failed);
    EXPECT_EQ(wrong.message, "Failed to change password for Carl Dube");
    // The message alone would not prove that the password is unchanged; a try with the new one
    // does.
    EXPECT_EQ(LogIn(data, "CARL", "new pw").outcome, LoginOutcome::ConnectFailed) << "the password stayed";

    const PasswordChangeResult changed = ChangePassword("CARL", "Carl Dube", "carl's pw", "new pw", "new pw");
    EXPECT_EQ(changed.outcome, PasswordChangeOutcome::Changed);
    EXPECT_EQ(changed.message, "Password has been changed for Carl Dube");
    EXPECT_EQ(LogIn(data, "CARL", "carl's pw").outcome, LoginOutcome::ConnectFailed);
    const LoginAttempt accepted = LogIn(data, "CARL", "new pw");
    EXPECT_EQ(accepted.outcome, LoginOutcome::Accepted) << accepted.message.toStdString();
}

TEST_F(LoginOnServer, AServerOrDatabaseThatCannotBeReachedIsToldApart)
{
    // First a port where no server listens, with a good path; then the running server with a path
    // that does not exist. Both give the same text, which differs from that of a wrong password.
    struct Case {
        QString server;
        QString database;
    } cases[] = {
        {QStringLiteral("127.0.0.1/%1").arg(testing_support::FirebirdServer::closedPort()), company.path()},
        {server.address(), company.path() + ".missing"},
    };
    for (const Case& c : cases) {
        FBServerAddress = c.server;
        DatabaseName = c.database;
        const LoginAttempt attempt = LogIn(data, "CARL", "carl's pw");
        EXPECT_EQ(attempt.outcome, LoginOutcome::ConnectFailed);
        EXPECT_TRUE(attempt.message.startsWith("Failed to connect to database. The database could not be reached, please check "
                                               "the server and the database path \r\rResponse from Firebird server: "))
            << attempt.message.toStdString();
        // Here the password is right, so the message must not send the user looking for an error
        // in it.
        EXPECT_FALSE(attempt.message.contains("password")) << attempt.message.toStdString();
        EXPECT_TRUE(LoginPassword.isEmpty());
    }
}

TEST_F(LoginOnServer, TwoWorkstationsAreConnectedAtOnce)
{
    ASSERT_EQ(LogIn(data, "CARL", "carl's pw").outcome, LoginOutcome::Accepted);
    // the second workstation, with its own password, while the first stays connected
    platform::firebird::Database second;
    // CARL's password does not open DORA's log-in: the server checks each user's own.
    EXPECT_THROW(second.Connect(server.path(company.path()), "DORA", "carl's pw", kProgramRole), platform::firebird::FbError);
    second.Connect(server.path(company.path()), "DORA", "dora pw", kProgramRole);

    // The third connection, the listing's own, is left out of the result.
    const QList<Attachment> list =
        LoadAttachments(server.path(company.path()), TempDatabase::user(), TempDatabase::password(), ConnectionId(data.zynDB));
    QStringList seen;
    for (const Attachment& a : list)
        seen << a.user + "@" + a.remoteAddress.section(u'/', 0, 0); // the address without the client's port
    seen.sort();
    EXPECT_EQ(seen, QStringList({"CARL@127.0.0.1", "DORA@127.0.0.1"}));
    EXPECT_TRUE(data.Connected());
}
