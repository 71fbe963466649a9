#include "desktop/core/Login.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"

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
    } catch (const std::exception&) {
        return false;
    }
}

LoginAttempt LogIn(TfbData& data, const QString& userId, const QString& password)
{
    LoginUserID = userId.toUpper();
    LoginPassword = password;
    try {
        if (data.Connect())
            return {LoginOutcome::Accepted, {}};
    } catch (const std::exception& e) {
        data.Disconnect();
        return {LoginOutcome::ConnectFailed,
                QStringLiteral("Failed to connect to database. Your user name or password may not be valid, please check \r\r"
                               "Response from Firebird server: ")
                    + QString::fromUtf8(e.what())};
    }
    LoginUserID.clear();
    LoginPassword.clear();
    return {LoginOutcome::Refused, QStringLiteral("User ID not valid or disabled from log-in")};
}

} // namespace desktop
