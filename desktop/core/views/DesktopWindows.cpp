/*
 * Builds the table that maps an action name to the code that makes its window. Core's entries are
 * written out in DesktopWindows, and entries from elsewhere wait in a shared hash that
 * AddDesktopWindows fills. Each call to DesktopWindows returns a fresh copy of both, so a later
 * addition reaches only tables fetched after it.
 */
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmAbout.h"
#include "desktop/core/views/ufrmChangePWD.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/views/ufrmFBUsersConnected.h"
#include "desktop/core/views/ufrmFirebird.h"
#include "desktop/core/views/ufrmSystemSettings.h"
#include "desktop/core/views/ufrmpalSQLServer.h"

#include "maker/SpecialFolders.h"

#include <memory>

namespace desktop {

namespace {
template <class Window>
Window* make(TfrmDesktop& desktop)
{
    return new Window(&desktop);
}

QHash<QString, DesktopWindow>& AddedWindows()
{
    // Made on first use, so additions do not depend on the order in which static objects of other
    // sources are initialised.
    static QHash<QString, DesktopWindow> added;
    return added;
}
} // namespace

void AddDesktopWindows(const QHash<QString, DesktopWindow>& windows)
{
    AddedWindows().insert(windows);
}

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
              // Without a logged-in user there is no password to change, so no window is made.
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
              // Held by a unique_ptr until it is ready: if LoadAttachments raises, the window is
              // destroyed here and not left as a child of the main window.
              auto w = std::make_unique<TfrmFBUsersConnected>(&desktop);
              w->AdminUser = FBAdminUser;
              w->AdminPassword = FBAdminPassword;
              w->LoadAttachments(fbData().zynDB);
              return w.release();
          },
          {}}},
        {QStringLiteral("Help_About"),
         {[](TfrmDesktop& desktop) {
              auto* w = make<TfrmAbout>(desktop);
              w->ProductNumber = kProductNumber;
              w->SettingsFolder = maker::SettingsFolder();
              return w;
          },
          {}}},
        {QStringLiteral("Setup_Settings"),
         {[](TfrmDesktop& desktop) {
              auto* w = make<TfrmSystemOpt>(desktop);
              w->reportComponent = &desktop.zynReport;
              w->pickPalladiumDatabase = TfrmpalSQLServer::Pick;
              // The callback keeps a reference to the main window, which is also this window's
              // parent and so destroys it with its other children.
              w->showAccountsLinkActions = [&desktop](const QList<ActionVisibility>& actions) {
                  desktop.ApplyActionVisibility(actions);
              };
              return w;
          },
          {}}},
    };
    // Inserted last, so an added window takes the place of a core window with the same action
    // name.
    windows.insert(AddedWindows());
    return windows;
}

} // namespace desktop
