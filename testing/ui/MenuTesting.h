#pragma once
// Drives a context menu as a user would: opens it on a widget, by mouse or by the keyboard's menu
// key, and picks an entry with the arrow keys and Enter.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace testing_support {

// Opens the context menu of `target` at `at` (target coordinates) and chooses its entry number
// `entry` (0 = first). Returns the entry's text; empty when no menu opened.
inline QString ChooseFromContextMenu(QWidget* target, const QPoint& at, QContextMenuEvent::Reason reason, int entry = 0)
{
    QString chosen;
    QTimer::singleShot(0, [&chosen, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        chosen = menu->actions().value(entry)->text();
        for (int i = 0; i <= entry; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(reason, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return chosen;
}

} // namespace testing_support
