#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace desktop {

// How an action of the main window opens its window.
enum class ActionKind {
    Command, // runs a handler of the main window
    Child,   // an MDI child, at most one per component name; an open one comes to the front
    Modal,   // created, shown modally and freed after it closes
};

// One action of the main window: where it sits in the menus, what it shows and which window it opens.
struct ActionSpec {
    QString name;      // the action's name ("Edit_Customers"); the window table of the views uses it as key
    QString caption;   // as the menus show it
    QString menu;      // the menu that carries it ("mnuEdit")
    ActionKind kind = ActionKind::Command;
    QString window;    // class of the window it opens ("TfrmCustomerList"); empty for commands
    QString childName; // component name of a child window ("frmCustomerList")
    QString shortcut;  // portable key text ("Ctrl+O"); empty for none
    bool restoreChild = true; // an open child is set to the normal window state when brought to the front
};

struct MenuSpec {
    QString name;    // "mnuFile"
    QString caption; // "&File"
};

// Every action of the main window in menu order. A later window adds its factory to the views'
// window table (desktop/core/views/DesktopWindows.cpp); its action is already here.
const QList<ActionSpec>& DesktopActions();
// The menus in the order of the menu bar.
const QList<MenuSpec>& DesktopMenus();
// The action of that name (exact), or nullptr.
const ActionSpec* FindAction(const QString& name);
// The actions that stay enabled without a connection.
const QStringList& AlwaysEnabledActions();

// The enabled state of each action after EnableActions(on): every action takes on, then the
// always-enabled ones are on in any case. An action that cannot run here (its window is not built)
// stays off: runnable says which can.
bool ActionEnabled(const QString& name, bool on, bool runnable);

} // namespace desktop
