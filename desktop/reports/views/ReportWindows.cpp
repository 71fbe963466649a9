#include "desktop/reports/views/ReportWindows.h"
#include "desktop/core/views/DesktopWindows.h"

namespace desktop {

void RegisterReportWindows()
{
    // Each report window adds its action's line here as it is built:
    // AddDesktopWindows({{QStringLiteral("<action name>"), {<create>, <prepare>}}});
}

} // namespace desktop
