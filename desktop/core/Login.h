#pragma once
#include "maker/EZYNError.h"

#include <QString>

namespace desktop {

class TfbData;

// Set by a successful log-in check: the user's key (ZYNUSERS.ID) and full name.
extern int LoginUserKey;
extern QString LoginFullName;

// The log-in id could not be looked up for another reason than an unknown or disabled user (the
// user lacks the program's role, the table cannot be read, ...); the text carries the server's reason.
class ELoginRead : public maker::EZYNError {
public:
    using EZYNError::EZYNError;
};

// True when the program's connection is open and ZYNUSERS holds an enabled row (ENABLED = 1) whose
// CRMID is the log-in id; then LoginUserKey and LoginFullName take its ID and FULLNAME.
// False without a connection or for an unknown or disabled id, also for a user who may not read
// ZYNUSERS because he does not hold the program's role (every user of the company holds it); any
// other failing read raises ELoginRead.
bool ValidateLoginUser(const QString& loginId);

enum class LoginOutcome {
    Accepted,      // connected as an enabled user of the company database
    ConnectFailed, // the server refused the connection (user, password, database)
    Refused,       // the server accepted, the company database does not know or has disabled the user
};

struct LoginAttempt {
    LoginOutcome outcome = LoginOutcome::ConnectFailed;
    QString message; // what the log-in window shows; empty when accepted
};

// One press of "Login": connects the data module to DatabaseName as the user id (upper case) with
// the password. A refused user leaves no connection and nothing changed in the database. Every
// failure clears LoginUserID and LoginPassword; a server or database that cannot be reached is
// told apart from a refused user name or password.
LoginAttempt LogIn(TfbData& data, const QString& userId, const QString& password);

} // namespace desktop
