/*
 * Fills the main window's table with one factory per billing action, keyed by the action's name. A
 * factory runs when its window is wanted and takes the report, PDF and network objects from the
 * TfrmDesktop it is given, so the windows share those objects instead of owning them. Windows that
 * can send documents also get a MailContext from mailOf(), which reports progress back to that
 * same main window.
 */
#include "desktop/billing/views/BillingWindows.h"
#include "desktop/billing/views/ufrmBillItems.h"
#include "desktop/billing/views/ufrmClearAdmin.h"
#include "desktop/billing/views/ufrmClearDNB.h"
#include "desktop/billing/views/ufrmDocReprint.h"
#include "desktop/billing/views/ufrmInvFree.h"
#include "desktop/billing/views/ufrmInvoiceSummary.h"
#include "desktop/billing/views/ufrmNonBill.h"
#include "desktop/billing/views/ufrmPalInvoices.h"
#include "desktop/billing/views/ufrmProcessContract.h"
#include "desktop/billing/views/ufrmUndoBill.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"

#include <QApplication>

namespace desktop {

namespace {

// The queue's sending after a run: the mail panel of the main window's status bar, hourglass.
MailContext mailOf(TfrmDesktop& desktop)
{
    // Both callbacks are kept by the window that receives them. showStatus holds the main window
    // by reference, so it must not be called after that window is gone.
    MailContext mail;
    mail.showStatus = [&desktop](int image, const QString& text) { desktop.ShowMailStatus(image, text); };
    // Qt stacks override cursors, so every call with true needs one with false, or the hourglass
    // stays.
    mail.setBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return mail;
}

} // namespace

void RegisterBillingWindows()
{
    AddDesktopWindows({
        {QStringLiteral("Process_palInvoice"),
         {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmPalInvoices(&desktop, desktop.zynReport); }, {}}},
        {QStringLiteral("Process_BillItems"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              return new TfrmBillItems(&desktop, desktop.zynReport, desktop.zynPDFExport, desktop.zynUDPClient, nullptr,
                                       mailOf(desktop));
          },
          {}}},
        {QStringLiteral("Process_Undo"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              // Created without a parent, so nothing deletes this window until its receiver gives
              // it a parent or an owner.
              return new TfrmUndoBill(nullptr, desktop.zynReport, desktop.zynPDFExport, nullptr, mailOf(desktop));
          },
          {}}},
        {QStringLiteral("Process_WriteDownFreeText"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              return new TfrmInvFree(&desktop, desktop.zynReport, desktop.zynPDFExport, desktop.zynUDPClient, nullptr,
                                     mailOf(desktop));
          },
          {}}},
        {QStringLiteral("Process_ContractFee"),
         {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmProcessContract(&desktop); }, {}}},
        {QStringLiteral("Process_ClearDNB"), {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmClearDNB(&desktop); }, {}}},
        {QStringLiteral("Process_nonbilled"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              auto* window = new TfrmNonBill(fbData(), desktop.zynReport);
              // The callback is stored in the very window it points to, so the captured pointer
              // lives as long as the callback does. The main window is captured by reference and
              // must outlive both.
              window->RunBillItems = [&desktop, window] {
                  // The dialog lives on the stack: exec() blocks until it is closed, and it is
                  // destroyed before its parent window can be.
                  TfrmBillItems dialog(window, desktop.zynReport, desktop.zynPDFExport, desktop.zynUDPClient, nullptr,
                                       mailOf(desktop));
                  dialog.exec();
              };
              return window;
          },
          {}}},
        {QStringLiteral("Report_ReprintDoc"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              return new TfrmDocReprint(fbData(), desktop.zynReport, desktop.zynPDFExport, nullptr, mailOf(desktop));
          },
          {}}},
        {QStringLiteral("Process_SummaryList"),
         {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmInvoiceSummary(fbData(), desktop.zynReport, nullptr, &desktop); },
          {}}},
        {QStringLiteral("Process_ClearAdmin"), {[](TfrmDesktop&) -> QWidget* { return new TfrmClearAdmin(nullptr); }, {}}},
    });
    // Called from here so that one call to RegisterBillingWindows() also brings in the Pastel
    // windows.
    RegisterPastelWindows();
}

} // namespace desktop
