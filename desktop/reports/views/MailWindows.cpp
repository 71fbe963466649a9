/*
 * Registers four e-mail windows with the main window's table by name, each with a function that
 * builds it on demand. Two receive the main window as a constructor argument and two are built
 * without it. The document queue window also gets callbacks for its status text and busy cursor.
 */
#include "desktop/reports/views/MailWindows.h"

#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/reports/views/ufrmEmailMsg.h"
#include "desktop/reports/views/ufrmEmailSend.h"
#include "desktop/reports/views/ufrmEmlAttachment.h"
#include "desktop/reports/views/ufrmSetupEmailProcess.h"

#include <QApplication>
#include <QStatusBar>

namespace desktop {

void RegisterMailWindows()
{
    AddDesktopWindows({
        {QStringLiteral("setup_EmlAttachment"), {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmEmlAttachment(&desktop); }, {}}},
        {QStringLiteral("Setup_EmailProcess"),
         {[](TfrmDesktop& desktop) -> QWidget* { return new TfrmSetupEmailProcess(&desktop); }, {}}},
        {QStringLiteral("Setup_EmailMsg"), {[](TfrmDesktop&) -> QWidget* { return new TfrmEmailMsg; }, {}}},
        {QStringLiteral("Process_EmailDocs"), {[](TfrmDesktop& desktop) -> QWidget* {
                                                   auto* w = new TfrmEmailSend;
                                                   // Holds the main window by reference, so the mail
                                                   // window must not report status after the main
                                                   // window is gone. The number passed along is
                                                   // ignored.
                                                   w->mailContext.showStatus = [&desktop](int, const QString& text) {
                                                       desktop.statusBar()->showMessage(text);
                                                   };
                                                   // Qt stacks override cursors, so each call with true
                                                   // needs one with false, or the wait cursor stays.
                                                   w->mailContext.setBusy = [](bool busy) {
                                                       if (busy)
                                                           QApplication::setOverrideCursor(Qt::WaitCursor);
                                                       else
                                                           QApplication::restoreOverrideCursor();
                                                   };
                                                   return w;
                                               },
                                               {}}},
    });
}

} // namespace desktop
