#pragma once
#include <QMdiSubWindow>
#include <QWidget>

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

} // namespace platform::ui
