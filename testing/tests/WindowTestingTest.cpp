// The helpers that answer windows: they act once the window can take the keyboard, and a window
// they cannot answer fails the test and is closed instead of leaving the test to hang.
#include "testing/ui/MenuTesting.h"
#include "testing/ui/WindowTesting.h"

#include <gtest/gtest-spi.h>

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace testing_support;

namespace {

// A dialog of two boxes; leaving the first one copies its text into the second, as a dialog that
// proposes a value when a box is left.
class TwoBoxes : public QDialog {
public:
    TwoBoxes()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first = new QLineEdit(this));
        layout->addWidget(second = new QLineEdit(this));
        first->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == first && event->type() == QEvent::FocusOut)
            second->setText(first->text());
        return QDialog::eventFilter(watched, event);
    }
    QLineEdit* first;
    QLineEdit* second;
};

// A widget whose context menu holds the given entries, enabled or not.
class WithMenu : public QWidget {
public:
    WithMenu(QStringList entries, bool enabled) : m_entries(std::move(entries)), m_enabled(enabled) {}
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu;
        for (const QString& e : m_entries)
            menu.addAction(e)->setEnabled(m_enabled);
        menu.exec(event->globalPos());
    }

private:
    QStringList m_entries;
    bool m_enabled;
};

} // namespace

// The helper's timer is due before the dialog's window is activated (as on a busy machine, where
// showing the dialog takes longer than the helper's interval): the answer still lands in the
// active dialog, so that leaving a box is seen.
TEST(WhenModal, ActsOnlyOnceTheModalWindowHasTheKeyboard)
{
    for (int round = 0; round < 20; ++round) {
        TwoBoxes dialog;
        QObject owner;
        bool active = false;
        WhenModal<QDialog>(
            &owner,
            [&](QDialog* shown) {
                auto* d = static_cast<TwoBoxes*>(shown);
                active = d->isActiveWindow();
                d->first->setFocus();
                QTest::keyClicks(d->first, "typed");
                d->second->setFocus(); // leaving the first box
                d->accept();
            },
            0);
        dialog.exec();
        ASSERT_TRUE(active) << "round " << round;
        ASSERT_EQ(dialog.second->text(), "typed") << "round " << round;
    }
}

TEST(WhenModal, GivesUpOnAnAnsweredWindowThatStaysOpen)
{
    QDialog dialog;
    dialog.setWindowTitle("Left open");
    QObject owner;
    bool answered = false;
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QDialog>(&owner, [&](QDialog*) { answered = true; }, 10, 300);
            dialog.exec();
        },
        "answered but still open");
    EXPECT_TRUE(answered);
    EXPECT_FALSE(dialog.isVisible());
}

// The step under test opens another modal window than the one the helper answers.
TEST(WhenModal, GivesUpOnAnotherModalWindowInTheWay)
{
    QDialog dialog;
    dialog.setWindowTitle("Unexpected");
    QObject owner;
    bool answered = false;
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QInputDialog>(&owner, [&](QInputDialog* d) { answered = true, d->reject(); }, 10, 300);
            dialog.exec();
        },
        "No QInputDialog was ready to be answered");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(dialog.isVisible());
}

// While it acts, a modal window its answer opens and nothing answers is given up on as well.
TEST(WhenModal, GivesUpOnAWindowItsAnswerOpened)
{
    QDialog outer;
    QObject owner;
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QDialog>(
                &owner,
                [](QDialog* d) {
                    QDialog inner(d);
                    inner.setWindowTitle("Nobody answers");
                    inner.exec();
                    d->accept();
                },
                10, 300);
            outer.exec();
        },
        "stayed open 300 ms unanswered");
    EXPECT_EQ(outer.result(), QDialog::Accepted);
}

TEST(ChooseFromContextMenu, ChoosesTheEntryAndGivesUpOnAMenuThatStaysOpen)
{
    WithMenu widget({"First", "Second"}, true);
    widget.resize(100, 100);
    widget.show();
    EXPECT_EQ(ChooseFromContextMenu(&widget, {10, 10}, QContextMenuEvent::Mouse, 1), "Second");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    WithMenu disabled({"Off"}, false); // nothing can be chosen: Enter leaves the menu open
    disabled.resize(100, 100);
    disabled.show();
    EXPECT_NONFATAL_FAILURE(ChooseFromContextMenu(&disabled, {10, 10}, QContextMenuEvent::Mouse, 0, 300), "still open");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
