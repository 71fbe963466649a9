#pragma once
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

class QAction;

namespace platform::ui {

// The frame a list window sits in: its MDI sub-window in the main window, else itself.
inline QWidget* ChildFrame(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

// The room a frame has: its main window's work area for a window in it, else the screen's.
inline QRect WorkArea(const QWidget* frame)
{
    if (frame->isWindow()) {
        const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
    return frame->parentWidget() ? frame->parentWidget()->rect() : QRect();
}

// A place for a frame in normal state that lies wholly within the work area: no larger than the
// area, and moved in where it would reach out of it (its title bar always shows).
inline QRect WithinWorkArea(const QRect& place, const QRect& area)
{
    if (area.isEmpty())
        return place;
    QRect r(place.topLeft(), place.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

// Puts a frame in normal state within its work area (a maximised or minimised one is left as it is).
inline void KeepInWorkArea(QWidget* frame)
{
    if (frame->isMaximized() || frame->isMinimized() || frame->isFullScreen())
        return;
    const QRect place = WithinWorkArea(frame->geometry(), WorkArea(frame));
    if (place != frame->geometry())
        frame->setGeometry(place);
}

// The first show places the window's frame at the top of the main window's work area (top 10
// unless the window says otherwise), within that area. A frame shown maximised (as the main window
// shows every window while one is maximised) fills the area and is not moved.
inline void PlaceAtTop(QWidget* window, bool* placed, int top = 10)
{
    if (*placed)
        return;
    *placed = true;
    QWidget* frame = ChildFrame(window);
    if (frame == window || frame->isMaximized() || frame->isMinimized())
        return;
    // At the top asked for, and shortened where it would reach below the area.
    const QRect area = WorkArea(frame);
    QRect place = frame->geometry();
    place.moveTop(top);
    if (!area.isEmpty() && place.bottom() > area.bottom())
        place.setBottom(std::max(area.bottom(), place.top() + frame->minimumSizeHint().height() - 1));
    frame->setGeometry(WithinWorkArea(place, area));
}

// Puts a command into the window's system menu: the menu of its frame in the main window's work area,
// after a separator; outside the work area, the window's own context menu. The menu opens with the
// mouse (the frame's menu button, a right click on its title bar, or a right click in a window of
// its own) and with the keyboard: Alt+- (as on the original's child windows). Call it once.
void AddSystemMenuCommand(QWidget* window, QAction* action);

} // namespace platform::ui
