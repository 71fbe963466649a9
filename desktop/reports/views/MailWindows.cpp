#include "desktop/reports/views/MailWindows.h"

#include "desktop/core/views/DesktopWindows.h"
#include "desktop/reports/views/ufrmEmailMsg.h"

namespace desktop {

void RegisterMailWindows()
{
    AddDesktopWindows({
        {QStringLiteral("Setup_EmailMsg"), {[](TfrmDesktop&) -> QWidget* { return new TfrmEmailMsg; }, {}}},
    });
}

} // namespace desktop
