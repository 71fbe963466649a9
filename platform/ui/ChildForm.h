#pragma once
#include "platform/ui/ChildWindow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {

// The keys every form of this program has: Enter moves the focus to the next control, except where
// the form leaves Enter to the focused control (a grid that works its cells with it, a text box
// that takes new lines).
template <class Base>
class FormKeys : public Base {
public:
    using Base::Base;

protected:
    // False while Enter belongs to the focused control.
    virtual bool EnterMovesFocus() const { return true; }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && EnterMovesFocus()) {
            this->focusNextChild();
            return;
        }
        Base::keyPressEvent(event);
    }
};

// A form of the main window's work area: Esc closes it with its frame.
class ChildForm : public FormKeys<QWidget> {
public:
    using FormKeys<QWidget>::FormKeys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            ChildFrame(this)->close();
            return;
        }
        FormKeys<QWidget>::keyPressEvent(event);
    }
};

// A modal form: Esc is the dialog's own (it rejects).
class DialogForm : public FormKeys<QDialog> {
public:
    using FormKeys<QDialog>::FormKeys;
};

} // namespace platform::ui
