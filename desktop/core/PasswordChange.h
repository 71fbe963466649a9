#pragma once
#include <QString>

namespace desktop {

enum class PasswordChangeOutcome {
    Mismatch, // the re-entered password differs from the new one: nothing sent to the server
    Changed,
    Failed,   // wrong current password, server unreachable or rights missing
};

struct PasswordChangeResult {
    PasswordChangeOutcome outcome;
    QString message; // what the password window shows
};

// Changes the server password of userId (userName is the full name for the messages and the
// server user's first name). Only the server changes; the open connection keeps its password.
PasswordChangeResult ChangePassword(const QString& userId, const QString& userName, const QString& currentPassword,
                                    const QString& newPassword, const QString& checkPassword);

} // namespace desktop
