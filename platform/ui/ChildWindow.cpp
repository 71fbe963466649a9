/*
 * Puts one action into a window's menu, choosing at the call between the frame's system menu and a
 * context menu of the window's own, and binds Alt+- to open the chosen one.
 */
#include "platform/ui/ChildWindow.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

namespace platform::ui {

void AddSystemMenuCommand(QWidget* window, QAction* action)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Minus), window);
    // Active while the focus is in this window or a child of it, so several open windows can each
    // have the same key.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The frame is looked up once, so the window must already sit in its sub-window when this is
    // called.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->systemMenu()->addSeparator();
        sub->systemMenu()->addAction(action);
        QObject::connect(shortcut, &QShortcut::activated, sub, &QMdiSubWindow::showSystemMenu);
        return;
    }
    window->addAction(action);
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] {
        auto* menu = new QMenu(window);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions(window->actions());
        menu->popup(window->mapToGlobal(QPoint(0, 0)));
    });
}

} // namespace platform::ui
