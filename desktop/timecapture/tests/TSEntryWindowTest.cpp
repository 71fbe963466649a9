/*
 * Drives the real timesheet windows, TfrmTSEntry and the fixed-size TfrmTSEntry1, with key presses
 * and mouse clicks, and compares the editors, the day list and the BILLING rows that result. Most
 * tests go through open(), type() and pick(), which show the window and leave each editor as a
 * user would, because leaving an editor is what runs its rule and, for the rate code, a save.
 * Answers to questions are queued in messages before the step that asks. Later tests place the
 * window in an MDI area and measure whether its controls fit.
 */
#include "EntryFixture.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "platform/ini/IniFile.h"
#include "desktop/timecapture/views/PhraseBar.h"
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "maker/ZYNCommon.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyleHints>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace desktop;
using platform::ui::DataGrid;

// A window of E1 shown and active, with a settings folder of its own (layouts and panel width).
class TimesheetWindow : public EntryFixture {
protected:
    // The data folder is moved before the application and any window exist, so that layouts and
    // widths are read from and written to this test's own directory. The rows added here serve the
    // look-ups: a tax code valid from 2000 to 2099, one open and one completed project of NOOT,
    // and a stage of the open project.
    void SetUp() override
    {
        EntryFixture::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are members of the fixture and not locals of this method.
        app = std::make_unique<QApplication>(argc, argv);
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "Standard"}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("PROJECTS", {{"ID", 20}, {"ACCOUNTNR", "NOOT"}, {"PROJECTCODE", "P20"}, {"PROJECTTITLE", "Audit"}, {"COMPLETE", 0}});
        insert("PROJECTS", {{"ID", 21}, {"ACCOUNTNR", "NOOT"}, {"PROJECTCODE", "P21"}, {"PROJECTTITLE", "Done"}, {"COMPLETE", 1}});
        insert("PROJECTSTAGE", {{"ID", 30}, {"PROJECTID", 20}, {"STAGECODE", "S1"}, {"STAGETITLE", "Fieldwork"}, {"COMPLETE", 0}});
    }

    // Opens a timesheet for E1 and returns it ready for typing. The order matters: the window must
    // be active before keys reach its editors, and the answer must be queued before FormPaint()
    // puts the "Hello" question. With offerNew true a new entry is started; with false the window
    // stays on what the day list holds. The caller closes the window.
    TfrmTSEntry* open(bool offerNew)
    {
        auto* window = new TfrmTSEntry;
        window->EmployeeID = "E1";
        window->EmployeeName = "Employee E1";
        window->resize(1100, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window->FormShow();
        messages.answer(offerNew ? maker::mrYes : maker::mrNo); // "Hello, would you like to create an empty timesheet now"
        window->FormPaint();
        return window;
    }

    // Types into a single-line editor or time editor and leaves it with Enter, as a user does.
    static void type(QWidget* editor, const QString& text)
    {
        // Focus that comes by Tab selects the whole text of a line edit, so the keys replace what
        // was there. An editor that already has the focus gets no such event, which is why some
        // callers use selectAll() first.
        editor->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Picks the item of a look-up by arrow keys and leaves it with Enter.
    static void pick(QComboBox* box, const QVariant& key)
    {
        box->setFocus(Qt::TabFocusReason);
        // Goes downwards only: from an empty box the first Down reaches item 0, and no more than
        // count() presses are made. A key above the current item is not found, and the assertion
        // below then ends this helper but not the calling test.
        for (int i = 0; i < box->count() && box->currentData().toString() != key.toString(); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentData().toString(), key.toString());
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Reads one field of every shown row by moving the focus from row to row. The window's entry
    // follows the focused row, so after this call the last row is the current one. The name also
    // hides the fixture's column() that takes an SQL text, so a test that needs that one must
    // qualify it.
    static QStringList column(DataGrid* grid, const QString& field)
    {
        QStringList values;
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            grid->focusRow(r);
            values << grid->focusedValue(field).toString();
        }
        return values;
    }

    static void screenshot(QWidget* w, const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png"));
    }

    QTemporaryDir settings;
    // Members are destroyed in reverse order, so app, declared last, goes first while argc, argv
    // and the settings folder still exist.
    int argc = 1;
    char name[8] = "tsentry";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> app;
};

// Follows one entry from the first key to the stored row. Times 09:00 to 10:30 give 1.5 hours,
// code A3 brings the rate 60, and the total is therefore 90. The entry is saved twice, on leaving
// the code and by the button, yet count() must stay at 1 because the second save updates the same
// row.
TEST_F(TimesheetWindow, TypeAnEntryWithLookupsAndFlagsAndSaveIt)
{
    TfrmTSEntry* window = open(true);
    EXPECT_EQ(shown().value(0), "Hello, would you like to create an empty timesheet now");
    // Each free-text editor has to carry its spelling helper, which is found as a child object by
    // name.
    for (const char* text : {"edtBrief", "memNotes", "memWorkText"})
        EXPECT_NE(window->findChild<QWidget*>(text)->findChild<QObject*>("zynSpellAttachment"), nullptr) << text;

    auto* account = window->findChild<QLineEdit*>("edtAccount");
    type(account, "noot");
    EXPECT_EQ(account->text(), "NOOT");
    auto* project = window->findChild<QComboBox*>("cbProject");
    EXPECT_EQ(project->count(), 1) << "a completed project is not offered";
    type(window->findChild<QLineEdit*>("edtTimeStart"), "0900");
    type(window->findChild<QLineEdit*>("edtTimeEnd"), "1030");
    EXPECT_EQ(window->findChild<QLineEdit*>("edtHours")->text(), QLocale().toString(1.5, 'f', 2)) << "hours follow the times";

    // Queued before the pick, because Enter in the rate code box starts the save and the save asks
    // the question at once.
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    EXPECT_DOUBLE_EQ(window->current().RATE, 60) << "leaving the code rates the entry";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtRate")->text(), QLocale().toString(60.0, 'f', 2));
    ASSERT_EQ(window->dayList()->shownRowCount(), 1) << "and saves it";

    pick(project, 20);
    // pick() ended with Enter, which moved the focus on, so the box needs the focus again before
    // it can receive Del.
    project->setFocus();
    QTest::keyClick(project, Qt::Key_Delete);
    EXPECT_EQ(project->currentIndex(), -1) << "Del clears the project";
    EXPECT_TRUE(window->current().PROJECTID.isNull());
    // Picked again because the stage is looked up within a project, and the stored row is expected
    // to hold project 20 with stage 30.
    pick(project, 20);
    pick(window->findChild<QComboBox*>("cbStage"), 30);
    pick(window->findChild<QComboBox*>("cbTaxCode"), 1);
    auto* billSep = window->findChild<QCheckBox*>("chkBillSep");
    // The click is aimed at the left end, where the tick box is drawn; the middle of a wide check
    // box may lie beyond its label and do nothing.
    QTest::mouseClick(billSep, Qt::LeftButton, {}, QPoint(5, billSep->height() / 2));
    // An entry billed separately cannot be marked ready to bill as well, so ticking the one greys
    // the other out.
    EXPECT_FALSE(window->findChild<QCheckBox*>("chkReadyToBill")->isEnabled());
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);

    EXPECT_EQ(column(window->dayList(), "NAME"), QStringList{"No Overtime"});
    EXPECT_EQ(column(window->dayList(), "TIMESTART"), QStringList{"09:00"});
    EXPECT_EQ(window->findChild<QLineEdit*>("edtTotal")->text(), QLocale().toString(90.0, 'f', 2));
    // Joins the columns into one text, so a single comparison covers them all. In Firebird a NULL
    // in any part would make the whole text NULL and fail the check.
    EXPECT_EQ(scalar("SELECT PROJECTID || '/' || PROJECTSTAGE || '/' || TAXCODE || '/' || BILLSEP || '/' || HOURS || '/' || RATE "
                     "FROM BILLING"),
              "20/30/1/1/1.50/60.00");
    EXPECT_EQ(count(), 1);

    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/tsentry.png");
    window->close();
    QApplication::processEvents();
}

// Admin work carries no charge: the stored row must have rate 0.00 and tax code -1, and both
// editors must be disabled. The box counts from 0 and RATETYPE from 1, so two Downs from the first
// item give index 2, stored as rate type 3.
TEST_F(TimesheetWindow, AdminWorkLosesRateAndTaxCodeWhenTheRateTypeIsLeft)
{
    TfrmTSEntry* window = open(true);
    auto* rateType = window->findChild<QComboBox*>("cbRateType");
    rateType->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rateType, Qt::Key_Down);
    QTest::keyClick(rateType, Qt::Key_Down);
    ASSERT_EQ(rateType->currentIndex(), 2);
    // Leaving the rate type saves the admin entry (without a code it is refused and stays in edit);
    // leaving the code saves it again.
    messages.answer(maker::mrYes); // assign a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "AD1");
    // mid(1) leaves out the "Hello" question put by open(). The rest must come in this order: the
    // refusal when the rate type is left, then the bill number question when the code is left.
    EXPECT_EQ(shown().mid(1), QStringList({"Please enter a valid Rate code", "No Bill number has been assigned\rWould you like to assign now"}));
    EXPECT_FALSE(window->findChild<QComboBox*>("cbTaxCode")->isEnabled());
    EXPECT_FALSE(window->findChild<QLineEdit*>("edtRate")->isEnabled());
    EXPECT_EQ(scalar("SELECT RATETYPE || '/' || RATEID || '/' || BILLTYPE || '/' || TAXCODE || '/' || RATE FROM BILLING"),
              "3/AD1/3/-1/0.00");
    EXPECT_EQ(window->dayList()->shownRowCount(), 1);
    window->close();
    QApplication::processEvents();
}

// The double click does something only while SetEmployeeSwitch() is on, and the tooltip is there
// only then. The first case leaves it off and stays with E1; the second picks E2, whose entry 500
// must then fill the list.
TEST_F(TimesheetWindow, DoubleClickOnTheEmployeeSwitchesToTheOneChosenInTheFinder)
{
    insert("BILLING", {{"ID", 500}, {"EMPID", "E2"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                       {"TIMESTART", QTime(8, 0)}, {"TIMEEND", QTime(9, 0)}, {"BILLED", 0}, {"BILLTYPE", 1}});
    TfrmTSEntry* window = open(false);
    EXPECT_EQ(window->dayList()->shownRowCount(), 0);
    auto* picture = window->findChild<QLabel*>("imgEmployee");

    const struct {
        bool switchOn;
        QString employee;
    } cases[] = {{false, "E1"}, {true, "E2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switchOn);
        window->SetEmployeeSwitch(c.switchOn);
        EXPECT_EQ(picture->toolTip().isEmpty(), !c.switchOn);
        bool finderShown = false;
        // The timer fires inside the finder's own event loop, while the double click is still
        // waiting for it to close. When no finder opens, it fires in the processEvents() below and
        // finds no modal widget. That call must stay in the loop body, as the lambda refers to
        // locals of this round.
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<TfrmFinder*>(QApplication::activeModalWidget());
            if (!finder)
                return;
            finderShown = true;
            DataGrid* grid = finder->currentGrid();
            for (int r = 0; r < grid->shownRowCount(); ++r) {
                grid->focusRow(r);
                if (grid->focusedValue("EMPID").toString() == "E2")
                    break;
            }
            finder->findChild<QPushButton*>("btnUseSelected")->click();
        });
        messages.answer(maker::mrNo); // the "Hello" question again
        QTest::mouseDClick(picture, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(finderShown, c.switchOn);
        EXPECT_EQ(window->EmployeeID, c.employee);
    }
    EXPECT_EQ(window->findChild<QLabel*>("lblID")->text(), "ID: E2");
    EXPECT_EQ(column(window->dayList(), "ID"), QStringList{"500"});
    EXPECT_EQ(window->current().EMPID.trimmed(), "E2");
    // One question when the window opened and one after the switch to E2; the double click with
    // the switch off must not have asked.
    EXPECT_EQ(shown().count("Hello, would you like to create an empty timesheet now"), 2);
    window->close();
    QApplication::processEvents();
}

// Sorts by day and then by start, both newest first: 502 leads because its day is later, although
// it starts at 07:00, then 503 at 10:00 and 501 at 08:00 on the Monday.
TEST_F(TimesheetWindow, DayListShowsTheNewestFirstAndKeepsTheUsersLayoutUntilResetGrid)
{
    const struct {
        int id;
        QDate day;
        QTime start;
    } entries[] = {{501, kMonday, QTime(8, 0)}, {502, kMonday.addDays(1), QTime(7, 0)}, {503, kMonday, QTime(10, 0)}};
    for (const auto& e : entries)
        insert("BILLING", {{"ID", e.id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", e.day},
                           {"TIMESTART", e.start}, {"TIMEEND", e.start.addSecs(3600)}, {"BILLED", 0}, {"BILLTYPE", 1}});
    TfrmTSEntry* window = open(false);
    EXPECT_EQ(column(window->dayList(), "ID"), QStringList({"502", "503", "501"}));
    // The width is changed on the view itself, as dragging the header would. It reaches the layout
    // file when the window closes, so the file is looked for only after the close.
    window->dayList()->view()->setColumnWidth(0, 200);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(GridLayoutFolder() + GridLayoutFileName("frmTSEntry", "cxGridBill", true)));

    window = open(false);
    EXPECT_EQ(window->dayList()->view()->columnWidth(0), 200);
    QTest::mouseClick(window->findChild<QToolButton*>("btnResetGrid"), Qt::LeftButton);
    // The width after a reset depends on the font: it is 80 unless the header text needs more, so
    // the expected value is worked out from the header's own size hint.
    const int header = window->dayList()->view()->horizontalHeader()->sectionSizeHint(0);
    EXPECT_EQ(window->dayList()->view()->columnWidth(0), std::max(80, header)) << "designed, and the header shown whole";
    window->close();
    QApplication::processEvents();
}

// Both the point and the comma are read as the decimal separator in either locale, but the
// quantity is written back in the locale's own way: "2.5" under en_ZA gives "2,50". Letters, an
// exponent as in "1e5" and two separators as in "1,5.2" are refused.
TEST_F(TimesheetWindow, HoursAreReadWithEitherSeparatorOrRefusedNamingTheField)
{
    const struct {
        const char* locale;
        const char* typed;
        const char* quantity; // what the hours give on leaving, empty: refused
    } cases[] = {
        {"en_US", "12.5", "12.50"}, {"en_US", "12,5", "12.50"}, {"en_ZA", "2.5", "2,50"}, {"en_ZA", "2,5", "2,50"},
        {"en_US", "abc", ""},       {"en_US", "1e5", ""},       {"en_ZA", "1,5.2", ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.locale) + " '" + c.typed + "'";
        // Set before the window is made, so that its editors already show and read numbers in this
        // locale.
        QLocale::setDefault(QLocale(c.locale));
        TfrmTSEntry* window = open(true);
        auto* hours = window->findChild<QLineEdit*>("edtHours");
        const int asked = messages.asked().size();
        // The editor may hold a number and may already have the focus, so the old text is selected
        // here to have the keys replace it.
        hours->selectAll();
        type(hours, c.typed); // Enter moves on
        QApplication::processEvents();
        if (*c.quantity) {
            EXPECT_EQ(window->findChild<QLineEdit*>("edtQty")->text(), c.quantity) << what;
            EXPECT_EQ(messages.asked().size(), asked) << what;
        } else {
            ASSERT_EQ(messages.asked().size(), asked + 1) << what;
            EXPECT_EQ(messages.asked().last().instruction, QString("'%1' is not a valid number for \"Hours\"").arg(c.typed)) << what;
            // Enter would normally move on; a refused text keeps the focus where it can be
            // corrected.
            EXPECT_EQ(window->focusWidget(), hours) << what;
            EXPECT_EQ(hours->text(), c.typed) << what << ": the typed text stays";
            QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
            QApplication::processEvents();
            // Two in all: one refusal on Enter and one for the click on the button. The save has
            // to check the text again, or the entry would be written with hours the user did not
            // type.
            EXPECT_EQ(messages.asked().size(), asked + 2) << what << ": refused again on save";
            EXPECT_EQ(count(), 0) << what << ": nothing written";
            hours->selectAll();
            QTest::keyClicks(hours, "1"); // put right, so that the window may close
        }
        window->close();
        // No event loop is running in a test to carry out the deferred delete, so it is sent by
        // hand. The old window is then gone before the next round changes the locale.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The default locale belongs to the whole process and other tests format their expected
    // numbers with it, so it is set back.
    QLocale::setDefault(QLocale::c());
}

// 41 characters in a column of 40 must neither be cut nor reach the database. The message names
// the field by its label and gives both numbers, and the editors keep what was typed.
TEST_F(TimesheetWindow, ATextLongerThanItsColumnIsRefusedNamingTheFieldAndTheEntryStays)
{
    TfrmTSEntry* window = open(true);
    type(window->findChild<QLineEdit*>("edtAccount"), "noot");
    const QString brief(41, 'x'); // the column holds 40
    type(window->findChild<QLineEdit*>("edtBrief"), brief);
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().instruction,
              "The text for \"Brief details\" is too long: at most 40 characters fit, and it has 41.");
    EXPECT_EQ(messages.asked().last().icon, maker::tiWarning);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(window->findChild<QLineEdit*>("edtBrief")->text(), brief) << "the entry stays as typed";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtAccount")->text(), "NOOT");
    window->close();
    QApplication::processEvents();
}

// The start and end of a cancelled entry must not turn up in the next one, and the billing type
// stays empty until a rate code supplies it. A3 is given bill type 2 first, so the row shows that
// the value came from the code.
TEST_F(TimesheetWindow, ANewEntryStartsWithTheDefaultsOnlyAndTakesItsCodesBillType)
{
    run("UPDATE ACTIVITY SET BILLTYPE = 2, UOM = 'HRS' WHERE ACTIVITYCODE = 'A3'");
    TfrmTSEntry* window = open(true);
    auto* start = window->findChild<QLineEdit*>("edtTimeStart");
    auto* end = window->findChild<QLineEdit*>("edtTimeEnd");
    type(start, "0900");
    type(end, "1030");
    QTest::mouseClick(window->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    messages.answer(maker::mrYes); // the new entry's first save assigns a bill number
    QTest::mouseClick(window->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    EXPECT_EQ(start->text(), "") << "the cancelled entry's times do not come back";
    EXPECT_EQ(end->text(), "");
    EXPECT_EQ(window->findChild<QComboBox*>("cbBillType")->currentIndex(), -1) << "no billing type yet";

    type(window->findChild<QLineEdit*>("edtAccount"), "noot");
    auto* code = window->findChild<QComboBox*>("cbRateCode");
    pick(code, "A3");
    // COALESCE turns the missing start into "none", since a NULL would swallow the whole joined
    // text.
    EXPECT_EQ(scalar("SELECT COALESCE(TIMESTART, 'none') || '/' || BILLTYPE FROM BILLING"), "none/2") << "the code's bill type";
    // The box counts from 0 and the stored bill type from 1, so type 2 is index 1.
    EXPECT_EQ(window->findChild<QComboBox*>("cbBillType")->currentIndex(), 1);

    // The look-up lists code, description, unit and tax code; the box shows the description.
    const QAbstractItemModel* codes = code->model();
    ASSERT_EQ(codes->columnCount(), 4);
    EXPECT_EQ(codes->headerData(2, Qt::Horizontal).toString(), "UOM");
    EXPECT_EQ(codes->headerData(3, Qt::Horizontal).toString(), "Tax code");
    EXPECT_EQ(code->currentText(), "Activity A3");
    // Taken after the pick, so it is the row of A3, and the unit and the tax code are read from
    // the same row of the look-up.
    const int row = code->currentIndex();
    EXPECT_EQ(codes->index(row, 2).data().toString(), "HRS");
    EXPECT_EQ(codes->index(row, 3).data().toString(), "1");
    window->close();
    QApplication::processEvents();
}

// An end before the start makes no sense, so with 10:00 as the end a start of 11:00 moves the end
// to 12:00, one hour on. Then 3 hours less 1.25 without charge leave a quantity of 1.75.
TEST_F(TimesheetWindow, TimesAndHoursFollowEachOtherAsTyped)
{
    TfrmTSEntry* window = open(true);
    auto* start = window->findChild<QLineEdit*>("edtTimeStart");
    auto* end = window->findChild<QLineEdit*>("edtTimeEnd");
    type(end, "1000");
    start->setFocus(Qt::TabFocusReason);
    // Typed without Enter on purpose: the end time must already have moved before the start is
    // left.
    QTest::keyClicks(start, "1100");
    EXPECT_EQ(end->text(), "12:00") << "the end moves while the start is typed";
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(window->findChild<QLineEdit*>("edtHours")->text(), QLocale().toString(1.0, 'f', 2));

    auto* hours = window->findChild<QLineEdit*>("edtHours");
    hours->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(hours, "3");
    QTest::keyClick(hours, Qt::Key_Return);
    type(window->findChild<QLineEdit*>("edtHoursNoCharge"), "1.25");
    EXPECT_EQ(window->findChild<QLineEdit*>("edtQty")->text(), QLocale().toString(1.75, 'f', 2))
        << "leaving Hours no Charge sets the quantity";

    auto* quickPay = window->findChild<QLineEdit*>("edtTermsPayment");
    ASSERT_NE(quickPay, nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("lblSplitting")->text(), "Transaction includes out of hours time, splitting transaction");
    // The label exists with its text from the beginning but stays hidden, as no transaction has
    // been split here.
    EXPECT_FALSE(window->findChild<QLabel*>("lblSplitting")->isVisible());
    window->close();
    QApplication::processEvents();
}

// Hours typed without start and end times are what the entry is saved with.
TEST_F(TimesheetWindow, HoursTypedWithoutTimesAreSavedAsTyped)
{
    // Without times there is nothing to work out the hours from, so the save must keep the typed
    // 3.5 and must not take the entry for one at midnight. The total is 3.5 x 60 = 210, with
    // OTRATE 0 and no start stored.
    TfrmTSEntry* window = open(true);
    type(window->findChild<QLineEdit*>("edtAccount"), "c1");
    auto* workDate = window->findChild<QLineEdit*>("edtWorkDate");
    workDate->selectAll();
    type(workDate, kMonday.toString("dd/MM/yyyy")); // a working day whose out-of-hours band starts at midnight
    auto* hours = window->findChild<QLineEdit*>("edtHours");
    hours->selectAll();
    type(hours, "3.5");
    EXPECT_EQ(window->findChild<QLineEdit*>("edtQty")->text(), QLocale().toString(3.5, 'f', 2));
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT HOURS || '/' || QTY || '/' || RATE || '/' || OTRATE || '/' || COALESCE(TIMESTART, '-') FROM BILLING"),
              "3.50/3.50/60.00/0/-");
    EXPECT_EQ(hours->text(), QLocale().toString(3.5, 'f', 2)) << "the window shows what was saved";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtTotal")->text(), QLocale().toString(210.0, 'f', 2));
    screenshot(window, "tsentry-hours-without-times");
    window->close();
    QApplication::processEvents();
}

// Starting a new entry first saves the current one in full, even when nothing was changed since
// the last save. The entry from 07:00 to 10:00 stands as one row after the rate code's save; the
// click on btnAdd splits it at 08:00, where the out-of-hours time ends.
TEST_F(TimesheetWindow, AddNewEntrySavesTheCurrentOneAgainEvenUnchanged)
{
    TfrmTSEntry* window = open(true);
    type(window->findChild<QLineEdit*>("edtAccount"), "c1");
    type(window->findChild<QLineEdit*>("edtWorkDate"), kMonday.toString("dd/MM/yyyy"));
    type(window->findChild<QLineEdit*>("edtTimeStart"), "0700");
    type(window->findChild<QLineEdit*>("edtTimeEnd"), "1000");
    messages.answer(maker::mrYes); // bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3"); // saved without the out-of-hours rules
    ASSERT_EQ(count(), 1);
    QTest::mouseClick(window->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    // Qualified, because this fixture's own column(), which reads a grid, hides the one that runs
    // a query.
    EXPECT_EQ(CompanyData::column("SELECT TIMESTART || '-' || TIMEEND FROM BILLING ORDER BY TIMESTART"),
              QStringList({"07:00:00.0000-08:00:00.0000", "08:00:00.0000-10:00:00.0000"}))
        << "the unchanged entry ran the whole pipeline: its out-of-hours head was split off";
    window->close();
    QApplication::processEvents();
}

// The width of the day list panel is stored on closing and taken up by the next window, a new
// object that shares only the settings folder with the first.
TEST_F(TimesheetWindow, TheDayListPanelKeepsTheWidthItWasDraggedTo)
{
    TfrmTSEntry* window = open(false);
    auto* splitter = window->findChild<QSplitter*>("splitter");
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({320, 700});
    QApplication::processEvents();
    // Read back and not taken as 320, since the splitter fits the sizes asked for to its real
    // width and to the minimum sizes of its panels.
    const int dragged = splitter->sizes().value(0);
    window->close();
    QApplication::processEvents();
    TfrmTSEntry* again = open(false);
    EXPECT_EQ(again->findChild<QSplitter*>("splitter")->sizes().value(0), dragged);
    EXPECT_EQ(again->findChild<QScrollArea*>("sbEntry")->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    again->close();
    QApplication::processEvents();
}

// In an MDI area the simple variant can be minimised but not maximised or resized, which shows in
// equal minimum and maximum sizes. It also has no splitter, a day list panel fixed at 257 and no
// horizontal scroll bar.
TEST_F(TimesheetWindow, TheSimpleVariantHasAFixedFrameWithoutSplitterOrScrollBar)
{
    QMdiArea area;
    area.resize(1300, 900);
    auto* window = new TfrmTSEntry1;
    window->EmployeeID = "E1";
    QMdiSubWindow* frame = area.addSubWindow(window);
    // The frame, not only the window in it, must go when the window is closed; the empty list at
    // the end depends on this and on the deferred delete sent before it.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->findChild<QSplitter*>(), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>("pnlCalendar")->width(), 257);
    EXPECT_EQ(window->findChild<QScrollArea*>("sbEntry")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "no resizing";
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    area.grab().save(QDir::currentPath() + "/screenshots/tsentry1.png");
    QTest::mouseClick(window->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty()) << "closing frees the frame";
}

// The list shows 603, 602 and 601 from the top, so a jump to the customer starting with "zu" has
// to leave the first row and land on the second.
TEST_F(TimesheetWindow, TypingInTheDayListJumpsToTheFirstMatchingRow)
{
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "ZULU"}, {"NAME", "Zulu Traders"}, {"RATEID", "G1"}});
    const struct {
        int id;
        const char* account;
        QTime start;
    } entries[] = {{601, "C1", QTime(8, 0)}, {602, "ZULU", QTime(9, 0)}, {603, "C1", QTime(10, 0)}};
    for (const auto& e : entries)
        insert("BILLING", {{"ID", e.id}, {"EMPID", "E1"}, {"ACCOUNTNR", e.account}, {"RATEID", "A1"}, {"RATETYPE", 1},
                           {"WORKDATE", kMonday}, {"TIMESTART", e.start}, {"TIMEEND", e.start.addSecs(3600)}, {"BILLED", 0},
                           {"BILLTYPE", 1}});
    TfrmTSEntry* window = open(false);
    DataGrid* days = window->dayList();
    ASSERT_EQ(days->shownRowCount(), 3);
    QTableView* view = days->view();
    const int billTo = 3; // "Bill To"
    // The click puts the focus in the "Bill To" column, which is the column the typed letters are
    // then looked up in.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, billTo)).center());
    QTest::keyClicks(view, "zu");
    EXPECT_EQ(days->focusedValue("ID").toInt(), 602);
    EXPECT_EQ(window->current().ID, 602) << "the entry follows the list";
    window->close();
    QApplication::processEvents();
}

// A click on the close button does not make the focused editor lose its focus, so the close itself
// must run that editor's rule before it saves. In the first case the new date is an ordinary day,
// so OTRATE goes from 1 to 0. In the second the account does not exist, so nothing is stored and
// the window stays open.
TEST_F(TimesheetWindow, ClosingRunsTheExitRuleOfTheFocusedEditorBeforeTheSave)
{
    // The entry was worked on a public holiday, so at the overtime rate.
    insert("CALENDAR", {{"CALDATE", kMonday}, {"HOLIDAYINFO", "Holiday"}, {"YEARNO", kMonday.year()}});
    const struct {
        const char* editor;
        const char* typed;
        const char* stored;  // ACCOUNTNR/WORKDATE/OTRATE after the close
        const char* refusal; // the rule's message, the window stays open; empty: it closes
    } cases[] = {
        // leaving the day sets the overtime rate by the new day, which the save does not undo
        {"edtWorkDate", "03/03/2026", "C1/2026-03-03/0", ""},
        {"edtAccount", "nosuch", "C1/2026-03-02/1", "Account number entered is not valid"},
    };
    for (const auto& c : cases) {
        {
            platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
            platform::firebird::Query(data->zynDB, tr, "DELETE FROM BILLING").ExecQuery();
            tr.Commit();
        }
        // The row has a bill number already, so the save on closing asks for none and the message
        // counts below show refusals only.
        insert("BILLING", {{"ID", 701}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1},
                           {"WORKDATE", kMonday}, {"TIMESTART", QTime(9, 0)}, {"TIMEEND", QTime(10, 0)}, {"HOURS", 1.0},
                           {"QTY", 1.0}, {"RATE", 100.0}, {"OTRATE", 1}, {"BILLNO", "TB000001"}, {"BILLED", 0}, {"BILLTYPE", 1}});
        TfrmTSEntry* window = open(false);
        ASSERT_EQ(window->current().ID, 701) << c.editor;
        auto* editor = window->findChild<QLineEdit*>(c.editor);
        editor->setFocus(Qt::TabFocusReason);
        editor->selectAll();
        // No Enter here: the editor still has the focus when the window is closed, which is the
        // situation under test. The assertion below makes sure of it.
        QTest::keyClicks(editor, c.typed); // typed, not left
        ASSERT_EQ(window->focusWidget(), editor) << c.editor;
        const int asked = messages.asked().size();
        window->close();
        QApplication::processEvents();
        EXPECT_EQ(scalar("SELECT ACCOUNTNR || '/' || WORKDATE || '/' || OTRATE FROM BILLING"), c.stored) << c.editor;
        if (*c.refusal) {
            ASSERT_EQ(messages.asked().size(), asked + 1) << c.editor;
            EXPECT_EQ(messages.asked().last().instruction, c.refusal) << c.editor;
            EXPECT_TRUE(window->isVisible()) << c.editor << ": the window stays with the typed text";
            // The account editor turns letters into capitals as they are typed, so "nosuch" is
            // kept as "NOSUCH".
            EXPECT_EQ(editor->text(), QString(c.typed).toUpper()) << c.editor;
            editor->selectAll();
            // Gives the same window a value it can save. The second close then goes through, which
            // also shows that a refused close leaves the window in working order.
            QTest::keyClicks(editor, "noot"); // put right: the close saves it
            window->close();
            QApplication::processEvents();
            EXPECT_EQ(scalar("SELECT ACCOUNTNR FROM BILLING"), "NOOT") << c.editor;
        } else {
            EXPECT_EQ(messages.asked().size(), asked) << c.editor;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The simple variant's frame cannot be resized and its entry panel does not scroll sideways: at
// the size it opens with in the main window of a 1280x800 screen, every button and editor must
// show whole, those of the entry panel once the panel is scrolled down to them by tabbing.
TEST_F(TimesheetWindow, TheSimpleVariantShowsEveryControlAtItsOpeningSize)
{
    // Without a phrase in the database the phrase bar would have no buttons, and the check would
    // miss the controls that need room there.
    insert("TXTBRACKETS", {{"ID", 1}, {"BRACKETNAME", "Meetings"}, {"ORDERSEQ", 1}, {"BLOCKED", 0}});
    insert("QUICKTXT", {{"ID", maker::NewGuidKey()}, {"TEXTCODE", "Meeting with the client"}, {"BRACKETID", 1}, {"ORDERSEQ", 1}});
    QMdiArea area;
    area.resize(1280, 640); // the room left under the title, menu and tool bars, above the status and task bars
    auto* window = new TfrmTSEntry1;
    window->EmployeeID = "E1";
    window->EmployeeName = "Employee E1";
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    // FormShow() and FormPaint() run before show() here, so the frame opens with its look-ups,
    // phrases and new entry already in place. The size measured is then the one a user gets to
    // see.
    window->FormShow();
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    window->FormPaint();
    window->show();
    QApplication::processEvents();

    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry())) << "the frame fits the main window";
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "still no resizing";
    auto* scroll = window->findChild<QScrollArea*>("sbEntry");
    // Brings every rectangle into the coordinates of the frame, so that controls at different
    // depths can be compared with the same two areas: the whole window and the visible part of the
    // scrolling panel.
    const auto inFrame = [frame](const QWidget* w) { return QRect(w->mapTo(frame, QPoint(0, 0)), w->size()); };
    const QRect visible = inFrame(window);
    const QRect panelView = inFrame(scroll->viewport());
    EXPECT_TRUE(frame->rect().contains(visible));
    ASSERT_GE(window->phraseBar()->findChildren<QPushButton*>("phrase").size(), 1);

    QList<QWidget*> controls;
    // Takes only what a user can operate, and asks isVisibleTo(window) so that controls scrolled
    // out of sight still count while hidden ones do not.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                       qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<DataGrid*>(w)))
            controls << w;
    // Guards against a check that passes because the search found next to nothing.
    ASSERT_GT(controls.size(), 40);
    QStringList clipped;
    // A control in the panel is first scrolled into view by its centre with half its size as
    // margin, and must then lie inside both the window and the panel's view. One outside the panel
    // has only the window to fit into. Whatever does not fit is noted with its name and text, so a
    // failure lists all of them together.
    const auto seeWhole = [&](QWidget* w) {
        const bool inPanel = scroll->widget()->isAncestorOf(w);
        if (inPanel) { // scrolled to the whole control (a text editor's own scrolling shows only its cursor)
            const QPoint centre = w->mapTo(scroll->widget(), w->rect().center());
            scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        }
        const QRect r = inFrame(w);
        if (!visible.contains(r) || (inPanel && !panelView.contains(r)))
            clipped << QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->property("text").toString());
    };
    // Inside the panel only its direct children and the buttons are tested. Editors nested in
    // another control are left to the control that holds them, as they are parts of it.
    for (QWidget* w : controls)
        if (!scroll->widget()->isAncestorOf(w) || w->parentWidget() == scroll->widget() || qobject_cast<QAbstractButton*>(w))
            seeWhole(w);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(", ").toStdString();

    // Tabbing through the window, as a user does, brings each control into view, never cut at the side.
    clipped.clear();
    // Back to the top, since the loop above has scrolled the panel and tabbing must do its own
    // scrolling.
    scroll->verticalScrollBar()->setValue(0);
    window->findChild<QLineEdit*>("edtBillNo")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Ends when a name comes round a second time, which means the focus has gone full circle; the
    // limit of 60 stops a chain that does not close.
    for (int i = 0; i < 60 && !reached.contains(QApplication::focusWidget()->objectName()); ++i) {
        QWidget* focused = QApplication::focusWidget();
        reached << focused->objectName();
        const QRect r = inFrame(focused);
        const QRect view = scroll->widget()->isAncestorOf(focused) ? panelView : visible;
        // The left and right edges must both be inside the view, as the panel has no sideways
        // scrolling. From top to bottom it is enough that some part shows.
        if (r.left() < view.left() || r.right() > view.right() || !view.intersects(r))
            clipped << focused->objectName();
        if (qobject_cast<QPlainTextEdit*>(focused)) { // Tab is typed into the notes: the user scrolls on and clicks
            // Follows the focus chain past widgets that Tab would not stop at, so that the walk
            // goes on with the control that comes next for the user.
            QWidget* next = focused->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled())
                next = next->nextInFocusChain();
            scroll->ensureWidgetVisible(next);
            next->setFocus(Qt::MouseFocusReason);
        } else {
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    }
    // The walk could end early without any complaint; reaching this button shows that it got as
    // far as the entry panel's copy function.
    EXPECT_TRUE(reached.contains("btnCopyEntry")) << reached.join(", ").toStdString();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(", ").toStdString();

    scroll->verticalScrollBar()->setValue(0);
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    area.grab().save(QDir::currentPath() + "/screenshots/tsentry1-opening-size.png");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    area.grab().save(QDir::currentPath() + "/screenshots/tsentry1-opening-size-scrolled.png");
}

TEST_F(TimesheetWindow, TheRateCodeIsPickedFromItsOpenListWithTheMouseOrWithDownAndEnter)
{
    // The open list takes a click once the list is shown, as it does for a user.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    TfrmTSEntry* window = open(true);
    type(window->findChild<QLineEdit*>("edtAccount"), "noot");
    auto* codes = window->findChild<QComboBox*>("cbRateCode");
    // Looks a code up by its item data, because the box shows the description. Returns -1 when the
    // code is not offered.
    const auto rowOf = [codes](const QString& code) {
        for (int r = 0; r < codes->count(); ++r)
            if (codes->itemData(r).toString() == code)
                return r;
        return -1;
    };

    // the mouse: a click opens the list, a click on an entry picks it
    const qsizetype asked = messages.asked().size();
    QTest::mouseClick(codes, Qt::LeftButton);
    QAbstractItemView* list = codes->view();
    ASSERT_TRUE(list->isVisible()) << "the click opens the list";
    EXPECT_EQ(messages.asked().size(), asked) << "opening the list leaves nothing: no save, no \"valid Rate code\" message over it";
    QCoreApplication::processEvents();
    const int a3 = rowOf("A3");
    ASSERT_GE(a3, 0);
    // Column 0 of the model holds the code and column 1 the description; the click is aimed at the
    // description cell of the A3 row.
    const QRect item = list->visualRect(list->model()->index(a3, 1));
    QTest::mouseMove(list->viewport(), item.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(codes->currentData().toString(), "A3") << "the clicked entry stays in the box";
    screenshot(window, "tsentry-rate-code-picked-by-mouse");
    messages.answer(maker::mrYes); // leaving the code saves the entry, which asks for a bill number
    // Closing the list keeps the focus in the box, so nothing is saved yet. Only Tab leaves it and
    // starts the rating, the question and the write.
    QTest::keyClick(codes, Qt::Key_Tab);
    EXPECT_EQ(scalar("SELECT RATEID FROM BILLING"), "A3") << "leaving the box rates and saves the entry with it";

    // the keys inside the open list: Down and Enter
    codes->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(codes, Qt::Key_F4);
    ASSERT_TRUE(list->isVisible());
    QCoreApplication::processEvents();
    // Puts the list on A1 first, so that Down has a known starting point. The code below it is
    // read from column 0 of the new row and not written into the test, which keeps the test free
    // of the order of the codes.
    list->setCurrentIndex(list->model()->index(rowOf("A1"), 1));
    QTest::keyClick(list, Qt::Key_Down);
    const QString below = list->currentIndex().siblingAtColumn(0).data().toString();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(codes->currentData().toString(), below) << "Down and Enter in the list pick the entry below";
    EXPECT_NE(below, "A1");
    QTest::keyClick(codes, Qt::Key_Tab);
    // No answer is queued this time, as the entry received its bill number with the first save.
    EXPECT_EQ(scalar("SELECT RATEID FROM BILLING"), below);
    window->close();
    QApplication::processEvents();
}

// A customer with 0 to 10 contract hours a month at 900, 1,100 beyond, and 3.5 hours used: an entry of
// 8 hours takes 6.5 at 900 and the remaining 1.5 follow at 1,100, whether its times were typed before
// or after its rate code.
TEST_F(TimesheetWindow, TheContractAppliesToTheHoursTheEntryIsSavedWithInEitherTypingOrder)
{
    // The contract runs through 2026 and covers both the Monday of the entry and the day before
    // it, on which the 3.5 hours were used. EMPID -1 stands in the row in place of a particular
    // employee.
    insert("CUSTCONTRACT", {{"ID", 1}, {"ACCOUNTNR", "NOOT"}, {"EMPID", "-1"}, {"BILLABLE", 0.0}, {"BILLHIGH", 10.0},
                            {"RATEDEFAULT", 900.0}, {"RATEOVERHRS", 1100.0}, {"CONTRACTSTART", QDate(2026, 1, 1)},
                            {"CONTRACTEND", QDate(2026, 12, 31)}, {"BLOCKED", 0}, {"CONTRACTTYPE", 1}});
    // The hours already used belong to E2, so the contract counts what the customer has used,
    // whoever did the work.
    insert("BILLING", {{"ID", 900}, {"EMPID", "E2"}, {"ACCOUNTNR", "NOOT"}, {"RATEID", "A3"}, {"RATETYPE", 1}, {"BILLTYPE", 1},
                       {"WORKDATE", kMonday.addDays(-1)}, {"QTY", 3.5}, {"HOURS", 3.5}, {"RATE", 900.0}, {"BILLED", 0}});
    for (const bool timesFirst : {false, true}) {
        SCOPED_TRACE(timesFirst ? "times typed before the code" : "times typed after the code");
        // Keeps row 900, or the second round would start with 10 free hours instead of 6.5.
        run("DELETE FROM BILLING WHERE ID <> 900");
        TfrmTSEntry* window = open(true);
        type(window->findChild<QLineEdit*>("edtAccount"), "noot");
        auto* workDate = window->findChild<QLineEdit*>("edtWorkDate");
        workDate->selectAll();
        type(workDate, kMonday.toString("dd/MM/yyyy"));
        const auto typeTimes = [&] {
            type(window->findChild<QLineEdit*>("edtTimeStart"), "0800");
            type(window->findChild<QLineEdit*>("edtTimeEnd"), "1600");
        };
        if (timesFirst)
            typeTimes();
        // When the times come last, the code's save has no hours yet. The split must therefore be
        // worked out again by the final save and not be taken over from the first one.
        messages.answer(maker::mrYes); // the rate code's save assigns a bill number
        pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
        if (!timesFirst)
            typeTimes();
        QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
        // Lists the rows in order of their start: 6.5 hours from 08:00 end at 14:30, and the
        // remaining 1.5 run to 16:00. Number 900 is left out, being only the earlier use.
        const QString rows = scalar("SELECT LIST(TIMESTART || '-' || TIMEEND || ' ' || QTY || ' x ' || RATE, '; ') FROM "
                                    "(SELECT * FROM BILLING WHERE ID <> 900 ORDER BY TIMESTART)");
        EXPECT_EQ(rows, "08:00:00.0000-14:30:00.0000 6.50 x 900.00; 14:30:00.0000-16:00:00.0000 1.50 x 1100.00")
            << rows.toStdString();
        screenshot(window, timesFirst ? "tsentry-contract-times-first" : "tsentry-contract-times-after-code");
        window->close();
        QApplication::processEvents();
    }
}

// The log-in has a user row, but that row names no employee. The window must then say where to set
// one up, and must repeat it when a new entry is asked for, without writing a row.
TEST_F(TimesheetWindow, ALogInWithoutAnEmployeeIsToldWhatToSetUp)
{
    const QString login = LoginUserID;
    LoginUserID = "SYSDBA";
    insert("ZYNUSERS", {{"CRMID", "SYSDBA"}, {"FULLNAME", "System User"}, {"ENABLED", 1}});
    // Made by hand and not through open(), which would fill in E1 and so hide the case.
    auto* window = new TfrmTSEntry;
    window->show();
    window->FormShow();
    window->FormPaint();
    ASSERT_EQ(messages.asked().size(), 1) << "no Hello question, but what to set up";
    EXPECT_EQ(messages.asked()[0].instruction, "The log-in SYSDBA has no employee to record time for");
    EXPECT_TRUE(messages.asked()[0].content.contains("Setup > \"Employee / Users details...\", give the row whose Firebird ID is "
                                                    "SYSDBA an Employee ID"))
        << messages.asked()[0].content.toStdString();
    QTest::mouseClick(window->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 2) << "\"&Add new entry\" says it again instead of doing nothing";
    EXPECT_EQ(messages.asked()[1].instruction, messages.asked()[0].instruction);
    EXPECT_EQ(count(), 0);
    screenshot(window, "tsentry-no-employee");
    window->close();
    QApplication::processEvents();
    // LoginUserID is shared by the whole program, so the former log-in is put back once the window
    // is gone.
    LoginUserID = login;
}

// The window opened before the log-in had an employee comes to life once the employee is set up:
// on "&Add new entry", and when the main window brings the open window to the front again.
TEST_F(TimesheetWindow, AWindowOpenedWithoutAnEmployeeTakesTheOneSetUpMeanwhile)
{
    const QString login = LoginUserID;
    LoginUserID = "NEWBIE";
    // Registers the window under its key, which DesktopWindows() needs further down to find its
    // prepare function.
    RegisterTimecaptureWindows();
    insert("BILLING", {{"ID", 800}, {"EMPID", "E9"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                       {"TIMESTART", QTime(8, 0)}, {"TIMEEND", QTime(9, 0)}, {"BILLED", 0}, {"BILLTYPE", 1}, {"BILLNO", "TB000001"}});
    const struct {
        const char* how;
        bool byAddButton;
    } cases[] = {{"Add new entry", true}, {"brought to the front", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The first round has given this log-in an employee, so its row is made anew without one
        // before the second window opens.
        run("DELETE FROM ZYNUSERS WHERE CRMID = 'NEWBIE'");
        insert("ZYNUSERS", {{"CRMID", "NEWBIE"}, {"FULLNAME", "New Starter"}, {"ENABLED", 1}});
        const qsizetype before = messages.asked().size();
        auto* window = new TfrmTSEntry;
        window->show();
        window->FormShow();
        window->FormPaint();
        ASSERT_EQ(messages.asked().size(), before + 1);
        EXPECT_EQ(messages.asked().last().instruction, "The log-in NEWBIE has no employee to record time for");

        run("UPDATE ZYNUSERS SET EMPID = 'E9', WORKWEEK = 1 WHERE CRMID = 'NEWBIE'"); // set up meanwhile
        if (c.byAddButton) {
            // The click alone must read the employee again and start the entry. The count staying
            // the same shows that neither the advice nor the "Hello" question was put.
            QTest::mouseClick(window->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
            ASSERT_EQ(messages.asked().size(), before + 1) << "no advice again";
        } else {
            messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
            // Calls what the main window runs when it brings an open window to the front. Here the
            // user has not asked for an entry, so the question comes first and its answer has to
            // be queued.
            DesktopWindows().value("Process_TSEmp").prepare(window);
            ASSERT_EQ(messages.asked().size(), before + 2);
            EXPECT_EQ(messages.asked().last().instruction, "Hello, would you like to create an empty timesheet now");
        }
        EXPECT_EQ(window->EmployeeID, "E9");
        EXPECT_EQ(window->findChild<QLabel*>("lblID")->text(), "ID: E9");
        EXPECT_EQ(window->findChild<QLabel*>("lblName")->text(), "Employee: New Starter");
        EXPECT_FALSE(window->current().stored.has_value()) << "a new entry is started";
        EXPECT_EQ(window->current().EMPID.trimmed(), "E9");
        ASSERT_EQ(window->dayList()->shownRowCount(), 1) << "the employee's entries load";
        EXPECT_EQ(window->dayList()->focusedValue("ID").toInt(), 800);
        screenshot(window, c.byAddButton ? "tsentry-employee-set-up-add" : "tsentry-employee-set-up-front");
        // Cancels the new entry before the close, because closing saves an entry that is still
        // being edited.
        QTest::mouseClick(window->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        window->close();
        QApplication::processEvents();
    }
    LoginUserID = login;
}

// "&Cancel Entry" and Esc throw away what was typed, a text that is no value included: neither is
// stopped by the refusal of that text. The button is pressed and released as a user does, with the
// events of the press handled before the release comes.
TEST_F(TimesheetWindow, CancelEntryAndEscCancelWhileTheHoursHoldNoValue)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Cancel Entry");
        // The notes go first, as they refer to the billing row by its ID.
        run("DELETE FROM BILLINGNOTES");
        run("DELETE FROM BILLING");
        insert("BILLING", {{"ID", 702}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1},
                           {"WORKDATE", kMonday}, {"HOURS", 1.0}, {"QTY", 1.0}, {"RATE", 100.0}, {"BILLNO", "TB000001"},
                           {"BILLED", 0}, {"BILLTYPE", 1}});
        insert("BILLINGNOTES", {{"ID", 702}, {"NOTES", "as stored"}, {"WORKTXT", ""}});
        // A QPointer turns null when the window is deleted, which lets the Esc round check that it
        // is gone and the end of the loop skip a window that no longer exists.
        QPointer<TfrmTSEntry> window = open(false); // Esc closes and frees it
        ASSERT_EQ(window->current().ID, 702);
        const qsizetype asked = messages.asked().size();
        auto* notes = window->findChild<QPlainTextEdit*>("memNotes");
        notes->setFocus(Qt::MouseFocusReason);
        // A second change, to a text that could be saved, shows that cancelling gives back the
        // whole entry and not just the field with the unreadable number.
        QTest::keyClicks(notes, " and changed");
        auto* hours = window->findChild<QLineEdit*>("edtHours");
        hours->setFocus(Qt::MouseFocusReason);
        hours->selectAll();
        QTest::keyClicks(hours, "abc");
        if (escape) {
            QTest::keyClick(hours, Qt::Key_Escape);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull()) << "Esc closes the window";
        } else {
            auto* cancel = window->findChild<QPushButton*>("btnCancel");
            QTest::mousePress(cancel, Qt::LeftButton);
            // Between press and release the focus has left the hours, and any check put off by
            // that is carried out here. A refusal at this point would take the focus back and
            // spoil the click.
            QApplication::processEvents();
            QTest::mouseRelease(cancel, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(hours->text(), QLocale().toString(1.0, 'f', 2)) << "the stored hours are back";
            EXPECT_EQ(notes->toPlainText(), "as stored");
            screenshot(window, "tsentry-cancelled-unreadable-hours");
        }
        EXPECT_EQ(messages.asked().size(), asked) << "no refusal of the text that is thrown away";
        // The join reads the hours and the notes in one go, so a write to either of the two tables
        // would show.
        EXPECT_EQ(scalar("SELECT B.HOURS || '/' || N.NOTES FROM BILLING B JOIN BILLINGNOTES N ON N.ID = B.ID"), "1.00/as stored")
            << "nothing written";
        if (window)
            window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An account picked in the finder for a new entry waits for the entry's rate code: no save is tried
// (it could only be refused for the missing code); once the entry has its code, a pick saves at once.
TEST_F(TimesheetWindow, AnAccountPickedInTheFinderWaitsForTheRateCode)
{
    TfrmTSEntry* window = open(true);
    // Opens the finder by its button, walks the grid to the wanted account and takes it over. The
    // handler is set up before the click because the click returns only when the finder has
    // closed. The stored account may be padded with blanks, hence trimmed().
    const auto pickInFinder = [&](const QString& account) {
        testing_support::WhenModal<TfrmFinder>(window, [&](TfrmFinder* finder) {
            DataGrid* grid = finder->currentGrid();
            for (int r = 0; r < grid->shownRowCount(); ++r) {
                grid->focusRow(r);
                if (grid->focusedValue("ACCOUNTNR").toString().trimmed() == account)
                    break;
            }
            finder->findChild<QPushButton*>("btnUseSelected")->click();
        });
        QTest::mouseClick(window->findChild<QToolButton*>("btnFindCustomer"), Qt::LeftButton);
        window->activateWindow(); // the window is the user's again once the finder closes
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    };
    const qsizetype asked = messages.asked().size();
    // For an entry without a rate code the pick fills the editor and the list of projects, but
    // writes nothing and asks nothing.
    pickInFinder("NOOT");
    EXPECT_EQ(messages.asked().size(), asked) << "no \"Please enter a valid Rate code\"";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtAccount")->text(), "NOOT");
    EXPECT_EQ(count(), 0) << "not saved yet";
    EXPECT_EQ(window->findChild<QComboBox*>("cbProject")->count(), 1) << "the account's projects are offered";

    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    EXPECT_EQ(scalar("SELECT ACCOUNTNR || '/' || RATEID FROM BILLING"), "NOOT/A3");
    // Now the entry has a code and a bill number, so the pick of C1 is written straight away, with
    // no button pressed.
    pickInFinder("C1");
    EXPECT_EQ(scalar("SELECT ACCOUNTNR || '/' || RATEID FROM BILLING"), "C1/A3") << "saved with the pick";
    // Looks through the messages of the whole test, so a refusal between two of the checks above
    // would be noticed too.
    for (const maker::TaskMessage& m : messages.asked())
        EXPECT_NE(m.instruction, "Please enter a valid Rate code");
    window->close();
    QApplication::processEvents();
}

// With nothing kept from an earlier session, the window has to choose its own opening size. The
// frame must fit the work area and still show every button, those of the entry panel without
// scrolling.
TEST_F(TimesheetWindow, OpenedTheFirstTimeTheWindowIsLargeEnoughToShowItsButtons)
{
    QMdiArea area;
    area.resize(1280, 880); // a 1280 x 1024 screen less the main window's title, menu, tool and status bars
    auto* window = new TfrmTSEntry;
    window->EmployeeID = "E1";
    window->EmployeeName = "Employee E1";
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    window->show();
    window->FormShow();
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    window->FormPaint();
    QApplication::processEvents();

    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry())) << "the frame fits the work area";
    auto* scroll = window->findChild<QScrollArea*>("sbEntry");
    ASSERT_NE(scroll, nullptr);
    const auto inFrame = [frame](const QWidget* w) { return QRect(w->mapTo(frame, QPoint(0, 0)), w->size()); };
    // Buttons in the panel are measured against the part of it that shows, the others against the
    // whole window.
    const QRect panelView = inFrame(scroll->viewport());
    QStringList hidden;
    const QRect inside = inFrame(window);
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisibleTo(window) && !(scroll->widget()->isAncestorOf(b) ? panelView : inside).contains(inFrame(b)))
            hidden << b->text();
    // Prints the size the panel asks for next to the size of the frame, so a failure tells at once
    // which of the two is short.
    EXPECT_TRUE(hidden.isEmpty()) << "buttons out of sight at the first opening: " << hidden.join(", ").toStdString()
                                  << " panel " << scroll->widget()->sizeHint().width() << "x" << scroll->widget()->sizeHint().height()
                                  << " frame " << frame->width() << "x" << frame->height();
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    area.grab().save(QDir::currentPath() + "/screenshots/tsentry-first-size.png");
}

// A window first shown while another is maximised is maximised too and never had a normal size:
// restored, it takes the size it opens with otherwise, whole; closed maximised, it keeps that size
// (never an empty one) and comes back to it.
TEST_F(TimesheetWindow, AWindowFirstShownOverAMaximisedOneIsRestoredWhole)
{
    QMdiArea area;
    area.resize(1366, 620); // a 1366 x 768 screen less the title, menu, tool, status and task bars
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // The maximised neighbour is what matters: an MDI area that has a maximised window shows the
    // next one maximised as well, so the timesheet has had no normal size when it is restored.
    auto* other = new QWidget;
    other->setObjectName("frmOther");
    QMdiSubWindow* otherFrame = area.addSubWindow(other);
    other->show();
    otherFrame->showMaximized();
    // Used for both openings, so that they differ only in the settings left behind by the first
    // close.
    const auto openTimesheet = [&] {
        auto* window = new TfrmTSEntry;
        window->EmployeeID = "E1";
        window->EmployeeName = "Employee E1";
        QMdiSubWindow* frame = area.addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->FormShow();
        messages.answer(maker::mrNo); // "Hello, would you like to create an empty timesheet now"
        window->FormPaint();
        QApplication::processEvents();
        return frame;
    };
    // Every button and editor of the entry panel shows in the frame, without scrolling.
    const auto showsWhole = [](QMdiSubWindow* frame) {
        // Returns the names of the controls cut off by the panel's view; an empty list means that
        // everything shows.
        auto* scroll = frame->widget()->findChild<QScrollArea*>("sbEntry");
        const QRect view(scroll->viewport()->mapTo(frame, QPoint(0, 0)), scroll->viewport()->size());
        QStringList cut;
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
            if (w->isVisibleTo(frame) && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) &&
                !view.contains(QRect(w->mapTo(frame, QPoint(0, 0)), w->size())))
                cut << w->objectName();
        return cut;
    };

    QMdiSubWindow* frame = openTimesheet();
    ASSERT_TRUE(frame->isMaximized());
    frame->showNormal();
    QApplication::processEvents();
    // Kept for the two later comparisons, with the settings file and with the second opening.
    const QSize restored = frame->size();
    EXPECT_TRUE(showsWhole(frame).isEmpty()) << showsWhole(frame).join(", ").toStdString() << " in " << restored.width() << "x"
                                             << restored.height();
    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry()));
    screenshot(&area, "tsentry-restored-after-first-shown-maximised");

    // Maximised again before closing, as the size at this moment is that of the whole area. The
    // file must hold the restored size all the same, next to the state of the window.
    frame->showMaximized();
    QTest::mouseClick(frame->widget()->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    QApplication::processEvents();
    {
        const platform::ini::IniFile ini(GetDesktopSettingsFile());
        EXPECT_EQ(ini.ReadInteger("frmTSEntry", "WindowState", -1), 2);
        EXPECT_EQ(QSize(ini.ReadInteger("frmTSEntry", "Width", 0), ini.ReadInteger("frmTSEntry", "Height", 0)), restored)
            << "the normal size is kept, not an empty one";
    }

    frame = openTimesheet();
    ASSERT_TRUE(frame->isMaximized());
    frame->showNormal();
    QApplication::processEvents();
    // The second window has also been opened maximised and had no normal size of its own in this
    // session, so the size can only come from the settings file.
    EXPECT_EQ(frame->size(), restored) << "the kept size comes back";
    QTest::mouseClick(frame->widget()->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    QApplication::processEvents();
}

// On a 1366 x 768 screen the main window, maximised under its title bar and above the task bar,
// shows the maximised timesheet's whole entry panel: "Bill to" and "&Save Entry" at once, nothing to
// scroll to.
TEST_F(TimesheetWindow, TheMaximisedWindowShowsItsWholeEntryPanelAt1366By768)
{
    QSize room;
    {
        TfrmDesktop desk; // not shown (its start-up would run): it gives the room its menu, tool and status bars leave
        desk.resize(1366, 768 - 30 - 40);
        // The layout of a window that is not shown has not been worked out yet; activating it
        // gives the MDI area its real size.
        desk.layout()->activate();
        room = desk.mdiArea()->size();
    }
    ASSERT_LT(room.height(), 698);
    QMdiArea area;
    area.resize(room);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    auto* window = new TfrmTSEntry;
    window->EmployeeID = "E1";
    window->EmployeeName = "Employee E1";
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->FormShow();
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    window->FormPaint();
    // Maximised only after the entry has been started, so the panel is measured with its editors
    // filled and enabled as in use.
    frame->showMaximized();
    QApplication::processEvents();
    auto* scroll = window->findChild<QScrollArea*>("sbEntry");
    ASSERT_NE(scroll, nullptr);
    // A scroll bar whose maximum is 0 has nothing to scroll to, so the panel is no higher than its
    // view. The same holds for its width below.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "panel " << scroll->widget()->minimumSizeHint().height()
                                                         << " high in a view of " << scroll->viewport()->height();
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "panel " << scroll->widget()->minimumSizeHint().width()
                                                           << " wide in a view of " << scroll->viewport()->width();
    const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    // Samples from different parts of the panel are checked on the screen itself, as a control
    // could lie outside the view even if the bars had no range.
    for (const char* name : {"edtAccount", "btnSave", "btnAdd", "btnCancel", "memNotes", "memWorkText", "edtQty", "btnDashboard"}) {
        auto* w = window->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(view.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << name;
    }
    screenshot(&area, "tsentry-maximised-1366x768");
    frame->close();
    QApplication::processEvents();
}

// An account that names no customer is refused when Enter leaves its editor, and the focus stays
// there; neither the save that leaving a changed rate code makes nor a click on "Save Entry" writes
// it. The entry keeps the account it was saved with, and the editor what was typed.
TEST_F(TimesheetWindow, AnAccountThatNamesNoCustomerIsNeverSaved)
{
    TfrmTSEntry* window = open(true);
    auto* account = window->findChild<QLineEdit*>("edtAccount");
    auto* code = window->findChild<QComboBox*>("cbRateCode");
    type(account, "noot");
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(code, "A1");
    // LIST returns all rows in one text, so "NOOT A1" also proves that there is just one row.
    ASSERT_EQ(scalar("SELECT LIST(ACCOUNTNR || ' ' || RATEID) FROM BILLING"), "NOOT A1");

    // Types an unknown account, checks that Enter refuses it and keeps the focus, and returns the
    // number of messages so far, from which the next step counts on.
    const auto typeUnknown = [&] {
        account->setFocus(Qt::MouseFocusReason);
        account->selectAll();
        type(account, "zzz9");
        EXPECT_EQ(messages.asked().last().instruction, "Account number entered is not valid");
        EXPECT_EQ(QApplication::focusWidget(), account) << "Enter leaves the refused account where it is";
        return messages.asked().size();
    };
    qsizetype asked = typeUnknown();
    // Moves from the refused account to the code and leaves that with Enter. Exactly one more
    // message is expected: the save complains once, and leaving the account a second time adds
    // nothing.
    pick(code, "A3");
    EXPECT_EQ(messages.asked().size(), asked + 1);
    EXPECT_EQ(messages.asked().last().instruction, "Account number entered is not valid") << "the rate code's save";
    EXPECT_EQ(scalar("SELECT LIST(ACCOUNTNR || ' ' || RATEID) FROM BILLING"), "NOOT A1");

    asked = typeUnknown();
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(messages.asked().size(), asked + 1);
    EXPECT_EQ(messages.asked().last().instruction, "Account number entered is not valid") << "the click on Save Entry";
    EXPECT_EQ(scalar("SELECT LIST(ACCOUNTNR || ' ' || RATEID) FROM BILLING"), "NOOT A1");
    // The window goes on showing the refused text in capitals, while the row still has NOOT, so
    // the user can see and correct what was typed.
    EXPECT_EQ(account->text(), "ZZZ9");
    window->close();
    QApplication::processEvents();
}

// A customer whose account is kept in lower case (made before accounts were upper-cased, or taken
// from a ledger that keeps it so) is found by typing its account in "Bill to", which types in upper
// case; the entry is saved with the account as the customer row has it. Where two accounts differ
// only by case, the one typed exactly is taken.
TEST_F(TimesheetWindow, AnAccountKeptInLowerCaseIsFoundByTyping)
{
    // "acme01" has no twin in capitals, so it can be found only by ignoring case. "Twin" and
    // "TWIN" both fit when case is ignored, so there the exact match has to decide.
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "acme01"}, {"NAME", "Acme Lower"}});
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "Twin"}, {"NAME", "Twin Mixed"}});
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "TWIN"}, {"NAME", "Twin Upper"}});
    TfrmTSEntry* window = open(true);
    auto* account = window->findChild<QLineEdit*>("edtAccount");
    const qsizetype asked = messages.asked().size();
    // The editor makes "ACME01" of the keys; the look-up then puts the customer's own spelling in
    // its place, and that is what has to be saved.
    type(account, "acme01");
    EXPECT_EQ(messages.asked().size(), asked) << messages.asked().last().instruction.toStdString();
    EXPECT_EQ(account->text(), "acme01") << "the account as the customer row has it";
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    EXPECT_EQ(scalar("SELECT ACCOUNTNR FROM BILLING"), "acme01");

    const qsizetype askedBefore = messages.asked().size();
    account->setFocus(Qt::MouseFocusReason);
    account->selectAll();
    // Typed as "TWIN", which equals one of the two accounts letter for letter, so that one is
    // taken and no message appears.
    type(account, "twin");
    EXPECT_EQ(messages.asked().size(), askedBefore) << messages.asked().last().instruction.toStdString();
    EXPECT_EQ(account->text(), "TWIN");
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT ACCOUNTNR FROM BILLING"), "TWIN");
    window->close();
    QApplication::processEvents();
}
