/*
 * Checks how a message request is normalised before it is shown, and how presenters are swapped.
 * Most tests put a ScriptedTaskMessages on the stack, which becomes the current presenter, call
 * ShowTaskMessage, and then inspect the recorded messages or the returned answers. The presenter
 * and the application title are global, so each test has to leave them as it found them.
 */
#include "maker/zynTaskDialog.h"
#include "maker/tests/PrintQString.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace maker;

namespace {

// Stands for a window that cannot be created, to show that the exception does not reach the caller
// of ShowTaskMessage.
class ThrowingPresenter : public TaskMessagePresenter {
public:
    int present(const TaskMessage&) override { throw std::runtime_error("no window"); }
};

struct DefaultCase {
    TCommonButtons buttons;
    int requested;
    int resolved;
};

} // namespace

TEST(ShowTaskMessage, BlankTitleGivesTheApplicationTitle)
{
    SetApplicationTitle("ZYN Time and Billing");
    ScriptedTaskMessages script;
    // Null, blanks and a tab all count as blank. A title with any other text is passed on with its
    // surrounding blanks, as the fourth message shows.
    for (const QString& title : {QString(), QString("   "), QString("\t ")})
        ShowTaskMessage(title, "", "text", cbOK, tiInformation, 0);
    ShowTaskMessage(" Delete ", "", "text", cbOK, tiInformation, 0);

    const QList<TaskMessage> asked = script.asked();
    ASSERT_EQ(asked.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(asked[i].title, "ZYN Time and Billing") << i;
    EXPECT_EQ(asked[3].title, " Delete ");
    // An empty title restores the fallback to the application name.
    SetApplicationTitle(QString());
}

TEST(ShowTaskMessage, DefaultButtonThatNoShownButtonReturnsFallsToTheFirst)
{
    // The first button means first in layout order: for Retry and Cancel, the unknown value 99
    // resolves to Cancel, which is laid out before Retry. With no buttons, OK is substituted
    // first, so a request for Yes resolves to OK.
    const DefaultCase cases[] = {
        {cbYes | cbNo, 0, mrYes},         {cbYes | cbNo, mrCancel, mrYes}, {cbYes | cbNo, mrYes, mrYes},
        {cbYes | cbNo, mrNo, mrNo},       {cbOK, 0, mrOK},                 {cbOK, mrNo, mrOK},
        {cbOK | cbCancel, mrCancel, mrCancel}, {cbRetry | cbCancel, 99, mrCancel},
        {cbClose, mrClose, mrClose},      {0, mrYes, mrOK},
    };
    ScriptedTaskMessages script;
    for (const DefaultCase& c : cases)
        ShowTaskMessage("t", "", "c", c.buttons, tiQuestion, c.requested);
    const QList<TaskMessage> asked = script.asked();
    ASSERT_EQ(asked.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(asked[int(i)].defaultButton, cases[i].resolved) << "case " << i;
    EXPECT_EQ(asked.last().buttons, TCommonButtons(cbOK)) << "a dialog without buttons shows OK";
}

TEST(ShowTaskMessage, PassesTheMessageThroughAndReturnsTheAnswer)
{
    ScriptedTaskMessages script;
    // Answers are used in the order they were queued; the third call below finds none left and
    // gets mrNone.
    script.answer(mrNo).answer(mrYes);
    EXPECT_EQ(ShowTaskMessage("Delete", "Sure?", "Line 1\rLine 2", cbYes | cbNo, tiQuestion, mrNo), mrNo);
    EXPECT_EQ(ShowTaskMessage("Delete", "", "again", cbYes | cbNo, tiQuestion, 0), mrYes);
    EXPECT_EQ(ShowTaskMessage("Notice", "", "done", cbOK, tiInformation, 0), mrNone) << "queue empty";
    const TaskMessage first = script.asked().first();
    EXPECT_EQ(first.instruction, "Sure?");
    EXPECT_EQ(first.content, "Line 1\rLine 2");
    EXPECT_EQ(first.icon, tiQuestion);
    EXPECT_EQ(first.buttons, TCommonButtons(cbYes | cbNo));
}

TEST(ShowTaskMessage, PresenterFailureGivesZeroAndHeadlessLogsZero)
{
    EXPECT_EQ(ShowTaskMessage("t", "", "headless", cbYes | cbNo, tiQuestion, mrYes), mrNone);
    ThrowingPresenter throwing;
    SetTaskMessagePresenter(&throwing);
    EXPECT_EQ(ShowTaskMessage("t", "", "c", cbYes | cbNo, tiQuestion, mrYes), mrNone);
    // The presenter is held by plain pointer, so it must be uninstalled before the local object is
    // destroyed.
    SetTaskMessagePresenter(nullptr);
    EXPECT_NE(CurrentTaskMessagePresenter(), &throwing);
}

TEST(ScriptedTaskMessages, RestoresThePreviousPresenter)
{
    TaskMessagePresenter* before = CurrentTaskMessagePresenter();
    {
        ScriptedTaskMessages outer;
        {
            ScriptedTaskMessages inner;
            inner.answer(mrYes);
            EXPECT_EQ(ShowTaskMessage("t", "", "c", cbYes | cbNo, tiQuestion, 0), mrYes);
            // Only the innermost script receives messages; nothing is forwarded to the one it
            // replaced.
            EXPECT_TRUE(outer.asked().isEmpty());
        }
        EXPECT_EQ(CurrentTaskMessagePresenter(), &outer);
    }
    EXPECT_EQ(CurrentTaskMessagePresenter(), before);
}

TEST(TaskButtonsOf, LaysButtonsOutInBitOrderWithTheirResults)
{
    const QList<TaskButton> all = TaskButtonsOf(cbClose | cbRetry | cbCancel | cbNo | cbYes | cbOK);
    QList<int> results;
    for (const TaskButton& b : all)
        results << b.result;
    // The order follows the button bits, not the result values: OK, Yes, No, Cancel, Retry, Close.
    EXPECT_EQ(results, (QList<int>{1, 6, 7, 2, 4, 8}));
}
