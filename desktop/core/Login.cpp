#include "desktop/core/Login.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"

#include <firebird/Interface.h>

namespace desktop {

int LoginUserKey = 0;
QString LoginFullName;

namespace {

// The user's row: false for an id ZYNUSERS does not hold or has not enabled.
bool readLoginUser(TfbData& data, const QString& loginId)
{
    return platform::firebird::InTransaction(data.TransRead, [&] {
        platform::firebird::Query q(data.zynDB, data.TransRead,
                                    QStringLiteral("SELECT ID, CRMID, USERNAME, ENABLED, FULLNAME FROM ZYNUSERS WHERE CRMID = :CRMID"));
        q.SetParam(QStringLiteral("CRMID"), loginId);
        q.ExecQuery();
        if (q.Eof() || q.FieldByName(QStringLiteral("ENABLED")).AsInteger() != 1)
            return false;
        LoginUserKey = q.FieldByName(QStringLiteral("ID")).AsInteger();
        LoginFullName = q.FieldByName(QStringLiteral("FULLNAME")).AsString();
        return true;
    });
}

// Whether the connection works under the program's role: the server gives a connection the role it
// asks for only when the user was granted it.
bool holdsProgramRole(TfbData& data)
{
    return platform::firebird::InTransaction(data.TransRead, [&] {
        platform::firebird::Query q(data.zynDB, data.TransRead, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"));
        q.ExecQuery();
        return q.Fields(0).AsString().trimmed() == kProgramRole;
    });
}

} // namespace

bool ValidateLoginUser(const QString& loginId)
{
    TfbData& data = fbData();
    if (!data.Connected())
        return false;
    try {
        try {
            return readLoginUser(data, loginId);
        } catch (const platform::firebird::FbError& e) {
            // Only the program's role reads ZYNUSERS, and every user the company database knows is
            // granted it (the users window, the database creation, the upgrade): a user refused the
            // read who does not hold the role is one the company does not know. A role holder refused
            // it meets another fault, which is raised with the server's reason.
            if (e.errorCode() == isc_no_priv && !holdsProgramRole(data))
                return false;
            throw;
        }
    } catch (const std::exception& e) {
        throw ELoginRead(QString::fromUtf8(e.what()));
    }
}

namespace {

// True when the error says the server or the database file was not reached, rather than that the
// server refused the user.
bool notReached(const std::exception& e)
{
    const auto* fb = dynamic_cast<const platform::firebird::FbError*>(&e);
    if (!fb)
        return false;
    switch (fb->errorCode()) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_io_error:
    case isc_unavailable:
    case isc_bad_db_format:
    case isc_shutdown:
        return true;
    default:
        return false;
    }
}

QString connectFailure(const std::exception& e)
{
    const QString reason = QString::fromUtf8(e.what());
    if (notReached(e))
        return QStringLiteral("Failed to connect to database. The database could not be reached, please check the server "
                              "and the database path \r\rResponse from Firebird server: ")
               + reason;
    return QStringLiteral("Failed to connect to database. Your user name or password may not be valid, please check \r\r"
                          "Response from Firebird server: ")
           + reason;
}

} // namespace

LoginAttempt LogIn(TfbData& data, const QString& userId, const QString& password)
{
    LoginUserID = userId.toUpper();
    LoginPassword = password;
    // The typed password is kept only while it opens a connection.
    const auto forget = [] {
        LoginUserID.clear();
        LoginPassword.clear();
    };
    try {
        if (data.Connect())
            return {LoginOutcome::Accepted, {}};
    } catch (const ELoginRead& e) {
        forget();
        return {LoginOutcome::ConnectFailed,
                QStringLiteral("Your user could not be checked in the company database\r\rResponse from Firebird server: ") + e.message()};
    } catch (const std::exception& e) {
        data.Disconnect();
        forget();
        return {LoginOutcome::ConnectFailed, connectFailure(e)};
    }
    forget();
    return {LoginOutcome::Refused, QStringLiteral("User ID not valid or disabled from log-in")};
}

} // namespace desktop
