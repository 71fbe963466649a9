#include "desktop/core/PasswordChange.h"
#include "desktop/core/FBDefaultLibrary.h"

namespace desktop {

PasswordChangeResult ChangePassword(const QString& userId, const QString& userName, const QString& currentPassword,
                                    const QString& newPassword, const QString& checkPassword)
{
    if (newPassword != checkPassword)
        return {PasswordChangeOutcome::Mismatch,
                QStringLiteral("The re-enter password does not match the new password captured\rPlease correct and try again")};
    if (ChangeFirebirdPassword(userId, userName, currentPassword, newPassword))
        return {PasswordChangeOutcome::Changed, QStringLiteral("Password has been changed for ") + userName};
    return {PasswordChangeOutcome::Failed, QStringLiteral("Failed to change password for ") + userName};
}

} // namespace desktop
