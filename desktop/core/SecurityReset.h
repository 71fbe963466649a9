#pragma once
#include <functional>

namespace desktop {

class TfbData;

// True when the logged-in user is the administrator of the connection settings (FBAdminUser).
bool AdministratorLoggedIn();

// The emergency key of the main window (Ctrl+Shift+9), for the administrator only (anyone else is
// told so, and nothing changes): asks, then deletes every security policy, group, membership and
// permission in one transaction, enables every action and says so. A failure rolls every deletion
// back and is shown. The security tables open again in every case.
// enableAll enables every action of the main window; setBusy shows the hourglass (true) or takes it
// away (false), only once the user has said Yes.
void ResetSecurityPolicies(TfbData& data, const std::function<void()>& enableAll, const std::function<void(bool)>& setBusy);

} // namespace desktop
