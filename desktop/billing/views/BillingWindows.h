#pragma once

namespace desktop {

// Adds the windows of the billing actions to the main window's table.
void RegisterBillingWindows();

} // namespace desktop
