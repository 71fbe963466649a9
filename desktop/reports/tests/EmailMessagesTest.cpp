/*
 * Drives the window that keeps one email subject and body for each message type in the EMAILMSG
 * table. Most tests work through the real controls: a type list, a subject field and a memo whose
 * body is edited in a pop-up. Closing that pop-up already posts the row, and Save posts it again
 * if it is still being edited, so a row that can't be stored is refused twice. The tests compare
 * the table, the messages shown and the editing state, and one also builds an email from a stored
 * message. Two tests look at the pop-up itself: that it loses no keys and that it stays on the
 * screen.
 */
#include "MailWindowsFixture.h"

#include "desktop/core/MailQueue.h"
#include "desktop/core/views/MemoField.h"
#include "desktop/reports/EmailMessages.h"
#include "desktop/reports/views/ufrmEmailMsg.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/Typing.h"

#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QScreen>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace desktop;

namespace {

class EmailMessages : public MailWindows {
protected:
    // Closes the body's pop-up editor with its OK button.
    static void closeWithOK(MemoField* memo)
    {
        // The buttons belong to the pop-up and exist only while it is open, so they are looked up
        // afresh here. Pending events are then run so that the closing has finished before the
        // editor is checked.
        auto* buttons = memo->popup()->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(memo->popupEditor(), nullptr) << "OK closes the editor";
    }

    // A new message typed as a user would: New, the type from its list, the subject, the body in
    // its pop-up, Save.
    void typeMessage(TfrmEmailMsg& w, int typeIndex, const QString& subject, const QString& body)
    {
        // typeIndex is the number of presses of Down in the type list of a new row: 1 gives
        // RECTYPE 1 and 2 gives RECTYPE 2. The subject is typed before the body because closing
        // the body's pop-up tries to store the row with whatever it holds by then.
        QTest::mouseClick(w.button("&New"), Qt::LeftButton);
        auto* type = qobject_cast<QComboBox*>(w.editor("RECTYPE"));
        type->setFocus();
        for (int i = 0; i < typeIndex; ++i)
            QTest::keyClick(type, Qt::Key_Down);
        QTest::keyClicks(w.editor("MSGSUBJECT"), subject);
        auto* memo = qobject_cast<MemoField*>(w.editor("MSGTEXT"));
        memo->setFocus();
        // The memo hands its focus to an inner widget, so the key has to be sent to that one.
        QTest::keyClick(memo->focusProxy(), Qt::Key_F2);
        QPlainTextEdit* editor = memo->popupEditor();
        // A failure here leaves this helper only, with the new row unsaved, and the calling test
        // goes on to its own checks.
        ASSERT_NE(editor, nullptr) << "F2 opens the body's editor";
        // Line breaks are typed as Return between the lines, as a user would enter them, with none
        // after the last line.
        const QStringList lines = body.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
        closeWithOK(memo);
        QTest::mouseClick(w.button("&Save"), Qt::LeftButton);
    }
};

} // namespace

TEST_F(EmailMessages, TypedByKeyboardTheMessagesAreStoredAndTheSenderUsesThem)
{
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Email Messages");
    EXPECT_EQ(w->findChild<QLabel*>("lblExplanation")->text(), kEmailMsgExplanation);
    typeMessage(*w, 1, "Invoice %BILLNO%", "Dear %BILLCONTACT%\nPlease find bill %BILLNO% attached.");
    typeMessage(*w, 2, "Credit %BILLNO%", "Credited");
    EXPECT_EQ(column("SELECT RECTYPE || ':' || MSGSUBJECT FROM EMAILMSG ORDER BY RECTYPE"),
              QStringList({"1:Invoice %BILLNO%", "2:Credit %BILLNO%"}));
    EXPECT_EQ(scalar("SELECT MSGTEXT FROM EMAILMSG WHERE RECTYPE = 1"), "Dear %BILLCONTACT%\nPlease find bill %BILLNO% attached.");
    EXPECT_EQ(w->grid()->shownRowCount(), 2);
    QStringList types;
    // The grid gives values for its focused row, so each row is focused in turn. Both types are
    // shown by their names, not by the stored numbers.
    for (int r = 0; r < 2; ++r) {
        w->grid()->focusRow(r);
        types << w->grid()->focusedValue("MSGTYPE").toString();
    }
    EXPECT_EQ(types, QStringList({"Fee Invoice Message", "Fee Credit Message"}));
    EXPECT_TRUE(shown().isEmpty()) << shown().join("; ").toStdString();

    QString subject, body;
    // The bill number in the subject comes from the file name: /pdf/CF000009.pdf turns %BILLNO%
    // into CF000009.
    BuildEmailMessage(2, subject, body, "a@b.example", "/pdf/CF000009.pdf");
    EXPECT_EQ(subject, "Credit CF000009");
    screenshot(desk->mdiArea()->subWindowList().first(), "frmEmailMsg");
}

TEST_F(EmailMessages, ASecondMessageOfATypeIsRefusedWithItsErrorAndTheRowIsKeptAlsoOnClose)
{
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    typeMessage(*w, 1, "First", "Body one");
    // The same type as the first message, which the table does not accept twice. The message names
    // the field and the subject of the row that already holds the type.
    typeMessage(*w, 1, "Second", "Body two");
    // refused where the body's pop-up closed and again on Save
    const auto refusals = messages.asked().size();
    ASSERT_EQ(refusals, 2);
    EXPECT_EQ(messages.asked()[0].instruction, "Message type \"1\" is already used by the record with Subject for email \"First\".");
    EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
    EXPECT_TRUE(Editing(w->table().data())) << "the refused row stays to be put right";
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->editor("MSGSUBJECT"))->text(), "Second");
    EXPECT_EQ(column("SELECT MSGSUBJECT FROM EMAILMSG"), QStringList({"First"}));

    // closing does not throw the typed row away: the error is shown again and the window stays
    EXPECT_FALSE(w->parentWidget()->close());
    // The frame refused to close, and the row was tried once more on the way.
    EXPECT_EQ(messages.asked().size(), refusals + 1);
    EXPECT_TRUE(shownInDesktop(w));

    // the type put right, the row goes in
    auto* type = qobject_cast<QComboBox*>(w->editor("RECTYPE"));
    // The list still stands on type 1, so one Down moves it to the free type 2.
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    EXPECT_EQ(column("SELECT RECTYPE || ':' || MSGSUBJECT FROM EMAILMSG ORDER BY RECTYPE"), QStringList({"1:First", "2:Second"}));

    // Esc closes the window with its frame
    QTest::keyClick(w->grid()->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desk->mdiArea()->subWindowList().isEmpty());
}

TEST_F(EmailMessages, ARowWithoutTypeIsRefusedByNameAndCancelDropsIt)
{
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->button("&New"), Qt::LeftButton);
    QTest::keyClicks(w->editor("MSGSUBJECT"), "No type");
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    // One message, not two: no body was typed, so no pop-up closed and Save alone tried to store
    // the row.
    ASSERT_EQ(shown(), QStringList({"Please choose the Message type of the email message."}));
    EXPECT_TRUE(Editing(w->table().data()));
    // Cancel drops the new row and ends the editing, which lets the frame close without another
    // refusal.
    QTest::mouseClick(w->button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(Editing(w->table().data()));
    EXPECT_TRUE(w->parentWidget()->close());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILMSG"), "0");
}

TEST_F(EmailMessages, DeleteAsksAndTheInformationButtonListsTheCodes)
{
    run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (1, 'S', 'T')");
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    // The order matters: No has to leave the row there for the second round, where Yes deletes it.
    const struct {
        int answer;
        const char* rowsLeft;
    } cases[] = {{maker::mrNo, "1"}, {maker::mrYes, "0"}};
    for (const auto& c : cases) {
        messages.answer(c.answer);
        QTest::mouseClick(w->button("&Delete"), Qt::LeftButton);
        EXPECT_EQ(messages.asked().last().instruction, kEmailMsgDeleteInstruction);
        EXPECT_EQ(messages.asked().last().content, kEmailMsgDeleteQuestion);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILMSG"), c.rowsLeft);
    }
    QTest::mouseClick(w->findChild<QPushButton*>("btnInfo"), Qt::LeftButton);
    const QString codes = messages.asked().last().content;
    for (const char* code : {"%BILLNO%", "%BILLTOTAl%", "%BILLACCOUNT%", "%BILLNAME%", "%BILLCONTACT%", "%EMAILTO%"})
        EXPECT_TRUE(codes.contains(code)) << code;
}

TEST_F(EmailMessages, DeleteInTheMemoClearsTheBody)
{
    run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (1, 'S', 'line one\nline two')");
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    auto* memo = qobject_cast<MemoField*>(w->editor("MSGTEXT"));
    // The field has a single line, so a body of several lines shows its first line followed by
    // dots.
    EXPECT_EQ(qobject_cast<QLineEdit*>(memo->focusProxy())->text(), "line one ...");
    memo->setFocus();
    QTest::keyClick(memo->focusProxy(), Qt::Key_Delete);
    // COALESCE makes a NULL visible as text, which tells a cleared body from one stored as an
    // empty string. Neither Save nor the pop-up was used.
    EXPECT_EQ(scalar("SELECT COALESCE(MSGTEXT, '<null>') FROM EMAILMSG"), "<null>") << "stored at once";
}

// The first key typed into the field has to open the editor and also arrive in it, and the keys
// that follow must not fall between the two widgets while the editor opens. The two speeds put the
// opening at different points in the typing. Existing text is continued at its end, unless Ctrl+A
// came first, in which case the typing replaces it.
TEST_F(EmailMessages, TypingInTheBodyOpensItsEditorAndNoKeyIsLost)
{
    using testing_support::Characters;
    using testing_support::Keystroke;
    const Keystroke selectAll{Qt::Key_A, Qt::ControlModifier};
    const struct {
        const char* name;
        const char* body; // nullptr: none yet
        QList<Keystroke> keys;
        int msPerKey;
        const char* stored;
    } cases[] = {
        {"first keys of an empty body", nullptr, Characters("Dear"), 40, "Dear"},
        {"a slow typist", nullptr, Characters("Hello team"), 150, "Hello team"},
        {"typing goes on at the end", "Dear client", Characters(", hello"), 40, "Dear client, hello"},
        {"Ctrl+A then typing replaces the body", "Old text\nsecond line", QList<Keystroke>{selectAll} + Characters("New"), 40, "New"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each type may occur once, so the row of the previous case has to go before the next one
        // is inserted.
        run("DELETE FROM EMAILMSG");
        // An empty QVariant stores NULL, so the first two cases start from a body that was never
        // written.
        insert("EMAILMSG", {{"RECTYPE", 1}, {"MSGSUBJECT", "S"}, {"MSGTEXT", c.body ? QVariant(c.body) : QVariant()}});
        TfrmEmailMsg w;
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        auto* memo = qobject_cast<MemoField*>(w.editor("MSGTEXT"));
        QTest::mouseClick(memo->focusProxy(), Qt::LeftButton); // the user clicks into the body's field
        ASSERT_EQ(QApplication::focusWidget(), memo->focusProxy());
        // Stays as it is if no editor has opened, so a failure shows that instead of an empty
        // text.
        QString shownInEditor = "<no editor>";
        // The keys are given to the window, not to a chosen widget, so they have to find the focus
        // themselves as real typing does. The callback reads the editor's text before closing it,
        // because closing the editor is what stores the body.
        const bool typed = testing_support::TypeAtPace(w.windowHandle(), c.keys, c.msPerKey, [&] {
            if (QPlainTextEdit* editor = memo->popupEditor()) {
                shownInEditor = editor->toPlainText();
                screenshot(editor->window(), "emailmsg-body-typed");
                editor->window()->close();
            }
        });
        EXPECT_TRUE(typed);
        EXPECT_EQ(shownInEditor, QString(c.stored)) << "every key typed reaches the editor";
        EXPECT_EQ(scalar("SELECT MSGTEXT FROM EMAILMSG"), QString(c.stored)) << "stored as the editor closed";
        // The window closes without objecting, so nothing was left unsaved.
        EXPECT_TRUE(w.close());
    }
}

TEST_F(EmailMessages, TheBodysEditorDropsBelowItsFieldAndStaysOnTheScreen)
{
    insert("EMAILMSG", {{"RECTYPE", 1}, {"MSGSUBJECT", "S"}, {"MSGTEXT", "Dear client"}});
    TfrmEmailMsg w;
    const QRect screen = w.screen()->availableGeometry();
    // The window fills a screen of at most 1366 x 768, so the pop-up has little room below its
    // field and would run off the edge if it were not kept inside.
    w.setGeometry(QRect(screen.topLeft(), QSize(qMin(1366, screen.width()), qMin(768, screen.height())))); // a small screen, filled
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* memo = qobject_cast<MemoField*>(w.editor("MSGTEXT"));
    memo->setFocus();
    QTest::keyClick(memo->focusProxy(), Qt::Key_F2);
    ASSERT_NE(memo->popup(), nullptr);
    // frameGeometry includes any window frame, so the borders have to fit on the screen as well.
    // The width is 800, or the screen's width if that is less.
    EXPECT_TRUE(screen.contains(memo->popup()->frameGeometry())) << "the editor lies on the screen";
    EXPECT_EQ(memo->popup()->width(), qMin(800, screen.width()));
    EXPECT_EQ(QApplication::focusWidget(), memo->popupEditor());
    screenshot(&w, "emailmsg-body-popup-window");
    screenshot(memo->popup(), "emailmsg-body-popup");
    QTest::keyClick(memo->popupEditor(), Qt::Key_Escape); // Esc closes it, keeping the text
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->popupEditor(), nullptr);
    EXPECT_EQ(memo->text(), "Dear client");
    EXPECT_TRUE(w.close());
}

TEST_F(EmailMessages, ASubjectLongerThanItsColumnIsRefusedNamingTheField)
{
    auto* w = openChild<TfrmEmailMsg>("Setup_EmailMsg");
    ASSERT_NE(w, nullptr);
    // 313 characters against a limit of 100. The message gives both numbers, so the user knows how
    // much to cut.
    typeMessage(*w, 1, QString(313, 's'), "Body");
    ASSERT_EQ(messages.asked().size(), 2) << "where the body's pop-up closed, and again on Save";
    for (const auto& m : messages.asked()) {
        EXPECT_EQ(m.instruction, "The text for \"Subject for email\" is too long: at most 100 characters fit, and it has 313.");
        EXPECT_EQ(m.icon, maker::tiWarning);
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM EMAILMSG"), QStringList{"0"});
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->editor("MSGSUBJECT"))->text(), QString(313, 's')) << "what was typed stays";
    auto* subject = qobject_cast<QLineEdit*>(w->editor("MSGSUBJECT"));
    subject->setFocus();
    subject->selectAll();
    // Exactly 100 characters is the longest subject that fits, and saving it must add no message
    // to the two already counted.
    QTest::keyClicks(subject, QString(100, 's'));
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    EXPECT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(column("SELECT CHAR_LENGTH(MSGSUBJECT) FROM EMAILMSG"), QStringList{"100"});

    // the stored row's subject made one too long and saved with the mouse: one message
    QTest::mouseClick(subject, Qt::LeftButton);
    // End puts the cursor behind the 100 characters, so the next key makes 101, one over the
    // limit. No body pop-up is involved this time, which leaves Save as the one attempt to store
    // the row.
    QTest::keyClick(subject, Qt::Key_End);
    QTest::keyClicks(subject, "s");
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 3) << "one message for one click";
    EXPECT_EQ(messages.asked().last().instruction, "The text for \"Subject for email\" is too long: at most 100 characters fit, and it has 101.");
    // The refused change leaves the stored subject at its 100 characters.
    EXPECT_EQ(column("SELECT CHAR_LENGTH(MSGSUBJECT) FROM EMAILMSG"), QStringList{"100"});
}
