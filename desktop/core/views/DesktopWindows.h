#pragma once
#include <QHash>
#include <QString>
#include <functional>

class QWidget;

namespace desktop {

class TfrmDesktop;

// How the main window makes the window of one action (the action itself, its caption and kind are
// in ActionRegistry). Core's own windows are built in; each subsystem above core adds the windows of
// its actions at start-up with AddDesktopWindows (the program does it in RegisterProgramWindows).
// An action without a window stays disabled.
struct DesktopWindow {
    // Makes the window; nullptr when there is nothing to show. May raise: the action then shows
    // the error text and shows no window.
    std::function<QWidget*(TfrmDesktop& desktop)> create;
    // What the action sets before showing; on a child also when the open one is brought to the front.
    std::function<void(QWidget* window)> prepare;
};

// Adds (or replaces) windows by action name, for every main window made from then on.
void AddDesktopWindows(const QHash<QString, DesktopWindow>& windows);

// The windows of the actions, by action name: core's own and every one added.
QHash<QString, DesktopWindow> DesktopWindows();

} // namespace desktop
