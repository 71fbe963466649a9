#pragma once

namespace desktop {

// Adds the windows of the billing actions to the main window's table.
void RegisterBillingWindows();
// The windows of the Pastel link: document transfer and allocations.
void RegisterPastelWindows();

} // namespace desktop
