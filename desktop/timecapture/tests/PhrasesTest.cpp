// Brackets and phrases: the two list dialogs and the timesheet window's phrase bar, driven as a
// user drives them.
#include "TimesheetWindowFixture.h"
#include "desktop/timecapture/Phrases.h"
#include "desktop/timecapture/views/PhraseBar.h"
#include "desktop/timecapture/views/QuickTextDialog.h"
#include "maker/ZYNCommon.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableView>

using namespace desktop;

namespace {

// Writes rows straight into the tables, past the dialogs, so that a test can set up states such as
// an empty BLOCKED flag.
class Phrases : public TimesheetToolsWindow {
protected:
    // Without the last argument the bracket is unblocked with a stored 0. An invalid QVariant
    // stores null instead, which the phrase dialog treats differently from 0.
    void bracket(int id, const QString& title, int order, const QVariant& blocked = 0)
    {
        insert("TXTBRACKETS", {{"ID", id}, {"BRACKETNAME", title}, {"ORDERSEQ", order}, {"BLOCKED", blocked}});
    }
    // The bracket is a QVariant so that a phrase can be stored without one. The text goes in as
    // given, including a blank at its end.
    void phrase(const QString& text, const QVariant& bracketId, int order)
    {
        insert("QUICKTXT", {{"ID", maker::NewGuidKey()}, {"TEXTCODE", text}, {"BRACKETID", bracketId}, {"ORDERSEQ", order}});
    }

    // Focuses the row of the list whose field holds the value.
    static void focus(platform::ui::DataGrid* grid, const QString& field, const QString& value)
    {
        // The grid gives values only for its focused row, so the search moves the focus from row
        // to row and stops at the first match. Values are trimmed before comparing. Without a
        // match the test is marked as failed but runs on, with the last row focused.
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            grid->focusRow(r);
            if (grid->focusedValue(field).toString().trimmed() == value)
                return;
        }
        ADD_FAILURE() << "no row with " << value.toStdString();
    }

    // The phrase buttons share one object name, so they are told apart by the phrase property. The
    // comparison is exact, blanks included, and null comes back when no button matches.
    static QPushButton* phraseButton(PhraseBar* bar, const QString& text)
    {
        for (QPushButton* b : bar->findChildren<QPushButton*>("phrase"))
            if (b->property("phrase").toString() == text)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(Phrases, ABracketWithPhrasesIsNotDeletedUntilItsPhrasesAreGone)
{
    // Only Letters has a phrase, so Calls can be deleted at once while Letters is held back.
    bracket(1, "Letters", 1);
    bracket(2, "Calls", 2);
    phrase("Drafted letter", 1, 1);
    TfrmTxtBracket dialog;
    dialog.show();
    platform::ui::DataGrid* grid = dialog.list()->grid();
    ASSERT_EQ(grid->shownRowCount(), 2);

    // The cases build on each other in one database: Letters is refused and leaves 2, Calls
    // answered with No leaves 2, and Calls answered with Yes leaves 1. Their order therefore
    // matters.
    const struct {
        QString title;
        int answer;
        QStringList messages;
        int bracketsLeft;
    } cases[] = {
        {"Letters", maker::mrYes,
         {"Delete the selected bracket. Are you sure",
          "Sorry, this bracket is assigned to at least one quick text entry\r\rPlease remove the quick text entries before removing this bracket"},
         2},
        {"Calls", maker::mrNo, {"Delete the selected bracket. Are you sure"}, 2},
        {"Calls", maker::mrYes, {"Delete the selected bracket. Are you sure"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + std::to_string(c.answer));
        // Marks where this round's messages begin. The first round shows two messages, so the
        // second starts at 2 and mid(2) leaves the earlier ones out.
        const auto from = shown().size();
        focus(grid, "BRACKETNAME", c.title);
        messages.answer(c.answer);
        QTest::mouseClick(dialog.list()->button("&Delete"), Qt::LeftButton);
        EXPECT_EQ(shown().mid(from), c.messages);
        // The same position is used in both lists, so every message shown must also be counted as
        // asked. value() gives an empty request when there is none, and the check then fails
        // without a crash.
        EXPECT_EQ(messages.asked().value(from).defaultButton, maker::mrNo) << "No is preselected";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM TXTBRACKETS").toInt(), c.bracketsLeft);
    }
    // The phrases vanish behind the open dialog's back, so the delete succeeds only if phrases are
    // looked up in the database at that moment.
    run("DELETE FROM QUICKTXT");
    const auto from = shown().size();
    focus(grid, "BRACKETNAME", "Letters");
    messages.answer(maker::mrYes);
    QTest::mouseClick(dialog.list()->button("&Delete"), Qt::LeftButton);
    EXPECT_EQ(shown().mid(from), QStringList{"Delete the selected bracket. Are you sure"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TXTBRACKETS").toInt(), 0) << "without its phrases it goes";
}

TEST_F(Phrases, BracketsAreTypedByKeyboardAndABadOrderIsRefusedNamingTheField)
{
    TfrmTxtBracket dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(dialog.list()->button("&New"), Qt::LeftButton);
    // The casts are unchecked, so both fields must have a line edit as their editor.
    auto* order = static_cast<QLineEdit*>(dialog.list()->editor("ORDERSEQ"));
    auto* title = static_cast<QLineEdit*>(dialog.list()->editor("BRACKETNAME"));
    order->setFocus();
    QTest::keyClicks(order, "x2");
    QTest::keyClick(order, Qt::Key_Return);
    QApplication::processEvents(); // the editor refuses what it holds once the focus has left
    EXPECT_TRUE(shown().value(0).contains("Order Seq.")) << shown().join('|').toStdString();
    EXPECT_EQ(order->text(), "x2") << "the text stays to be put right";
    EXPECT_EQ(QApplication::focusWidget(), order);
    // The refused text is replaced as a whole; typing without the selection would add to "x2".
    order->selectAll();
    QTest::keyClicks(order, "2");
    QTest::keyClick(order, Qt::Key_Return);
    title->setFocus();
    // Ten characters more than the column holds. The editor takes them all, and only saving
    // refuses them.
    QTest::keyClicks(title, QString(60, 'T'));
    EXPECT_EQ(title->text().size(), 60) << "nothing typed is dropped";
    QTest::mouseClick(dialog.list()->button("&Save"), Qt::LeftButton);
    EXPECT_EQ(shown().last(), "The text for \"Bracket Title\" is too long: at most 50 characters fit, and it has 60.");
    EXPECT_EQ(QApplication::focusWidget(), title) << "the title to put right has the focus";
    // End puts the caret behind the text and drops any selection. Each Backspace then removes one
    // character, 60 - 10 = 50, which just fits; with the text selected the first one would clear
    // it all.
    QTest::keyClick(title, Qt::Key_End);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(title, Qt::Key_Backspace);
    QTest::mouseClick(dialog.list()->button("&Save"), Qt::LeftButton);
    // Joining with null gives null in SQL, so COALESCE keeps the rest readable if the flag is
    // empty. The expected text means order 2, 50 characters and a flag stored as 0 though nobody
    // typed it.
    EXPECT_EQ(scalar("SELECT ORDERSEQ || '/' || CHAR_LENGTH(BRACKETNAME) || '/' || COALESCE(BLOCKED, 'empty') FROM TXTBRACKETS"),
              "2/50/0");
    EXPECT_FALSE(scalar("SELECT ID FROM TXTBRACKETS").isEmpty()) << "the database drew the key";
    screenshot(&dialog, "frmTxtBracket");
    // The key goes to the grid inside the dialog, so it has to be passed on from there to close
    // the window.
    QTest::keyClick(dialog.list()->grid()->view(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "Esc closes the dialog, frame and all";
}

TEST_F(Phrases, ABracketTheDatabaseRefusesIsShownAndTheDialogStaysUntilItIsCancelled)
{
    // The trigger refuses every insert into the table, so even a correctly filled row fails, and
    // it fails in the database rather than in the editor's own checks.
    run("CREATE EXCEPTION E_KEPT 'Not taken by the office'");
    run("CREATE TRIGGER TXTBRACKETS_KEPT FOR TXTBRACKETS BEFORE INSERT AS BEGIN EXCEPTION E_KEPT; END");
    TfrmTxtBracket dialog;
    dialog.show();
    QTest::mouseClick(dialog.list()->button("&New"), Qt::LeftButton);
    auto* title = static_cast<QLineEdit*>(dialog.list()->editor("BRACKETNAME"));
    title->setFocus();
    QTest::keyClicks(title, "Letters");
    QTest::mouseClick(dialog.list()->button("&Save"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].contains("Not taken by the office")) << shown()[0].toStdString();
    // Esc with an unsaved row raises a further message, which makes two, and the dialog stays with
    // the typed title.
    QTest::keyClick(dialog.list()->grid()->view(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "the typed row is not thrown away";
    EXPECT_EQ(shown().size(), 2);
    EXPECT_EQ(title->text(), "Letters");
    // Cancel gives up the row, so nothing is left to save and the next Esc closes the dialog.
    QTest::mouseClick(dialog.list()->button("Cancel"), Qt::LeftButton);
    QTest::keyClick(dialog.list()->grid()->view(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TXTBRACKETS").toInt(), 0);
}

TEST_F(Phrases, ANewPhraseGetsAGuidKeyAndIsOfferedOnlyUnblockedBrackets)
{
    // The three brackets cover the three states of the flag: 0, 1 and null. Only the one with 0
    // may be offered.
    bracket(1, "Letters", 1);
    bracket(2, "Old", 2, 1);
    bracket(3, "Unsaved", 3, QVariant());
    TfrmQuickText dialog;
    dialog.show();
    QTest::mouseClick(dialog.list()->button("&New"), Qt::LeftButton);
    auto* text = static_cast<QLineEdit*>(dialog.list()->editor("TEXTCODE"));
    text->setFocus();
    QTest::keyClicks(text, "  Telephone call ");
    auto* brackets = static_cast<QComboBox*>(dialog.list()->editor("BRACKETID"));
    // Entry 0 of the box is passed over, because it is not one of the brackets.
    QStringList offered;
    for (int i = 1; i < brackets->count(); ++i)
        offered << brackets->itemText(i);
    EXPECT_EQ(offered, QStringList{"Letters"}) << "blocked and unsaved flags are not offered";
    brackets->setFocus();
    // One step down from entry 0 reaches entry 1, Letters, whose key 1 is then expected in the
    // phrase row.
    QTest::keyClick(brackets, Qt::Key_Down);
    QTest::mouseClick(dialog.list()->button("&Save"), Qt::LeftButton);
    const QString id = scalar("SELECT ID FROM QUICKTXT");
    // The key is 32 capital hexadecimal digits, without braces or hyphens.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(scalar("SELECT BRACKETID FROM QUICKTXT"), "1");
    // The phrase row stores only the bracket's key, so the title in the grid has to be looked up
    // after the save.
    EXPECT_EQ(dialog.list()->grid()->focusedValue("BRACKETNAME").toString().trimmed(), "Letters");
    screenshot(&dialog, "frmQuickText");

    messages.answer(maker::mrYes);
    // Buttons are found by their exact caption, and this dialog's has dots at the end where the
    // bracket dialog's has none.
    QTest::mouseClick(dialog.list()->button("&Delete..."), Qt::LeftButton);
    EXPECT_EQ(shown().last(), "Delete the selected Text / phrase. Are you sure");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QUICKTXT").toInt(), 0) << "phrases go without a rule";
    QTest::mouseClick(dialog.list()->button("&Close"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Phrases, TheBarGroupsPhrasesByTrimmedBracketTitleBlockedIncluded)
{
    // The first two titles differ only in their outer blanks and must end up in one panel. Second
    // is stored before First, so the expected order can only come from the order of their
    // brackets, 1 before 2.
    bracket(1, "Letters", 1);
    bracket(2, " Letters ", 2);
    bracket(3, "Old", 3, 1);
    phrase("Second", 2, 1);
    phrase("First", 1, 1);
    phrase("Archived", 3, 1);
    phrase("Loose", QVariant(), 1);
    QStringList captions;
    QList<QStringList> contents;
    // The panels are read without opening a window, so this checks the grouping apart from the
    // buttons.
    for (const PhrasePanel& p : ReadPhrasePanels()) {
        captions << p.caption;
        contents << p.phrases;
    }
    // A phrase without a bracket sorts first (its bracket's order is empty).
    EXPECT_EQ(captions, QStringList({"", "Letters", "Old"}));
    EXPECT_EQ(contents, QList<QStringList>({{"Loose"}, {"First", "Second"}, {"Archived"}}));
}

TEST_F(Phrases, APhraseGoesIntoTheFocusedNotesEachTimeWithOneBlank)
{
    bracket(1, "Letters", 1);
    // The phrase already ends with a blank, so none may be added. No blank is put before it
    // either, which gives "Met client.Drafted letter ".
    phrase("Drafted letter ", 1, 1);
    storedEntry(700, "C1", "Met client.");
    TfrmTSEntry* w = open();
    // The queries below read the notes of entry 700, so the window has to stand on that entry.
    ASSERT_EQ(w->current().ID, 700);
    PhraseBar* bar = w->phraseBar();
    ASSERT_EQ(bar->count(), 1);
    QPushButton* drafted = phraseButton(bar, "Drafted letter ");
    ASSERT_NE(drafted, nullptr);

    auto* notes = w->findChild<QPlainTextEdit*>("memNotes");
    auto* internal = w->findChild<QPlainTextEdit*>("memWorkText");
    // Each case starts from the text the one before left behind. The brief field takes no phrase,
    // so the third case changes nothing, and the fourth fills only the internal notes.
    const struct {
        const char* focus;
        QString notes, workText;
    } cases[] = {
        {"memNotes", "Met client.Drafted letter ", ""},
        {"memNotes", "Met client.Drafted letter Drafted letter ", ""},
        {"edtBrief", "Met client.Drafted letter Drafted letter ", ""},
        {"memWorkText", "Met client.Drafted letter Drafted letter ", "Drafted letter "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        // The focus is set before the click because it decides where the phrase goes. The button
        // must not take the focus itself, or the target would be lost.
        w->findChild<QWidget*>(c.focus)->setFocus();
        QTest::mouseClick(drafted, Qt::LeftButton);
        EXPECT_EQ(notes->toPlainText(), c.notes);
        EXPECT_EQ(internal->toPlainText(), c.workText);
        // Read from the table right after the click, with no save in between. COALESCE below turns
        // missing internal notes into an empty text for the comparison.
        EXPECT_EQ(scalar("SELECT NOTES FROM BILLINGNOTES WHERE ID = 700"), c.notes) << "written at once";
        EXPECT_EQ(scalar("SELECT COALESCE(WORKTXT, '') FROM BILLINGNOTES WHERE ID = 700"), c.workText);
        EXPECT_EQ(w->focusWidget()->objectName(), c.focus) << "the focus stays";
    }
    EXPECT_EQ(internal->textCursor().position(), internal->toPlainText().size()) << "the caret stands after the phrase";
    screenshot(w, "tsentry-phrasebar");
}

TEST_F(Phrases, ANewEntryKeepsThePhraseUntilItIsSavedAndRightClickRebuildsTheBar)
{
    bracket(1, "Letters", 1);
    phrase("Drafted letter", 1, 1);
    TfrmTSEntry* w = open(true);
    // The entry has no stored row yet, so the phrase can only live in the editor for now.
    ASSERT_FALSE(w->current().stored);
    auto* notes = w->findChild<QPlainTextEdit*>("memNotes");
    notes->setFocus();
    QTest::mouseClick(phraseButton(w->phraseBar(), "Drafted letter"), Qt::LeftButton);
    // This phrase is stored without a blank at its end, and the one blank is added on insertion.
    EXPECT_EQ(notes->toPlainText(), "Drafted letter ");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES").toInt(), 0) << "no notes row without its entry";
    QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES").toInt(), 0);

    // Order 0 sorts before the 1 of Letters, so the new bracket must come first although it was
    // added later.
    bracket(2, "Calls", 0);
    phrase("Returned call", 2, 1);
    phrase("Left a message", 2, 2);
    // A right-click of the mouse on the bar, through the window as a user's click comes.
    PhraseBar* bar = w->phraseBar();
    QWidget* top = bar->window();
    // The click goes to the native window, and Qt finds the widget below it. The point, five
    // pixels from the left and lower edges of the bar, is therefore converted to window
    // coordinates.
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, bar->mapTo(top, QPoint(5, bar->height() - 5)));
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->itemText(0), "Calls");
    EXPECT_EQ(bar->widget(1)->objectName(), "scroll1");
    // Two new phrases and one old one make three buttons; a fourth would be left over from before
    // the rebuild.
    EXPECT_EQ(bar->findChildren<QPushButton*>("phrase").size(), 3) << "the old buttons are gone";
    // The rebuilt buttons show: those of the open panel now, the others when their panel opens.
    for (const char* text : {"Returned call", "Left a message"}) {
        QPushButton* button = phraseButton(bar, text);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_TRUE(button->isVisible()) << text;
    }
    screenshot(w, "tsentry-phrasebar-rebuilt");
    // Looked up again, because a pointer taken before the rebuild could refer to a deleted button.
    QPushButton* drafted = phraseButton(bar, "Drafted letter");
    ASSERT_NE(drafted, nullptr);
    EXPECT_FALSE(drafted->isVisible()) << "its panel is closed";
    QAbstractButton* lettersTab = nullptr;
    // Phrase buttons are found by this search too, so only the caption tells the panel's tab from
    // them.
    for (QAbstractButton* tab : bar->findChildren<QAbstractButton*>())
        if (tab->text() == "Letters")
            lettersTab = tab;
    ASSERT_NE(lettersTab, nullptr);
    QTest::mouseClick(lettersTab, Qt::LeftButton);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_TRUE(drafted->isVisible());
}
