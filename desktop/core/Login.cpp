#include "desktop/core/Login.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"

#include <firebird/Interface.h>

namespace desktop {

int LoginUserKey = 0;
QString LoginFullName;

bool ValidateLoginUser(const QString& loginId)
{
    TfbData& data = fbData();
    if (!data.Connected())
        return false;
    try {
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
