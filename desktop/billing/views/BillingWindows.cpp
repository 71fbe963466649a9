#include "desktop/billing/views/BillingWindows.h"
#include "desktop/billing/views/ufrmBillItems.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"

#include <QApplication>
#include <QStatusBar>

namespace desktop {

void RegisterBillingWindows()
{
    AddDesktopWindows({
        {QStringLiteral("Process_BillItems"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              MailContext mail;
              mail.showStatus = [&desktop](int, const QString& text) { desktop.statusBar()->showMessage(text); };
              mail.setBusy = [](bool busy) {
                  if (busy)
                      QApplication::setOverrideCursor(Qt::WaitCursor);
                  else
                      QApplication::restoreOverrideCursor();
              };
              return new TfrmBillItems(&desktop, desktop.zynReport, desktop.zynPDFExport, desktop.zynUDPClient, nullptr, mail);
          },
          {}}},
    });
}

} // namespace desktop
