// The typed editor in a shown window, driven by keyboard: leaving it with a text that is no value
// brings a message naming the field and the focus back; a value is passed on as it is typed.
#include "desktop/core/views/TypedEdit.h"
#include "maker/zynTaskDialog.h"

#include "WidgetTestApp.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDir>
#include <QFormLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The editors start without a parent. Adding them to the layout in the constructor makes them
// children of the window, which then deletes them.
struct Form {
    QWidget window;
    TypedEdit* days = new TypedEdit(ValueKind::Integer, QStringLiteral("Days:"));
    TypedEdit* next = new TypedEdit(ValueKind::Date, QStringLiteral("Contract End"));
    QList<QVariant> passedOn;

    Form()
    {
        auto* form = new QFormLayout(&window);
        form->addRow(days->caption(), days);
        form->addRow(next->caption(), next);
        // This list records the days editor alone; a test interested in the date connects its own
        // list.
        QObject::connect(days, &TypedEdit::valueEdited, &window, [this](const QVariant& v) { passedOn << v; });
        window.show();
        window.activateWindow();
        // Keyboard focus belongs to the active window, so the focus checks in the tests mean
        // nothing until this has succeeded.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Lets queued events run, so that whatever leaving an editor has put off is done before the
// checks.
void settle()
{
    QCoreApplication::processEvents();
}

} // namespace

TEST(TypedEdit, LeavingWithNoValueShowsTheFieldAndKeepsTheFocus)
{
    auto app = desktop_tests::EnsureWidgetApp();
    maker::ScriptedTaskMessages messages;
    Form f;
    f.days->setFocus(Qt::TabFocusReason);
    // The second character is the letter O, not a zero. The text reads as 3 after the first key
    // and as no number after the second, so 3 is passed on and nothing follows it.
    QTest::keyClicks(f.days, "3O");
    QTest::keyClick(f.days, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "'3O' is not a valid integer value for \"Days\"");
    EXPECT_EQ(QApplication::focusWidget(), f.days) << "the focus comes back";
    EXPECT_EQ(f.days->text(), "3O") << "the typed text stays";
    EXPECT_EQ(f.passedOn, QList<QVariant>({3})) << "only the text that read as a value was passed on";
    // Asking again while the text is still wrong gives a second message, which the next count
    // includes.
    EXPECT_FALSE(AcceptTyped(&f.window));
    EXPECT_EQ(messages.asked().size(), 2);

    f.days->selectAll();
    QTest::keyClicks(f.days, "45");
    QTest::keyClick(f.days, Qt::Key_Tab);
    settle();
    EXPECT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), f.next);
    // Just the last value is compared, because the text passes through 4 on its way to 45.
    EXPECT_EQ(f.passedOn.last(), 45);
    EXPECT_TRUE(AcceptTyped(&f.window));
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    f.window.grab().save(QDir::currentPath() + "/screenshots/typededit.png");
}

TEST(TypedEdit, AnEmptyDateOpensItsCalendarAtTodayAndTakesTheChosenDay)
{
    auto app = desktop_tests::EnsureWidgetApp();
    maker::ScriptedTaskMessages messages;
    Form f;
    QList<QVariant> chosen;
    QObject::connect(f.next, &TypedEdit::valueEdited, &f.window, [&](const QVariant& v) { chosen << v; });
    EXPECT_EQ(f.next->text(), "");
    f.next->openCalendar();
    // The calendar is looked up inside the open popup. Without a popup the result is null, and the
    // assertion below stops the test instead of a crash.
    auto* calendar = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->findChild<QCalendarWidget*>() : nullptr;
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    calendar->setSelectedDate(QDate(2026, 3, 21));
    // setSelectedDate merely moves the selection. Return is what picks the day, and it goes to the
    // calendar's inner view, which handles the keys.
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_EQ(f.next->text(), "21/03/2026");
    EXPECT_EQ(chosen, QList<QVariant>({QDate(2026, 3, 21)}));

    f.next->openCalendar(); // at the editor's own date now
    calendar = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->findChild<QCalendarWidget*>() : nullptr;
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 21));
    // Closed without picking a day, so the list of chosen values still holds one entry.
    QApplication::activePopupWidget()->close();

    f.next->setFocus();
    f.next->selectAll();
    QTest::keyClick(f.next, Qt::Key_Delete);
    EXPECT_EQ(chosen.last(), QVariant()) << "cleared: a null date";
    QTest::keyClicks(f.next, "31 Feb 2026");
    QTest::keyClick(f.next, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "'31 Feb 2026' is not a valid date for \"Contract End\"");
    // The two entries are the day picked in the calendar and the null from clearing the text. None
    // of the partial texts on the way to 31 Feb 2026 added a third.
    EXPECT_EQ(chosen.size(), 2) << "the impossible day was never passed on";
}

namespace {

// Shows each message as a modal message box does: what arrives while it is up is processed.
class ModalMessages : public maker::TaskMessagePresenter {
public:
    // Installs itself and remembers the presenter it replaces, which the destructor puts back.
    // Copying is ruled out because a copy would restore the old presenter too, and too early.
    ModalMessages() : m_previous(maker::CurrentTaskMessagePresenter()) { maker::SetTaskMessagePresenter(this); }
    ~ModalMessages() override { maker::SetTaskMessagePresenter(m_previous); }
    ModalMessages(const ModalMessages&) = delete;
    ModalMessages& operator=(const ModalMessages&) = delete;
    int present(const maker::TaskMessage& message) override
    {
        // Recorded before the events run, so a message raised while this one is up is added after
        // it and shows up as an extra entry.
        asked << message.instruction;
        QCoreApplication::processEvents();
        return maker::mrOK;
    }
    QStringList asked;

private:
    maker::TaskMessagePresenter* m_previous;
};

} // namespace

TEST(TypedEdit, AButtonClickedWithNoValueInTheEditorGivesOneMessage)
{
    auto app = desktop_tests::EnsureWidgetApp();
    ModalMessages messages;
    Form f;
    auto* load = new QPushButton(QStringLiteral("Load Data"), &f.window);
    // A child added to a window that is already shown stays hidden until it is shown itself, and
    // the button is outside the layout.
    load->show();
    int loads = 0;
    QObject::connect(load, &QPushButton::clicked, &f.window, [&] {
        if (AcceptTyped(&f.window))
            ++loads;
    });
    for (const QString& typed : {QStringLiteral("31/02/2026"), QStringLiteral("abc")}) {
        SCOPED_TRACE(typed.toStdString());
        messages.asked.clear();
        f.next->setFocus(Qt::TabFocusReason);
        f.next->selectAll();
        QTest::keyClicks(f.next, typed);
        // The click takes the focus from the editor and may also run the handler, which calls
        // AcceptTyped. Both can refuse the text, yet one message is expected and the load must not
        // run.
        QTest::mouseClick(load, Qt::LeftButton);
        settle();
        EXPECT_EQ(messages.asked, QStringList{QStringLiteral("'%1' is not a valid date for \"Contract End\"").arg(typed)})
            << "one refusal, one message";
        EXPECT_EQ(QApplication::focusWidget(), f.next);
        EXPECT_EQ(loads, 0);
    }
}
