#pragma once
// A window's place and size, kept in the desktop settings file ("RURuduviv/TSSettings.ini") in a
// section named after the window (its object name, or its "placementSection" property when set): "Left", "Top", "Width", "Height" and "WindowState" (0 normal,
// 1 minimised, 2 maximised). For a window in the main window's work area it is its frame's.
class QSize;
class QWidget;

namespace desktop {

// Puts the window where it was when it last closed; false when nothing was kept for it. A frame
// shown maximised or minimised goes there when it is restored. From then on its place in normal
// state is followed, so that it is kept even when the window closes maximised.
bool RestorePlacement(QWidget* window);
// The size of a window that nothing was kept for: its frame takes it now, or when it is first
// restored when it shows maximised or minimised. Call it after RestorePlacement gave false.
void SetFirstSize(QWidget* window, const QSize& size);
// The first show of a window: where it was kept, else its frame at `top` of the work area.
void PlaceOnFirstShow(QWidget* window, bool* placed, int top = 10);
// Keeps where the window is now: its place in normal state (never smaller than the window's minimum)
// and its state; a settings file that cannot be written keeps the old place.
void SavePlacement(QWidget* window);

} // namespace desktop
