#pragma once
// A window's place and size, kept in the desktop settings file ("RURuduviv/TSSettings.ini") in a
// section named after the window (its object name, or its "placementSection" property when set): "Left", "Top", "Width", "Height" and "WindowState" (0 normal,
// 1 minimised, 2 maximised). For a window in the main window's work area it is its frame's.
class QWidget;

namespace desktop {

// Puts the window where it was when it last closed; false when nothing was kept for it.
bool RestorePlacement(QWidget* window);
// The first show of a window: where it was kept, else its frame at `top` of the work area.
void PlaceOnFirstShow(QWidget* window, bool* placed, int top = 10);
// Keeps where the window is now; a settings file that cannot be written keeps the old place.
void SavePlacement(QWidget* window);

} // namespace desktop
