#include "desktop/billing/views/BillingWindows.h"
#include "desktop/core/views/DesktopWindows.h"

namespace desktop {

void RegisterBillingWindows()
{
    // Each billing window adds its action's line here as it is built:
    // AddDesktopWindows({{QStringLiteral("<action name>"), {<create>, <prepare>}}});
}

} // namespace desktop
