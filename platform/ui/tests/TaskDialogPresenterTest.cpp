/*
 * Drives real task dialogs through ShowTaskMessage and checks the result, the look and the place
 * on the screen. The fixture registers its presenter for the length of a test, so ShowTaskMessage
 * opens a TaskDialog. That call blocks until the dialog is answered, so the simulated user must be
 * queued with WhenDialogShows beforehand and runs inside the dialog's event loop. Each such user
 * has to end the dialog by a click or key, or the call would not return.
 */
#include "platform/ui/TaskDialogPresenter.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace maker;
using platform::ui::TaskDialog;
using platform::ui::TaskDialogPresenter;

namespace {

// Runs `user` against the dialog once it is up, as a user at the keyboard would.
void WhenDialogShows(std::function<void(TaskDialog*)> user)
{
    // A zero timer does not fire here but at the next turn of an event loop, which is the one the
    // modal dialog starts. The lambda copies `user`, because this function has returned by then.
    QTimer::singleShot(0, [user] {
        auto* dialog = qobject_cast<TaskDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal task dialog";
            return;
        }
        // Focus checks and key presses count only in an active window, so wait until the window
        // system has activated it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        user(dialog);
    });
}

// Writes a PNG under the current directory. A name used again overwrites the earlier picture.
void SaveScreenshot(QWidget* dialog, const QString& name)
{
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + "/" + name + ".png"));
}

class TaskDialogPresenterTest : public ::testing::Test {
protected:
    // Only the address is registered. The presenter is a fixture member, so TearDown takes it out
    // before it is destroyed.
    void SetUp() override { SetTaskMessagePresenter(&presenter); }
    void TearDown() override { SetTaskMessagePresenter(nullptr); }
    TaskDialogPresenter presenter;
};

} // namespace

TEST_F(TaskDialogPresenterTest, PressingNoInAQuestionReturnsSeven)
{
    // Set inside the user function just before the click, to prove that the checks there ran and
    // not only that the result was right.
    bool checked = false;
    WhenDialogShows([&](TaskDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Delete customer");
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(dialog->isModal());
        // The message passes \r between its lines, while the label must hold \n.
        EXPECT_EQ(dialog->findChild<QLabel*>("lblContent")->text(), "Delete customer ABC001?\nThis cannot be undone.");
        EXPECT_EQ(dialog->findChild<QLabel*>("lblInstruction")->text(), "Delete");
        EXPECT_NE(dialog->findChild<QLabel*>("imgIcon"), nullptr);
        EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 2);
        EXPECT_EQ(dialog->button(cbNo)->text(), "No");
        EXPECT_TRUE(dialog->button(cbNo)->hasFocus()) << "default button 7 has the focus";
        EXPECT_TRUE(dialog->button(cbNo)->isDefault());
        SaveScreenshot(dialog, "question");
        checked = true;
        QTest::mouseClick(dialog->button(cbNo), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTaskMessage("Delete customer", "Delete", "Delete customer ABC001?\rThis cannot be undone.",
                              cbYes | cbNo, tiQuestion, mrNo),
              mrNo);
    EXPECT_TRUE(checked);
}

TEST_F(TaskDialogPresenterTest, EnterOnTheFallbackDefaultPressesTheFirstButton)
{
    // Default 2 is not shown: Yes is preselected and Enter presses it.
    WhenDialogShows([](TaskDialog* dialog) {
        EXPECT_TRUE(dialog->button(cbYes)->hasFocus());
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(ShowTaskMessage("Question", "", "Go on?", cbYes | cbNo, tiQuestion, mrCancel), mrYes);
}

TEST_F(TaskDialogPresenterTest, PressingOkInANoticeReturnsOneAndTheTitleFallsBack)
{
    // The title passed below is two spaces, which counts as no title, so this application title is
    // expected instead.
    SetApplicationTitle("ZYN Time and Billing");
    WhenDialogShows([](TaskDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "ZYN Time and Billing");
        EXPECT_EQ(dialog->findChild<QLabel*>("lblInstruction"), nullptr);
        EXPECT_TRUE(dialog->button(cbOK)->hasFocus());
        SaveScreenshot(dialog, "notice");
        QTest::keyClick(dialog, Qt::Key_Escape); // no Cancel shown: Escape does nothing
        ASSERT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialog->button(cbOK), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTaskMessage("  ", "", "Posted 3 documents", cbOK, tiInformation, 0), mrOK);
    // The title outlives the presenter and the fixture, so it is cleared for the tests that
    // follow.
    SetApplicationTitle(QString());
}

TEST_F(TaskDialogPresenterTest, EscapeAnswersCancelWhenCancelIsShown)
{
    WhenDialogShows([](TaskDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(ShowTaskMessage("Retry", "", "Could not copy", cbRetry | cbCancel, tiError, mrRetry), mrCancel);
}

TEST_F(TaskDialogPresenterTest, ALongListScrollsInsideADialogThatStaysOnTheScreen)
{
    // A question that names many rows (the device rows an emptying would delete, say): every row is
    // there to read, and the dialog and every button stay on the screen for the mouse, also when
    // the window it centres on stands near the bottom of the screen.
    QStringList rows;
    // The day runs from 01 to 28. For row 200, 200 % 28 is 4, plus 1 gives 05, the ending checked
    // below.
    for (int i = 1; i <= 200; ++i)
        rows << QString("Row %1 (E1 / 2024-05-%2)").arg(i).arg(i % 28 + 1, 2, 10, QChar('0'));
    const QString content = "200 time sheet(s) on the device have not been transferred:\r" + rows.join('\r');
    QMainWindow low;
    // Each button is clicked once in its own dialog. Only the last case has an owner; `low` stays
    // hidden until then, so the first two dialogs must have no parent.
    const struct {
        TCommonButton button;
        int result;
        QMainWindow* owner;
    } cases[] = {{cbYes, mrYes, nullptr}, {cbNo, mrNo, nullptr}, {cbCancel, mrCancel, &low}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        if (c.owner) {
            const QRect screen = QApplication::primaryScreen()->availableGeometry();
            // The window starts 250 pixels above the bottom and is 200 high, so its centre lies
            // about 150 above the bottom. A tall dialog merely centred there would run off the
            // screen.
            c.owner->setGeometry(screen.left(), screen.bottom() - 250, 400, 200);
            c.owner->show();
            c.owner->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.owner));
        }
        // Capturing `c` by reference is sound because ShowTaskMessage below runs this lambda
        // before the iteration ends.
        WhenDialogShows([&](TaskDialog* dialog) {
            EXPECT_EQ(dialog->parentWidget(), c.owner);
            const QRect screen = dialog->screen()->availableGeometry();
            const QRect frame = dialog->frameGeometry();
            EXPECT_TRUE(screen.contains(frame)) << frame.top() << " " << frame.height() << " on a screen " << screen.height() << " high";
            QPushButton* button = dialog->button(c.button);
            // Maps the button's corner to screen coordinates, since its own position is relative
            // to its parent.
            EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
            EXPECT_TRUE(dialog->findChild<QLabel*>("lblContent")->text().endsWith("\nRow 200 (E1 / 2024-05-05)"));
            auto* scroll = dialog->findChild<QScrollArea*>("sbContent");
            // A scroll bar maximum above 0 means that the text is higher than the visible area.
            EXPECT_TRUE(scroll && scroll->verticalScrollBar()->maximum() > 0) << "the rows scroll";
            SaveScreenshot(dialog, "long-question");
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(ShowTaskMessage("", "Delete them as well?", content, cbYes | cbNo | cbCancel, tiQuestion, mrNo), c.result);
    }
    // A short text does not scroll.
    WhenDialogShows([](TaskDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QScrollArea*>("sbContent"), nullptr);
        QTest::mouseClick(dialog->button(cbOK), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTaskMessage("t", "", "short", cbOK, tiInformation, 0), mrOK);
}

TEST_F(TaskDialogPresenterTest, CentresOnTheActiveWindow)
{
    QMainWindow main;
    main.setGeometry(100, 100, 900, 700);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    presenter.setMainWindow(&main);
    WhenDialogShows([&](TaskDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &main);
        const QPoint offset = dialog->frameGeometry().center() - main.frameGeometry().center();
        // The sum of the horizontal and vertical distance may be 2 pixels, which leaves room for
        // rounding when odd sizes are halved.
        EXPECT_LE(offset.manhattanLength(), 2);
        QTest::mouseClick(dialog->button(cbOK), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTaskMessage("t", "", "centred", cbOK, tiWarning, 0), mrOK);
}

TEST_F(TaskDialogPresenterTest, WithoutAnActiveWindowTheMainWindowOwnsTheDialog)
{
    QMainWindow main; // not shown yet, as at program start
    presenter.setMainWindow(&main);
    WhenDialogShows([&](TaskDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &main);
        QTest::mouseClick(dialog->button(cbClose), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTaskMessage("t", "", "starting", cbClose, tiBlank, 0), mrClose);

    // With the main window withdrawn and none active, nothing is left to own the dialog, which
    // must still open and answer.
    presenter.setMainWindow(nullptr);
    WhenDialogShows([](TaskDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("imgIcon"), nullptr) << "blank icon";
        QTest::keyClick(dialog, Qt::Key_Escape); // Close is shown: Escape answers Close
    });
    EXPECT_EQ(ShowTaskMessage("t", "", "no window at all", cbClose, tiBlank, 0), mrClose);
}
