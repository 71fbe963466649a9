#pragma once
#include <QMdiSubWindow>
#include <QWidget>

class QAction;

namespace platform::ui {

// The frame a list window sits in: its MDI sub-window in the main window, else itself.
inline QWidget* ChildFrame(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

// The first show places the window's frame at the top of the main window's work area (top 10
// unless the window says otherwise).
inline void PlaceAtTop(QWidget* window, bool* placed, int top = 10)
{
    if (*placed)
        return;
    *placed = true;
    if (QWidget* frame = ChildFrame(window); frame != window)
        frame->move(frame->x(), top);
}

// Puts a command into the window's system menu: the menu of its frame in the main window's work area,
// after a separator; outside the work area, the window's own context menu. The menu opens with the
// mouse (the frame's menu button, a right click on its title bar, or a right click in a window of
// its own) and with the keyboard: Alt+- (as on the original's child windows). Call it once.
void AddSystemMenuCommand(QWidget* window, QAction* action);

} // namespace platform::ui
