#pragma once

namespace desktop {

// Adds the windows of every subsystem to the main window's table; the program calls it once
// before its main window is made.
void RegisterProgramWindows();

} // namespace desktop
