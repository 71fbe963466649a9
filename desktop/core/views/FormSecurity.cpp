#include "desktop/core/views/FormSecurity.h"
#include "desktop/core/SecurityTables.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/security/views/FormPolicyEffects.h"
#include "platform/security/views/PolicyDialog.h"
#include "platform/security/views/SecurityDialog.h"

namespace desktop {

namespace {
// Shows a dialog over the security tables; a failure to read or store them is shown.
template <typename Dialog, typename... Args>
void showOverTables(Args&&... args)
{
    try {
        SecurityTables tables(fbData());
        Dialog dialog(tables, std::forward<Args>(args)...);
        dialog.exec();
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
}
} // namespace

void ApplyFormPolicy(QWidget* form, const QString& formName)
{
    platform::security::FormPolicyEffects effects; // the window keeps the changes while it lives
    effects.Apply(form, fbData().FormRefusals(formName));
}

void EditFormPolicy(QWidget* form, const QString& formName, const QString& caption)
{
    showOverTables<platform::security::PolicyDialog>(formName, platform::security::PolicyItems(form), caption, form);
}

void ShowUsersAndPermissions(QWidget* parent) { showOverTables<platform::security::SecurityDialog>(parent); }

} // namespace desktop
