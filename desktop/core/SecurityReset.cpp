#include "desktop/core/SecurityReset.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

namespace desktop {

void ResetSecurityPolicies(TfbData& data, const std::function<void()>& enableAll)
{
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This process will delete all security policies\rgroups, and assignments and enable all "
                                              "menus\r\rAre you sure that you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        != maker::mrYes)
        return;
    data.CloseSecurityTables();
    try {
        platform::firebird::InTransaction(data.TransWrite, [&] {
            for (const char* table : {"TBLGROUPS", "TBLGRPACCESS", "TBLGRPMEMBER", "TBLPERMISSION", "TBLUSERACCESS"}) {
                platform::firebird::Query q(data.zynDB, data.TransWrite, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
                q.ExecQuery();
            }
            enableAll();
        });
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("All security policies, groups and memberships have been deleted\r\rIf you had policies at "
                                              "form levels, you will have to close the application and restart for their state to be "
                                              "re-instated"),
                               maker::cbOK, maker::tiInformation, 0);
    } catch (const std::exception&) {
        // rolled back; the policies stay as they were
    }
    data.OpenSecurityTables();
}

} // namespace desktop
