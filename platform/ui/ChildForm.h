#pragma once
#include "platform/ui/ChildWindow.h"

#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {

// A form of the main window's work area with the keys every such form has: Esc closes it with its
// frame, Enter moves the focus to the next control.
class ChildForm : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            ChildFrame(this)->close();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            focusNextChild();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace platform::ui
