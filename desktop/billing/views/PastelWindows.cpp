/*
 * Adds two entries to the desktop's windows, each a key with a function that makes the window, so
 * registering by itself creates no widget.
 */
#include "desktop/billing/views/BillingWindows.h"
#include "desktop/billing/views/ufrmPastelAlloc.h"
#include "desktop/billing/views/ufrmPastelInvoice.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"

#include "maker/SpecialFolders.h"

namespace desktop {

void RegisterPastelWindows()
{
    AddDesktopWindows({
        {QStringLiteral("Process_pastelInvoice"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              // The file name is appended to AppFolder() as it stands, with no separator put
              // between them.
              return new TfrmPastelInvoice(&desktop, desktop.zynReport, desktop.zynPDFExport, nullptr,
                                           maker::AppFolder() + QStringLiteral("vozurev.ini"));
          },
          {}}},
        {QStringLiteral("Process_PastelAllocate"),
         {[](TfrmDesktop&) -> QWidget* { return new TfrmPastelAlloc(nullptr); }, {}}},
    });
}

} // namespace desktop
