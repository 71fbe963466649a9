#pragma once

namespace desktop {

// Adds the windows of the time-capture actions (master data, set-up lists and the three timesheet
// windows) to the main window's table.
void RegisterTimecaptureWindows();

} // namespace desktop
