#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmChangePWD.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/views/ufrmFBUsersConnected.h"
#include "desktop/core/views/ufrmFirebird.h"
#include "desktop/core/views/ufrmSystemSettings.h"
#include "desktop/timecapture/views/MasterDataWindows.h"
#include "desktop/timecapture/views/SetupWindows.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include <memory>

namespace desktop {

namespace {
template <class Window>
Window* make(TfrmDesktop& desktop)
{
    return new Window(&desktop);
}
} // namespace

QHash<QString, DesktopWindow> DesktopWindows()
{
    QHash<QString, DesktopWindow> windows = {
        {QStringLiteral("Setup_FirebirdExecute"),
         {[](TfrmDesktop& desktop) {
              auto* w = make<TfrmFirebird>(desktop);
              w->IniFileName = QStringLiteral("vozurev.ini");
              w->CacheFileName = QStringLiteral("zynfb.cache");
              return w;
          },
          {}}},
        {QStringLiteral("File_ChangePwd"),
         {[](TfrmDesktop& desktop) -> QWidget* {
              if (LoginUserID.trimmed().isEmpty())
                  return nullptr;
              auto* w = make<TfrmChangePWD>(desktop);
              w->UserID = LoginUserID;
              w->UserName = LoginFullName;
              return w;
          },
          {}}},
        {QStringLiteral("Help_UsersConnected"),
         {[](TfrmDesktop& desktop) {
              auto w = std::make_unique<TfrmFBUsersConnected>(&desktop);
              w->AdminUser = FBAdminUser;
              w->AdminPassword = FBAdminPassword;
              w->LoadAttachments(fbData().zynDB);
              return w.release();
          },
          {}}},
        {QStringLiteral("Setup_Settings"),
         {[](TfrmDesktop& desktop) {
              auto* w = make<TfrmSystemOpt>(desktop);
              w->reportComponent = &desktop.zynReport;
              w->showAccountsLinkActions = [&desktop](const QList<ActionVisibility>& actions) {
                  desktop.ApplyActionVisibility(actions);
              };
              return w;
          },
          {}}},
    };
    windows.insert(MasterDataWindows());
    windows.insert(SetupWindows());
    windows.insert(QStringLiteral("Process_TSEmp"), {[](TfrmDesktop& d) -> QWidget* { auto* w = make<TfrmTSEntry>(d); w->FormShow(); w->FormPaint(); return w; }, [](QWidget* w) { static_cast<TfrmTSEntry*>(w)->SetEmployeeSwitch(false); }});
    windows.insert(QStringLiteral("Process_TSEmpAllow"), {[](TfrmDesktop& d) -> QWidget* { auto* w = make<TfrmTSEntry>(d); w->FormShow(); w->FormPaint(); return w; }, [](QWidget* w) { static_cast<TfrmTSEntry*>(w)->SetEmployeeSwitch(true); }});
    windows.insert(QStringLiteral("Process_TSEmpNoResize"), {[](TfrmDesktop& d) -> QWidget* { auto* w = make<TfrmTSEntry1>(d); w->FormShow(); w->FormPaint(); return w; }, [](QWidget* w) { static_cast<TfrmTSEntry*>(w)->SetEmployeeSwitch(false); }});
    return windows;
}

} // namespace desktop
