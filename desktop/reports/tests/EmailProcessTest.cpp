/*
 * Drives the window that maps field texts of an email to target columns, by mouse and keyboard,
 * and checks the outcome in the EMAILPROCESS table. The first test covers the list of targets; the
 * others open the window directly or through its desktop action and enter rows with typeMapping.
 * Messages are collected by the fixture and accumulate within a test, so the expected counts grow
 * from step to step.
 */
#include "MailWindowsFixture.h"

#include "desktop/core/views/MasterTableWindow.h"
#include "desktop/reports/EmailProcess.h"
#include "desktop/reports/views/ufrmSetupEmailProcess.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace desktop;

namespace {

// Keeps the list's own order, which the sorting check below relies on.
QStringList texts(const PickList& list)
{
    QStringList out;
    for (const PickItem& item : list)
        out << item.text;
    return out;
}

class EmailProcessWindow : public MailWindows {
protected:
    // A mapping typed as a user would: New, the field text, the target from its list, Save.
    void typeMapping(TMasterTableWindow& list, const QString& text, int targetIndex)
    {
        // The window must be active before this runs, since the check of the focused widget
        // depends on it. Counting starts at the blank entry the combo box opens with, so
        // targetIndex 1 is *notes and 0 would leave the target empty.
        QTest::mouseClick(list.button("&New"), Qt::LeftButton);
        QTest::keyClicks(list.editor("EMAILTXT"), text);
        QTest::keyClick(list.editor("EMAILTXT"), Qt::Key_Return);
        auto* target = qobject_cast<QComboBox*>(list.editor("FLDNAME"));
        EXPECT_EQ(QApplication::focusWidget(), target) << "Enter moves on";
        for (int i = 0; i < targetIndex; ++i)
            QTest::keyClick(target, Qt::Key_Down);
        QTest::mouseClick(list.button("&Save"), Qt::LeftButton);
    }
};

} // namespace

TEST_F(EmailProcessWindow, TheTargetsAreThePseudoFieldsAndTheStagingColumns)
{
    const QStringList targets = texts(EmailProcessTargets());
    ASSERT_GE(targets.size(), 4);
    EXPECT_EQ(targets.mid(0, 2), QStringList({"*notes", "*emailtxt"}));
    EXPECT_TRUE(targets.contains("ACCOUNTNR"));
    EXPECT_TRUE(targets.contains("WORKDATE"));
    EXPECT_FALSE(targets.contains("ID"));
    EXPECT_FALSE(targets.contains("TSID"));
    // The two pseudo-fields stay in front and out of the sorting; the rest must already equal its
    // sorted copy.
    QStringList columns = targets.mid(2);
    QStringList sorted = columns;
    sorted.sort();
    EXPECT_EQ(columns, sorted);

    // Without the staging table the list shrinks to the pseudo-fields instead of failing.
    run("DROP TABLE EMAILTS");
    EXPECT_EQ(texts(EmailProcessTargets()), QStringList({"*notes", "*emailtxt"}));
}

TEST_F(EmailProcessWindow, MappingsAreTypedByKeyboardAndTheListTakesOnlyItsNames)
{
    TfrmSetupEmailProcess w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.windowTitle(), "Email Time Sheet Processing");
    EXPECT_EQ(w.findChild<QLabel*>("lblExplanation")->text(), kEmailProcessExplanation);
    TMasterTableWindow& list = *w.list();
    auto* target = qobject_cast<QComboBox*>(list.editor("FLDNAME"));
    EXPECT_FALSE(target->isEditable()) << "no other text can be typed";
    typeMapping(list, "Client", 4);  // "", *notes, *emailtxt, the first column, ...
    typeMapping(list, "Remarks", 1); // *notes
    // Index 4 is the second staging column: blank 0, *notes 1, *emailtxt 2, first column 3. Its
    // name is read from the combo box, so a new column does not break the test. The trailing 1
    // shows that Include is set on a new row without being touched.
    EXPECT_EQ(column("SELECT EMAILTXT || ':' || FLDNAME || ':' || INCLUDE FROM EMAILPROCESS ORDER BY EMAILTXT"),
              QStringList({"Client:" + target->itemText(4) + ":1", "Remarks:*notes:1"}));

    // Include cleared by keyboard
    list.grid()->focusRow(1);
    auto* include = qobject_cast<QCheckBox*>(list.editor("INCLUDE"));
    include->setFocus();
    QTest::keyClick(include, Qt::Key_Space);
    QTest::mouseClick(list.button("&Save"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT INCLUDE FROM EMAILPROCESS WHERE EMAILTXT = 'Remarks'"), "0");

    // delete asks
    messages.answer(maker::mrYes);
    QTest::mouseClick(list.button("&Delete..."), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringList({"Delete the selected entry. Are you sure"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILPROCESS"), "1");

    // rows another workstation added show after Refresh
    run("INSERT INTO EMAILPROCESS (EMAILTXT, FLDNAME, INCLUDE) VALUES ('Hours', 'HOURS', 1)");
    QTest::mouseClick(list.button("Refresh"), Qt::LeftButton);
    EXPECT_EQ(list.grid()->shownRowCount(), 2);
    w.resize(700, 460);
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(w.grab().save(QDir::currentPath() + "/screenshots/frmSetupEmailProcess.png"));

    QTest::keyClick(list.grid()->view(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible()) << "Esc closes the whole window";
}

TEST_F(EmailProcessWindow, ARefusedPostIsShownAndTheWindowStaysUntilItIsPutRight)
{
    TfrmSetupEmailProcess w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TMasterTableWindow& list = *w.list();
    const QString tooLong(90, 'f'); // the field text holds 80
    typeMapping(list, tooLong, 1);
    // One message from Save, a second from Refresh and a third from Close: each of them tries to
    // post the pending row first and stops when that is refused.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(Editing(list.table().data()));
    EXPECT_EQ(qobject_cast<QLineEdit*>(list.editor("EMAILTXT"))->text(), tooLong);
    QTest::mouseClick(list.button("Refresh"), Qt::LeftButton);
    EXPECT_EQ(shown().size(), 2) << "Refresh does not drop the row either";
    QTest::mouseClick(list.button("&Close"), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shown().size(), 3);

    auto* text = qobject_cast<QLineEdit*>(list.editor("EMAILTXT"));
    text->setFocus();
    // Selecting the text first makes the typing replace the 90 characters rather than add to them.
    // Close then posts the row by itself, with the *notes target chosen before the refusal.
    text->selectAll();
    QTest::keyClicks(text, "Client");
    QTest::mouseClick(list.button("&Close"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(column("SELECT EMAILTXT || ':' || FLDNAME FROM EMAILPROCESS"), QStringList({"Client:*notes"}));
}

TEST_F(EmailProcessWindow, TheActionShowsTheWindowModally)
{
    bool reached = false;
    // Registered before the trigger, because a modal window holds up the trigger call until it is
    // closed; the callback does its work inside that time and ends it with close().
    testing_support::WhenModal<TfrmSetupEmailProcess>(desk.get(), [&](TfrmSetupEmailProcess* w) {
        reached = true;
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        typeMapping(*w->list(), "Client", 1);
        w->close();
    });
    desk->Action("Setup_EmailProcess")->trigger();
    EXPECT_TRUE(reached);
    EXPECT_EQ(column("SELECT EMAILTXT FROM EMAILPROCESS"), QStringList({"Client"}));
}
