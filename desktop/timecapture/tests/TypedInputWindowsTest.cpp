// Numbers, dates and times typed into the list windows, and their closing, driven as a user would:
// what does not read as a value is refused with a message naming the field, the focus stays on it
// and nothing is written; a closed window leaves no frame behind.
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"
#include "desktop/timecapture/views/SetupWindows.h"
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/timecapture/views/ufrmCalendar.h"
#include "desktop/timecapture/views/ufrmRateCodes.h"
#include "desktop/timecapture/views/ufrmTermCode.h"
#include "desktop/timecapture/views/ufrmWorkWeek.h"
#include "desktop/timecapture/views/ufrmCustomerList.h"
#include "desktop/core/CoreSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both have
// static storage here and outlast the application object held by the fixture.
int argc = 1;
char arg0[] = "desktop_timecapture_tests";
char* argv[] = {arg0, nullptr};

} // namespace

// One desktop per test with its setup windows put in place, driven through its actions as a menu
// would drive it. The data home is a temporary folder of the fixture, so window places kept by one
// test are not found by the next.
class TypedInputWindows : public CompanyData {
protected:
    void SetUp() override
    {
        // Set before the application and the desktop exist, so that a settings path asked for from
        // here on already lies in the temporary folder.
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
        QDir().mkpath(settings.filePath("ZYN Tolvan/ZYN719"));
        // Qt allows one application object per process, so one that is already there is used and
        // left to its owner.
        if (!qApp)
            app = std::make_unique<QApplication>(argc, argv);
        CompanyData::SetUp();
        RegisterTimecaptureWindows();
        desk = std::make_unique<TfrmDesktop>();
        desk->resize(1100, 720);
        const auto windows = SetupWindows();
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            desk->SetWindow(it.key(), it.value());
        // open() works through QAction::trigger(), which does nothing on a disabled action.
        desk->EnableActions(true);
    }
    // The desktop is a widget and has to go while the application object still exists.
    void TearDown() override { desk.reset(); }

    QList<QMdiSubWindow*> frames() const { return desk->mdiArea()->subWindowList(); }

    // Triggers the action, then looks through the frames for the child whose object name matches
    // the one registered for the action, ignoring case. Gives nullptr when no frame matches or the
    // child is no TMasterTableWindow, so callers assert on the result. The action must be
    // registered, as what FindAction() gives is used unchecked.
    TMasterTableWindow* open(const QString& action)
    {
        desk->Action(action)->trigger();
        const QString childName = FindAction(action)->childName;
        for (QMdiSubWindow* sub : frames())
            if (sub->widget() && sub->widget()->objectName().compare(childName, Qt::CaseInsensitive) == 0)
                return loaded(qobject_cast<TMasterTableWindow*>(sub->widget()));
        return nullptr;
    }

    // The holidays take rows once a year is loaded.
    static TMasterTableWindow* loaded(TMasterTableWindow* w)
    {
        // A calendar with nothing in its year box is handed back as it is, and so is any other
        // window. Otherwise 2026 is picked, the year of the holiday row that the tests insert, and
        // the button is found by its caption.
        if (auto* calendar = qobject_cast<TfrmCalendar*>(w); calendar && calendar->cbxYear->count() > 0) {
            calendar->cbxYear->setCurrentText("2026");
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "Load holidays")
                    QTest::mouseClick(b, Qt::LeftButton);
        }
        return w;
    }

    // Selecting the whole text first makes the keys replace it instead of adding to it. The text
    // goes in as key events and not through setText(), so the editor's own key handling takes
    // part. The editor must be a QLineEdit; the cast is not checked.
    static void typeInto(QWidget* editor, const QString& text)
    {
        editor->setFocus();
        auto* line = qobject_cast<QLineEdit*>(editor);
        line->selectAll();
        QTest::keyClicks(editor, text);
    }

    // Lets the frames that were closed go.
    static void settle()
    {
        // processEvents() does not deliver deferred deletes, so they are sent by name first;
        // without this a closed frame would still be listed by frames().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Members go in reverse order, so the folder outlives the application and the desktop that use
    // it.
    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TfrmDesktop> desk;
};

// Appends a row, types into one field and saves, case by case. The cases share the database and
// run in this order: the WORKWEEK count of 1 at the end holds only if the refused 25:99 before it
// stored nothing.
TEST_F(TypedInputWindows, ListWindowsRefuseWhatIsNoValueAndStoreWhatIs)
{
    // This row is also the baseline for the dates: MAX(CALDATE) can only become 2026-12-31 once
    // the typed 31/12/2026 has been stored.
    run("INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2026-01-01', 'New Years Day', 2026)");
    const struct {
        QString action, field, typed, expected; // expected: the message, or the stored value
        // Run before and after the save when a value is refused, where the result must not change;
        // for an accepted value its result is compared with expected.
        QString query;
    } cases[] = {
        {"Setup_TermCodes", "TERMPERCENT", "abc", "'abc' is not a valid number for \"Percentage\"", "SELECT COUNT(*) FROM TERMCODES"},
        {"Setup_TermCodes", "TERMPERCENT", "1e5", "'1e5' is not a valid number for \"Percentage\"", "SELECT COUNT(*) FROM TERMCODES"},
        {"Setup_TermCodes", "TERMDAYS", "3O", "'3O' is not a valid integer value for \"Days\"", "SELECT COUNT(*) FROM TERMCODES"},
        {"Setup_TermCodes", "TERMPERCENT", "12,5", "12.5", "SELECT TERMPERCENT FROM TERMCODES"},
        {"Setup_Taxcodes", "TAXRATE", "7.1.25", "'7.1.25' is not a valid number for \"Tax Rate\"", "SELECT COUNT(*) FROM ACCTAXCODES"},
        {"Setup_Taxcodes", "TAXRATE", "15%", "'15%' is not a valid number for \"Tax Rate\"", "SELECT COUNT(*) FROM ACCTAXCODES"},
        {"Setup_Holiday", "CALDATE", "31/02/2026", "'31/02/2026' is not a valid date for \"Holiday Date\"",
         "SELECT COUNT(*) FROM CALENDAR"},
        {"Setup_Holiday", "CALDATE", "31/12/2026", "2026-12-31", "SELECT MAX(CALDATE) FROM CALENDAR"},
        {"Setup_WorkWeek", "DAY01END", "25:99", "'25:99' is not a valid time for \"Monday End\"", "SELECT COUNT(*) FROM WORKWEEK"},
        {"Setup_WorkWeek", "DAY01END", "17:30", "1", "SELECT COUNT(*) FROM WORKWEEK"}, // Monday is no workday: no times kept
    };
    for (const auto& c : cases) {
        const std::string what = (c.action + " " + c.field + " '" + c.typed + "'").toStdString();
        const QString before = scalar(c.query);
        TMasterTableWindow* w = open(c.action);
        ASSERT_NE(w, nullptr) << what;
        // Windows are not closed between the cases, so an edit that may still be pending is
        // dropped before a new row is appended.
        w->table().data().Cancel();
        QTest::mouseClick(w->button("&Append"), Qt::LeftButton);
        auto* editor = qobject_cast<TypedEdit*>(w->editor(c.field));
        ASSERT_NE(editor, nullptr) << what;
        typeInto(editor, c.typed);
        // The list of messages grows over the whole test, so only the difference across this one
        // save counts.
        const int asked = messages.asked().size();
        QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
        settle();
        // The refusals begin with the typed text in quotes, as in 'abc' is not a valid number,
        // while stored values such as 12.5 or 2026-12-31 do not. A new case has to keep to this to
        // be judged by the right branch.
        if (c.expected.startsWith('\'')) {
            ASSERT_EQ(messages.asked().size(), asked + 1) << what;
            EXPECT_EQ(messages.asked().last().instruction, c.expected) << what;
            EXPECT_EQ(scalar(c.query), before) << what << ": nothing written";
            EXPECT_EQ(editor->text(), c.typed) << what << ": the typed text stays";
            // focusWidget() of the top window tells which child holds the focus inside it even
            // when that window is not active; hasFocus() would also need an active window.
            EXPECT_EQ(w->window()->focusWidget(), editor) << what << ": the focus stays";
        } else {
            EXPECT_EQ(messages.asked().size(), asked) << what;
            EXPECT_EQ(scalar(c.query), c.expected) << what;
        }
        // After a refusal the new row is still being edited with the bad text in its editor; it is
        // dropped here so that it cannot reach the next case.
        w->table().data().Cancel();
        w->showRows();
    }
}

// 7.125 needs all three decimals: cut or rounded to two it would come back as 7.12 or 7.13. The
// key field is filled as well, so that the query can find the new row.
TEST_F(TypedInputWindows, RatesAreTypedStoredAndShownWithThreeDecimals)
{
    const struct {
        QString action, key, keyTyped, field, query;
    } cases[] = {
        {"Setup_TermCodes", "TERMDAYS", "30", "TERMPERCENT", "SELECT TERMPERCENT FROM TERMCODES WHERE TERMDAYS = 30"},
        {"Setup_Taxcodes", "TAXCODE", "7", "TAXRATE", "SELECT TAXRATE FROM ACCTAXCODES WHERE TAXCODE = 7"},
    };
    for (const auto& c : cases) {
        const std::string what = c.action.toStdString();
        TMasterTableWindow* w = open(c.action);
        ASSERT_NE(w, nullptr) << what;
        w->table().data().Cancel();
        QTest::mouseClick(w->button("&Append"), Qt::LeftButton);
        typeInto(w->editor(c.key), c.keyTyped);
        auto* rate = qobject_cast<TypedEdit*>(w->editor(c.field));
        ASSERT_NE(rate, nullptr) << what;
        typeInto(rate, "7.125");
        const int asked = messages.asked().size();
        QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
        settle();
        EXPECT_EQ(messages.asked().size(), asked) << what;
        EXPECT_EQ(scalar(c.query), "7.125") << what << ": stored unrounded";
        // Without reading the rows again the editor could still hold the typed text, and the check
        // would say nothing about how a stored rate is shown.
        w->reloadRows();
        EXPECT_EQ(rate->text(), "7.125") << what << ": shown as stored";
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        // window() is the top window, so the picture shows the desktop with the list window in it.
        w->window()->grab().save(QDir::currentPath() + "/screenshots/" + w->objectName() + "_percent.png");
        // The parent of the list window is its MDI frame. Closing it frees both, so w and rate
        // must not be used after this.
        w->parentWidget()->close();
        settle();
    }
}

// Stays on one unsaved row throughout: the date is checked in the editor and in the row's field,
// never in the database.
TEST_F(TypedInputWindows, AnEmptyDateIsTypedClearedOrChosenFromACalendarAtToday)
{
    run("INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2026-01-01', 'New Years Day', 2026)");
    TMasterTableWindow* w = open("Setup_Holiday");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->button("&Append"), Qt::LeftButton);
    auto* date = qobject_cast<TypedEdit*>(w->editor("CALDATE"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "") << "a new row has no date";
    date->openCalendar();
    // With no popup open this gives nullptr, so the assertion fails instead of the test crashing.
    auto* calendar = qApp->activePopupWidget() ? qApp->activePopupWidget()->findChild<QCalendarWidget*>() : nullptr;
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate()) << "the calendar opens at today";
    calendar->setSelectedDate(QDate(2026, 3, 21));
    // Setting the selected date only moves the selection; Return confirms it. The key goes to the
    // view inside the calendar, which is the widget that takes keys.
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_EQ(date->text(), "21/03/2026");
    // The chosen date is in the row's field at once, before any save.
    EXPECT_EQ(w->table().data().FieldByName("CALDATE").AsDate(), QDate(2026, 3, 21));
    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    // An emptied editor means NULL in the field and is not refused as an invalid date; the check
    // for messages below confirms that.
    EXPECT_TRUE(w->table().data().FieldByName("CALDATE").IsNull()) << "cleared";
    settle();
    EXPECT_TRUE(shown().isEmpty());
}

// Closes a window once by key and once by button, then opens it a third time. A frame that was
// merely hidden would fail the count of one on the next opening or the empty list after closing.
TEST_F(TypedInputWindows, ClosingFreesTheFrameAndReopeningShowsTheWindowWhole)
{
    const QStringList actions{"Setup_RateCodes", "Setup_employee", "Setup_ActivityCode", "Setup_Expensecodes", "Setup_AdminCodes",
                              "Edit_ActivityRate", "Setup_Holiday", "Setup_WorkWeek", "Setup_TermCodes", "Setup_Taxcodes"};
    for (const QString& action : actions) {
        for (const char* how : {"Escape", "Close"}) {
            const std::string what = action.toStdString() + " by " + how;
            TMasterTableWindow* w = open(action);
            ASSERT_NE(w, nullptr) << what;
            ASSERT_EQ(frames().size(), 1) << what;
            if (QString(how) == "Escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QTest::mouseClick(w->button("&Close"), Qt::LeftButton);
            settle();
            EXPECT_TRUE(frames().isEmpty()) << what << ": no frame left behind";
        }
        TMasterTableWindow* again = open(action);
        ASSERT_NE(again, nullptr) << action.toStdString();
        // SetUp() does not show the desktop, so isVisible() would not do here. isVisibleTo() asks
        // whether the window would appear if its frame were shown.
        EXPECT_TRUE(again->isVisibleTo(again->parentWidget()));
        EXPECT_NE(again->grid(), nullptr);
        again->parentWidget()->close();
        settle();
    }
}

// Uses an MDI area of its own instead of the desktop, so the frames are made and placed by the
// test alone.
TEST_F(TypedInputWindows, AListWindowOpensWhereAndAsLargeAsItWasClosed)
{
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    const struct {
        QString section;
        std::function<QWidget*()> make;
    } windows[] = {
        {"frmTermCode", [] { return new TfrmTermCode; }},
        {"frmCustomerList", [] { return new TfrmCustomerList; }},
    };
    for (const auto& w : windows) {
        const std::string what = w.section.toStdString();
        // The object name is the section name under which the place is looked up in the settings
        // file below. The frame takes ownership of the form.
        auto open = [&area, &w] {
            QWidget* form = w.make();
            form->setObjectName(w.section);
            QMdiSubWindow* frame = area.addSubWindow(form);
            // Without this attribute a closed frame stays in the area as a hidden window, and the
            // list would not become empty.
            frame->setAttribute(Qt::WA_DeleteOnClose);
            form->show();
            QCoreApplication::processEvents();
            return frame;
        };
        QMdiSubWindow* frame = open();
        frame->setGeometry(40, 50, 700, 420);
        QTest::keyClick(frame->widget(), Qt::Key_Escape);
        settle();
        ASSERT_TRUE(area.subWindowList().isEmpty()) << what;
        // Read only after the window has closed, since closing writes the place. The default of -1
        // tells a missing key from a kept value; 40 and 420 are the left edge and the height set
        // above.
        const platform::ini::IniFile ini(GetDesktopSettingsFile());
        EXPECT_TRUE(GetDesktopSettingsFile().endsWith("RURuduviv/TSSettings.ini"));
        EXPECT_EQ(ini.ReadInteger(w.section, "Left", -1), 40) << what;
        EXPECT_EQ(ini.ReadInteger(w.section, "Height", -1), 420) << what;

        frame = open();
        EXPECT_EQ(frame->geometry(), QRect(40, 50, 700, 420)) << what;
        frame->close();
        settle();
    }
}

// A kept place is that of a window in normal state: a window opened while another is maximised is
// maximised as well and fills the work area (no strip above it, not a small frame drawn maximised);
// a kept place reaching out of the work area comes back within it, title bar showing.
TEST_F(TypedInputWindows, AKeptPlaceIsRestoredOnlyInTheNormalStateAndWithinTheWorkArea)
{
    QMdiArea area;
    area.resize(1000, 640);
    area.show();
    // The viewport has its final size only once the area is on screen, and room is measured from
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Frames are children of the viewport, so their geometry and this rectangle share the same
    // coordinates.
    const QRect room = area.viewport()->rect();
    {
        // The block ends the life of this IniFile before a window opens, and UpdateFile() has
        // written the places by then.
        platform::ini::IniFile ini(GetDesktopSettingsFile());
        // The first place reaches out of the 1000 x 640 area at the right, at the top and in
        // width; the second fits, ending at 515 across and 200 down. So one is corrected in the
        // normal state, and the other must be ignored while a maximised window is in front.
        for (const auto& [section, left, top, width, height] :
             {std::tuple{"frmTermCode", 2000, -30, 1500, 400}, {"frmRateCodes", 40, 50, 475, 150}}) {
            ini.WriteInteger(section, "Left", left);
            ini.WriteInteger(section, "Top", top);
            ini.WriteInteger(section, "Width", width);
            ini.WriteInteger(section, "Height", height);
            ini.WriteInteger(section, "WindowState", 0);
        }
        ini.UpdateFile();
    }
    const auto open = [&area](QWidget* form, const QString& name) {
        form->setObjectName(name);
        QMdiSubWindow* frame = area.addSubWindow(form);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        QCoreApplication::processEvents();
        return frame;
    };
    const auto screenshot = [&area](const QString& name) {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(area.grab().save(QDir::currentPath() + "/screenshots/" + name + ".png"));
    };

    QMdiSubWindow* terms = open(new TfrmTermCode, "frmTermCode");
    EXPECT_TRUE(room.contains(terms->geometry())) << "within the work area, title bar showing";
    // The kept width of 1500 is cut to that of the area, which together with the containment above
    // puts the left edge at 0; the kept top of -30 becomes 0.
    EXPECT_EQ(terms->width(), room.width()) << "no wider than the area";
    EXPECT_EQ(terms->y(), 0);
    screenshot("placement-kept-place-outside-area");

    terms->showMaximized();
    QCoreApplication::processEvents();
    QMdiSubWindow* rates = open(new TfrmRateCodes, "frmRateCodes");
    EXPECT_TRUE(rates->isMaximized());
    EXPECT_EQ(rates->geometry(), room) << "maximised over a maximised window, not its kept 475 x 150";
    QMdiSubWindow* week = open(new TfrmWorkWeek, "frmWorkWeek"); // nothing kept: its first place is at the top
    EXPECT_TRUE(week->isMaximized());
    EXPECT_EQ(week->geometry(), room) << "no strip above a maximised window";
    screenshot("placement-over-maximised");

    week->close();
    QCoreApplication::processEvents();
    // Only the bounds are checked after restoring, not the exact kept place of 40, 50 with 475 x
    // 150.
    rates->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(rates->geometry())) << "restored, the frame stays within the area";
    screenshot("placement-restored-normal");
}
