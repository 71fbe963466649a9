#pragma once
// Enter as a user presses it in a form, for tests that check where it takes the focus.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace testing_support {

// Gives the control the focus and presses Enter in it; true when the focus then moved on to another
// control.
inline bool EnterMovesOn(QWidget* control)
{
    control->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString() << " takes no focus";
    QTest::keyClick(control, Qt::Key_Return);
    return QApplication::focusWidget() != control;
}

} // namespace testing_support
