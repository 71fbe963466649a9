#pragma once

namespace desktop {

// Adds the windows of the report actions to the main window's table.
void RegisterReportWindows();

} // namespace desktop
