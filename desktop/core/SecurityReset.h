#pragma once
#include <functional>

namespace desktop {

class TfbData;

// The emergency key of the main window: asks, then deletes every security policy, group and
// membership in one transaction, enables every action and opens the security tables again.
// An error rolls back without a message. enableAll enables every action of the main window.
void ResetSecurityPolicies(TfbData& data, const std::function<void()>& enableAll);

} // namespace desktop
