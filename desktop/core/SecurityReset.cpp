/*
 * Empties the security tables once the logged-in administrator has agreed, then reports the
 * outcome. ResetSecurityPolicies first passes the login check and the question; before a Yes
 * nothing has been touched. From then on the order is fixed: hourglass on, datasets closed, rows
 * deleted in one write transaction, result shown, datasets opened again. Failures derived from
 * std::exception end in a message, not in the caller.
 */
#include "desktop/core/SecurityReset.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

namespace desktop {

namespace {
// The hourglass for as long as it lives.
class Busy {
public:
    // Holds a reference, not a copy, so the callable has to outlive this object; here it is the
    // caller's own argument.
    explicit Busy(const std::function<void(bool)>& setBusy) : m_setBusy(setBusy) { m_setBusy(true); }
    ~Busy() { m_setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    const std::function<void(bool)>& m_setBusy;
};

// Deletes every row of the security tables and enables every action, committed together.
void deleteSecurityRows(TfbData& data, const std::function<void()>& enableAll)
{
    platform::firebird::InTransaction(data.TransWrite, [&] {
        for (const char* table : {"TBLGROUPS", "TBLGRPACCESS", "TBLGRPMEMBER", "TBLPERMISSION", "TBLUSERACCESS"}) {
            platform::firebird::Query q(data.zynDB, data.TransWrite, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            q.ExecQuery();
        }
        // Runs inside the transaction, so an exception thrown here undoes the deletions above as
        // well.
        enableAll();
    });
}
} // namespace

bool AdministratorLoggedIn()
{
    const QString administrator = FBAdminUser.trimmed();
    // Without the emptiness test, a blank administrator setting and a blank login would compare
    // equal and count as the administrator.
    return !administrator.isEmpty() && LoginUserID.trimmed().compare(administrator, Qt::CaseInsensitive) == 0;
}

void ResetSecurityPolicies(TfbData& data, const std::function<void()>& enableAll, const std::function<void(bool)>& setBusy)
{
    if (!AdministratorLoggedIn()) {
        maker::ShowTaskMessage(QString(), QStringLiteral("Security policies"),
                               QStringLiteral("Only the administrator (%1) can delete all security policies.").arg(FBAdminUser.trimmed()),
                               maker::cbOK, maker::tiInformation, 0);
        return;
    }
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This process will delete all security policies\rgroups, and assignments and enable all "
                                              "menus\r\rAre you sure that you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        != maker::mrYes)
        return;
    // Created after the question, so the hourglass does not cover the prompt; it goes when the
    // function is left, after the tables have reopened.
    const Busy busy(setBusy);
    data.CloseSecurityTables();
    try {
        deleteSecurityRows(data, enableAll);
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("All security policies, groups and memberships have been deleted\r\rIf you had policies at "
                                              "form levels, you will have to close the application and restart for their state to be "
                                              "re-instated"),
                               maker::cbOK, maker::tiInformation, 0);
    } catch (const std::exception& e) {
        // Rolled back: every policy, group and membership is still there; say why.
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    data.OpenSecurityTables();
}

} // namespace desktop
