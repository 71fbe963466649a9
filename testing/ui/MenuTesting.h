#pragma once
// Drives a context menu as a user would: opens it on a widget, by mouse or by the keyboard's menu
// key, and picks an entry with the arrow keys and Enter.
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace testing_support {

// Opens the context menu of `target` at `at` (target coordinates) and chooses its entry number
// `entry` (0 = first). Returns the entry's text; empty when no menu opened or it has no such entry.
// A menu that is still open giveUpMs after it was keyed, or that never was keyed, fails the test and
// is closed.
inline QString ChooseFromContextMenu(QWidget* target, const QPoint& at, QContextMenuEvent::Reason reason, int entry = 0,
                                     int giveUpMs = kGiveUpMs)
{
    QString chosen;
    QPointer<QMenu> keyed;
    StuckWindow stuck(giveUpMs);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && !keyed) {
            keyed = menu;
            if (const QAction* action = menu->actions().value(entry))
                chosen = action->text();
            for (int i = 0; i <= entry; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        if (menu && stuck.Stuck(menu))
            GiveUpOn(menu, QStringLiteral("The context menu was still open %1 ms after it was keyed").arg(giveUpMs));
    });
    watch.start(10);
    QContextMenuEvent event(reason, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return chosen;
}

} // namespace testing_support
