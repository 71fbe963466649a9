#pragma once
#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace desktop {

class TfrmDesktop;

// How the main window makes the window of one action (the action itself, its caption and kind are
// in ActionRegistry). A window that gets built adds its line to DesktopWindows(); until then its
// action stays disabled.
struct DesktopWindow {
    // Makes the window; nullptr when there is nothing to show. May raise: the action then shows
    // the error text and shows no window.
    std::function<QWidget*(TfrmDesktop& desktop)> create;
    // What the action sets before showing; on a child also when the open one is brought to the front.
    std::function<void(QWidget* window)> prepare;
};

// The windows of the actions, by action name.
QHash<QString, DesktopWindow> DesktopWindows();

} // namespace desktop
