/*
 * Drives the setup lists of the time capture program through the main window's actions, buttons
 * and keys, then checks the result in three places: the database rows, the recorded messages and
 * what the grids show. SetUp builds a main window for each test; open() turns an action name into
 * its child window, and typeRow() enters and saves one row there. Dialogs and a few windows that
 * need a special state are created directly instead of through an action. Within one test the
 * database and the list returned by shown() carry over from step to step, so cases in a loop see
 * what earlier cases left, and the order of steps matters.
 */
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"
#include "desktop/timecapture/views/ufrmActivityCodes.h"
#include "desktop/timecapture/views/ufrmActivityRates.h"
#include "desktop/timecapture/views/ufrmAdminCodes.h"
#include "desktop/timecapture/views/ufrmCalendar.h"
#include "desktop/timecapture/views/ufrmEmpCommit.h"
#include "desktop/timecapture/views/ufrmEmployeeRate.h"
#include "desktop/timecapture/views/ufrmExpenseCode.h"
#include "desktop/timecapture/views/ufrmExpenseRates.h"
#include "desktop/timecapture/views/ufrmGLCodes.h"
#include "desktop/timecapture/views/ufrmOutHours.h"
#include "desktop/timecapture/views/ufrmRateCodes.h"
#include "desktop/timecapture/views/ufrmTaxCodes.h"
#include "desktop/timecapture/views/ufrmTermCode.h"
#include "desktop/timecapture/views/ufrmUsers.h"
#include "desktop/timecapture/views/ufrmWorkWeek.h"
#include "desktop/timecapture/views/ufrmaccProduct.h"
#include "desktop/timecapture/views/SetupWindows.h"
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QTableView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <QMdiSubWindow>
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

// QApplication takes argc by reference and keeps using argc and argv for its whole life, so they
// have static storage and outlive every fixture object.
int argc = 1;
char arg0[] = "desktop_timecapture_tests";
char* argv[] = {arg0, nullptr};

} // namespace

// The windows opened from the main window's actions and driven as a user would.
class SetupWindowsTest : public CompanyData {
protected:
    // The order counts: the data folder is set before a window can look for its layout files,
    // QApplication exists before the first widget, and the windows are registered before the main
    // window is made and given them.
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit()); // grid layout files
        // The folder in which EmployeeRatesOfTheChosenEmployee later looks for its saved grid
        // layout.
        QDir().mkpath(settings.filePath("ZYN Tolvan/ZYN719"));
        // A process may hold only one QApplication. If one already exists it is used and app stays
        // null; otherwise the fixture owns one, which goes when the test ends.
        if (!qApp)
            app = std::make_unique<QApplication>(argc, argv);
        CompanyData::SetUp();
        RegisterTimecaptureWindows();
        desk = std::make_unique<TfrmDesktop>();
        desk->resize(1100, 720);
        const auto windows = SetupWindows();
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            desk->SetWindow(it.key(), it.value());
        // A disabled QAction ignores trigger(), so without this open() would find no window.
        desk->EnableActions(true);
    }
    // Widgets have to be destroyed while QApplication still exists, so the main window and the
    // child windows in it go first.
    void TearDown() override { desk.reset(); }

    // The window an action opens (a second start brings the same one to the front).
    TMasterTableWindow* open(const QString& action)
    {
        // An unknown action name is recorded as a failure and gives null rather than a crash.
        // EXPECT does not stop the test, so callers check the result with ASSERT_NE before they
        // use it.
        QAction* a = desk->Action(action);
        EXPECT_NE(a, nullptr) << action.toStdString();
        if (!a)
            return nullptr;
        a->trigger();
        // The window is recognised by its object name, compared without regard to case, because
        // trigger() returns nothing. The result is null if no frame holds such a window or if the
        // one found is not a TMasterTableWindow.
        const QString childName = FindAction(action)->childName;
        for (QMdiSubWindow* sub : desk->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName().compare(childName, Qt::CaseInsensitive) == 0)
                return qobject_cast<TMasterTableWindow*>(sub->widget());
        return nullptr;
    }

    // Types one row as a user would: the append button, the keys, then "&Save" (a choice posts at once).
    void typeRow(TMasterTableWindow& w, const QString& appendCaption, const QString& field, const QString& keys)
    {
        QTest::mouseClick(w.button(appendCaption), Qt::LeftButton);
        QWidget* editor = w.editor(field);
        // ASSERT_NE leaves only this helper, not the calling test, which goes on and then fails at
        // its own checks.
        ASSERT_NE(editor, nullptr) << field.toStdString();
        editor->setFocus();
        // For a choice the keys argument is not used: one Down takes the next entry, so callers
        // pass an empty text and expect the value that this single step selects.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            QTest::keyClick(combo, Qt::Key_Down);
        else
            QTest::keyClicks(editor, keys);
        // The button is looked up by caption and may be absent, in which case there is nothing to
        // click.
        if (w.button("&Save"))
            QTest::mouseClick(w.button("&Save"), Qt::LeftButton);
    }

    // Writes a PNG below the current directory, replacing one of the same name. The widget keeps
    // the new size of 1000 by 560 afterwards, and a failed save fails the test without stopping
    // it.
    void screenshot(QWidget& w, const QString& name)
    {
        const QString folder = QDir::currentPath() + "/screenshots";
        QDir().mkpath(folder);
        // Drawn without showing the main window, whose first paint runs the program's start-up.
        w.resize(1000, 560);
        EXPECT_TRUE(w.grab().save(folder + "/" + name + ".png"));
    }

    // Declared first so that it is destroyed last: the folder is removed only after the main
    // window and the application, which may still use it, are gone.
    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TfrmDesktop> desk;
};

TEST_F(SetupWindowsTest, EachActionOpensItsListWhichTakesARowFromTheKeyboard)
{
    // The two rate lists pick a code instead of taking typed text, so codes have to exist before
    // they are opened.
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION) VALUES ('CONSULT', 'Consulting')");
    // The cases share one database and depend on their order. Setup_ActivityCode adds AUDIT beside
    // CONSULT, and Edit_ActivityRate then expects AUDIT, the alphabetically first of the two; run
    // earlier, it would have only CONSULT to offer. In the same way KM comes before the added
    // PARK. Lower-case codes are expected back in upper case ("std" gives STD), while queries such
    // as ITEMCODE || ':' || INTERNAL also check a value that was never typed, here the 1 in
    // I100:1.
    const struct {
        QString action, objectName, appendCaption, field, keys, query, expected;
    } cases[] = {
        {"Setup_RateCodes", "frmRateCodes", "&Append", "RATEID", "std", "SELECT RATEID FROM RATECODE", "STD"},
        {"Setup_AdminCodes", "frmAdminCodes", "&Append", "ADMINCODE", "lunch", "SELECT ADMINCODE FROM ADMINCODE", "LUNCH"},
        {"Setup_Expensecodes", "frmExpensecode", "&Append", "EXPCODE", "park", "SELECT EXPLINKTO FROM EXPENSECODE WHERE EXPCODE = 'PARK'", "1"},
        {"Setup_ActivityCode", "frmActivityCodes", "&Append", "ACTIVITYCODE", "audit", "SELECT ACTLINKTO FROM ACTIVITY WHERE ACTIVITYCODE = 'AUDIT'", "1"},
        {"Edit_ExpenseRates", "frmExpenseRates", "&Append", "EXPCODE", "", "SELECT EXPCODE FROM EXPENSERATE", "KM"},
        {"Edit_ActivityRate", "frmActivityRates", "&Append", "ACTIVITYCODE", "", "SELECT ACTIVITYCODE FROM ACTIVITYRATE", "AUDIT"},
        {"Setup_TermCodes", "frmTermCode", "&Append", "TERMDAYS", "30", "SELECT TERMDAYS FROM TERMCODES", "30"},
        {"Edit_ItemCodes", "frmAccProduct", "&Add", "ITEMCODE", "I100", "SELECT ITEMCODE || ':' || INTERNAL FROM ACCPRODUCT", "I100:1"},
        {"Edit_GLCodes", "frmGLCodes", "&Append", "GLCODE", "4000", "SELECT GLCODE FROM ACCGLCODES", "4000"},
        {"Setup_Taxcodes", "frmTaxCodes", "&Append", "TAXCODE", "1", "SELECT TAXCODE FROM ACCTAXCODES", "1"},
        {"Setup_WorkWeek", "frmWorkWeek", "&Append", "DESCRIPTION", "Office", "SELECT DESCRIPTION || ':' || WORKHOURS FROM WORKWEEK", "Office:0.00"},
        {"Setup_employee", "frmUsers", "&Append", "EMPID", "e9", "SELECT EMPID || ':' || ENABLED FROM ZYNUSERS", "E9:1"},
    };
    for (const auto& c : cases) {
        TMasterTableWindow* w = open(c.action);
        ASSERT_NE(w, nullptr) << c.action.toStdString();
        EXPECT_EQ(w->objectName(), c.objectName);
        typeRow(*w, c.appendCaption, c.field, c.keys);
        EXPECT_EQ(scalar(c.query), c.expected) << c.action.toStdString();
        // The action is triggered a second time while its window is still open, and the pointer
        // must be the same one.
        EXPECT_EQ(open(c.action), w) << "one window per action";
        screenshot(*w->parentWidget(), c.objectName);
        w->parentWidget()->close();
    }
    // shown() has gathered the messages of the whole loop, so this also fails if any of the other
    // eleven lists raised one.
    EXPECT_EQ(shown(), QStringList({"May be set one of the tax rates as a default tax code"})) << "closing the tax codes";
}

TEST_F(SetupWindowsTest, LedgerColumnsAndRetrievalOnlyWithALedgerLink)
{
    for (int link : {0, 1}) {
        // MATCHING (ID) makes the statement insert the row if ID 1 is missing and update it
        // otherwise, so both passes work on the same row. It runs before the windows are built, as
        // each pass needs windows made under its own setting.
        run(QString("UPDATE OR INSERT INTO SYSTEMOPT (ID, ACCOUNTSLINK) VALUES (1, %1) MATCHING (ID)").arg(link));
        Tfrmaccproduct items;
        TfrmGLCodes gl; // made here: the actions bring back the windows opened before
        // The windows are never shown here, so isVisible() would be false in both passes.
        // isVisibleTo() tells whether the button would appear if its window were shown.
        EXPECT_EQ(items.button("Retrieve from Accounts...")->isVisibleTo(&items), link == 1);
        EXPECT_EQ(gl.button("Retrieve GL Codes...")->isVisibleTo(&gl), link == 1);
        // Without the link the field has no editor at all, rather than a hidden one.
        EXPECT_EQ(items.editor("INTERNAL") != nullptr, link == 1);
        items.close();
        gl.close();
    }
}

TEST_F(SetupWindowsTest, HolidaysOfALoadedYear)
{
    run("INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2026-01-01', 'New Years Day', 2026)");
    auto* calendar = qobject_cast<TfrmCalendar*>(open("Setup_Holiday"));
    ASSERT_NE(calendar, nullptr);
    TfrmCalendar& w = *calendar;
    // Replaces the question for the year with a fixed answer, so creating the calendar does not
    // wait for input.
    w.askYear = [] { return std::optional<QString>("2027"); };
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "Create new Calendar...")
            QTest::mouseClick(b, Qt::LeftButton);
    // South Africa has twelve yearly public holidays, and each of the two falling on a Sunday adds
    // the Monday after it: 12 + 2 = 14.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR WHERE YEARNO = 2027"), "14"); // Goodwill and Human Rights day fall on Sundays
    // One entry is 2026, from the row inserted above, and the other is the 2027 just created. The
    // count is asserted because the next step selects 2026 from this list.
    ASSERT_EQ(w.cbxYear->count(), 2);
    w.cbxYear->setCurrentText("2026");
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "Load holidays")
            QTest::mouseClick(b, Qt::LeftButton);
    // Only the date is typed. The query below expects YEARNO 2026 in the row as well, so the
    // window has to fill in the year itself.
    typeRow(w, "&Append", "CALDATE", "2026-12-31");
    // typeRow() has already saved the row with its date. Typing on in the same row and saving
    // again must change that row, not add another: the query expects exactly one for the date.
    QTest::keyClicks(w.editor("HOLIDAYINFO"), "Year end");
    QTest::mouseClick(w.button("&Save"), Qt::LeftButton);
    EXPECT_EQ(column("SELECT YEARNO || ' ' || HOLIDAYINFO FROM CALENDAR WHERE CALDATE = '2026-12-31'"), QStringList({"2026 Year end"}));
    // The calendar offers its own "&Print" in place of the "Print List" button that other lists
    // have.
    EXPECT_NE(w.button("&Print"), nullptr);
    EXPECT_EQ(w.button("Print List"), nullptr);
    screenshot(*w.parentWidget(), "frmcalendar");
}

TEST_F(SetupWindowsTest, TheWorkWeekWindowOpensAtTopTwoTheOthersAtTen)
{
    // The cases hold functions rather than windows because a widget can be created only once
    // QApplication exists, and because each QMdiArea takes ownership of its window and deletes it
    // at the end of the pass.
    struct Case {
        std::function<TMasterTableWindow*()> make;
        int top;
    } cases[] = {{[] { return new TfrmWorkWeek; }, 2}, {[] { return new TfrmCalendar; }, 10}};
    for (const Case& c : cases) {
        QMdiArea area;
        area.resize(900, 600);
        QMdiSubWindow* sub = area.addSubWindow(c.make());
        // The starting height of 200 differs from both expected tops, so a window that does not
        // place itself when shown fails. The 30 must survive, since only the vertical position may
        // change.
        sub->move(30, 200);
        area.show();
        sub->show();
        EXPECT_EQ(sub->y(), c.top) << sub->widget()->objectName().toStdString();
        EXPECT_EQ(sub->x(), 30);
    }
}

TEST_F(SetupWindowsTest, EmployeeRatesOfTheChosenEmployee)
{
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (4, 'ANN', 'Ann', 1)");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    auto* rates = qobject_cast<TfrmEmployeeRate*>(open("Edit_EmployeeRates"));
    ASSERT_NE(rates, nullptr);
    TfrmEmployeeRate& w = *rates;
    // Loading and ending exclude each other: before a load btnEnd is off, and while rates are
    // loaded the employee cannot be changed. btnEnd releases the choice again.
    EXPECT_FALSE(w.btnEnd->isEnabled());
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    EXPECT_TRUE(w.btnEnd->isEnabled());
    EXPECT_FALSE(w.cbxEmployee->isEnabled());
    typeRow(w, "&Append", "RATEID", "");
    // Only RATEID was chosen. The 4 is the ID of the loaded employee, which the window must put in
    // the row itself, and KM is the only code that this test creates.
    EXPECT_EQ(column("SELECT USERID || ':' || RATEID FROM EMPLOYEERATE"), QStringList({"4:KM"}));
    screenshot(*w.parentWidget(), "frmEmployeeRate");
    QTest::mouseClick(w.btnEnd, Qt::LeftButton);
    EXPECT_TRUE(w.cbxEmployee->isEnabled());
    w.parentWidget()->close();
    // The grid layout must be on disk once the window has closed. The path lies below the
    // XDG_DATA_HOME set in SetUp, so the test leaves the user's own layouts alone.
    EXPECT_TRUE(QFile::exists(settings.path() + "/ZYN Tolvan/ZYN719/EmployeeRates.grid"));
}

TEST_F(SetupWindowsTest, CommitmentAndBandDialogs)
{
    TfrmEmpCommit commits;
    // SetUser() comes before the row is added, because the new row takes its USERID from it: the 3
    // in the expected "3:2026" is never typed.
    commits.SetUser(3);
    typeRow(*commits.commitments(), "&New", "YEARNO", "2026");
    EXPECT_EQ(scalar("SELECT USERID || ':' || YEARNO FROM EMPBILLCOMMIT"), "3:2026");
    screenshot(commits, "EmpCommit");

    run("INSERT INTO WORKWEEK (ID, DESCRIPTION) VALUES (8, 'Shifts')");
    TfrmOutHours bands;
    bands.SetWorkWeek(8);
    EXPECT_EQ(bands.lblTitle->text(), "Work week: Shifts");
    typeRow(*bands.bands(), "New", "DAYNO", "");
    // The 8 comes from SetWorkWeek() and the 1 from a single Down in the choice of days. Day 1 is
    // Monday, as the printed work week in a later test shows.
    EXPECT_EQ(scalar("SELECT WORKWEEK || ':' || DAYNO FROM WORKOUTHOURS"), "8:1");
    screenshot(bands, "OutHours");
}

TEST_F(SetupWindowsTest, GridsShowTheTextsOfTheirCodes)
{
    // The inserted rows hold bare codes, and the checks below expect their texts: TERMTYPE 2 reads
    // "From end of Month", BILLTYPE 2 "No Charge" and WEBID C "Standard User". The narrative joins
    // three fields: 7.125 percent, 30 days and the end of the month.
    run("INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (1, 2, 30, 7.125)");
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BILLTYPE) VALUES ('CONS', 'Consulting', 2)");
    run("INSERT INTO ZYNUSERS (ID, CRMID, EMPID, FULLNAME, ENABLED, WEBID) VALUES (4, 'ANN', 'ANN', 'Ann', 1, 'C')");
    run("INSERT INTO EMPLOYEERATE (USERID, RATETYPE, RATEID, RATEVALUE) VALUES (4, 1, 'CONS', 120)");
    // Collects what the grid displays in the column with this heading, row by row. It reads the
    // view's model and not the table, so it gets the text and not the stored code. An unknown
    // heading gives an empty list, which fails against the expected texts.
    const auto texts = [](TMasterTableWindow* w, const QString& caption) {
        QStringList shown;
        const QAbstractItemModel* model = w->grid()->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                for (int r = 0; r < model->rowCount(); ++r)
                    shown << model->index(r, c).data().toString();
        return shown;
    };
    // Setup_TermCodes occurs twice and its window is not closed in between, so the second case
    // reads another column of the same window.
    const struct {
        QString action, caption;
        QStringList shown;
    } cases[] = {
        {"Setup_TermCodes", "Calculate date from", {"From end of Month"}},
        {"Setup_TermCodes", "Narrative", {"7.125% if paid within 30 days(s) from end of the month"}},
        {"Setup_ActivityCode", "Default Bill Type", {"No Charge"}},
        {"Setup_employee", "Web Access", {"Standard User"}},
    };
    for (const auto& c : cases) {
        TMasterTableWindow* w = open(c.action);
        ASSERT_NE(w, nullptr) << c.action.toStdString();
        EXPECT_EQ(texts(w, c.caption), c.shown) << c.caption.toStdString();
        screenshot(*w->parentWidget(), w->objectName() + "_texts");
    }

    auto* rates = qobject_cast<TfrmEmployeeRate*>(open("Edit_EmployeeRates"));
    ASSERT_NE(rates, nullptr);
    // The rates appear only after loading. The rate row itself holds just the code CONS, and its
    // description has to be found in ACTIVITY.
    QTest::mouseClick(rates->btnLoad, Qt::LeftButton);
    EXPECT_EQ(texts(rates, "Rate Description"), QStringList({"Consulting"}));
    screenshot(*rates->parentWidget(), "frmEmployeeRate_texts");

    run("INSERT INTO WORKWEEK (ID, DESCRIPTION) VALUES (8, 'Shifts')");
    run("INSERT INTO WORKOUTHOURS (WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (8, 6, '00:00', '23:59')");
    TfrmOutHours bands;
    bands.SetWorkWeek(8);
    EXPECT_EQ(texts(bands.bands(), "Day"), QStringList({"Saturday"}));
    screenshot(bands, "OutHours_texts");
}

TEST_F(SetupWindowsTest, TheWorkWeekPrintShowsTheFocusedWeeksBands)
{
    run("INSERT INTO SYSTEMOPT (ID) VALUES (1)");
    run("INSERT INTO WORKWEEK (ID, DESCRIPTION) VALUES (8, 'Shifts')");
    run("INSERT INTO WORKOUTHOURS (WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (8, 1, '18:00', '23:59')");
    // The two bands lie on different days, 1 for Monday and 6 for Saturday, so a print that stops
    // after the first band is noticed.
    run("INSERT INTO WORKOUTHOURS (WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (8, 6, '00:00', '23:59')");
    TMasterTableWindow* w = open("Setup_WorkWeek");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->button("Print List"), Qt::LeftButton);
    // A failed print would leave a message here, and its text is added to the test output.
    EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
    QStringList texts;
    // Reads the text of the prepared pages instead of comparing pictures, and takes in every page
    // so that the checks do not depend on where a page breaks.
    for (int p = 0; p < desk->zynReport.PreparedPages().PageCount(); ++p)
        texts << desk->zynReport.PreparedPages().PageTexts(p);
    const QString printed = texts.join('\n');
    EXPECT_TRUE(printed.contains("Out of hours: Monday") && printed.contains("18:00 - 23:59")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Out of hours: Saturday")) << printed.toStdString();
    // The preview is not handed back by the click, so it is searched for among all widgets of the
    // application.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* preview = qobject_cast<platform::report::PreviewWidget*>(widget))
            screenshot(*preview, "WorkWeekPrint");
}

TEST_F(SetupWindowsTest, PrintListShowsTheListInThePreview)
{
    run("INSERT INTO SYSTEMOPT (ID) VALUES (1)");
    run("INSERT INTO RATECODE (RATEID, DESCRIPTION) VALUES ('STD', 'Standard')");
    TMasterTableWindow* w = open("Setup_RateCodes");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->button("Print List"), Qt::LeftButton);
    EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
    QList<platform::report::PreviewWidget*> previews;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* preview = qobject_cast<platform::report::PreviewWidget*>(widget))
            previews << preview;
    // Exactly one preview may exist; the next line uses it by index, hence the assertion.
    ASSERT_EQ(previews.size(), 1);
    screenshot(*previews[0], "RateCodesPrint");
    EXPECT_EQ(desk->zynReport.Name(), "Rate Codes");

    // Points the report at a template file that does not exist. No message had been shown up to
    // here, so the single one expected below must come from this second print.
    run("UPDATE REPORTS SET REPORTNAME = 'gone.fr3' WHERE REPORTID = 'Rate Codes'");
    QTest::mouseClick(w->button("Print List"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 1) << "a missing template is reported";
}

// Every list shows a row the database refuses with its text and keeps it: the window does not
// close while the row cannot be posted, and Cancel lets it go.
TEST_F(SetupWindowsTest, ARowTheDatabaseRefusesIsShownAndKeptUntilCancelled)
{
    // One exception serves all the tables; the loop adds a trigger to each that raises it.
    run("CREATE EXCEPTION E_KEPT 'Not taken by the office'");
    const struct {
        QString action, appendCaption, field, keys, table;
    } cases[] = {
        {"Setup_RateCodes", "&Append", "RATEID", "std", "RATECODE"},
        {"Setup_AdminCodes", "&Append", "ADMINCODE", "lunch", "ADMINCODE"},
        {"Edit_GLCodes", "&Append", "GLCODE", "4000", "ACCGLCODES"},
        {"Edit_ItemCodes", "&Add", "ITEMCODE", "I100", "ACCPRODUCT"},
        {"Setup_TermCodes", "&Append", "TERMDAYS", "30", "TERMCODES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        // arg() replaces both places of %1, so RATECODE gets a trigger RATECODE_KEPT that refuses
        // every insert into it.
        run(QString("CREATE TRIGGER %1_KEPT FOR %1 BEFORE INSERT AS BEGIN EXCEPTION E_KEPT; END").arg(c.table));
        TMasterTableWindow* w = open(c.action);
        ASSERT_NE(w, nullptr);
        // Messages pile up over the cases, two for each: one from Save and one from the attempt to
        // close. Counting from this value keeps every case independent of those before it.
        const auto before = shown().size();
        typeRow(*w, c.appendCaption, c.field, c.keys);
        ASSERT_EQ(shown().size(), before + 1) << "the refusal is shown on Save";
        EXPECT_TRUE(shown().last().contains("Not taken by the office")) << shown().last().toStdString();
        EXPECT_TRUE(Editing(w->table().data())) << "the refused row stays to be put right";
        screenshot(*w->parentWidget(), w->objectName() + "Refused");

        // Closing tries to post the row once more, is refused again and so shows the second
        // message. close() returning false means that the window stayed open.
        EXPECT_FALSE(w->parentWidget()->close()) << "the typed row is not thrown away on close";
        EXPECT_EQ(shown().size(), before + 2);
        QTest::mouseClick(w->button("Cancel"), Qt::LeftButton);
        EXPECT_TRUE(w->parentWidget()->close());
        QCoreApplication::processEvents();
        EXPECT_TRUE(desk->mdiArea()->subWindowList().isEmpty()) << "the window goes with its frame";
        // Neither Save nor the attempt to close may have left a row behind.
        EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM %1").arg(c.table)), "0");
    }
}

TEST_F(SetupWindowsTest, ADeleteOrRemovalTheDatabaseRefusesIsShownAndTheRowsStay)
{
    run("INSERT INTO RATECODE (RATEID, DESCRIPTION) VALUES ('STD', 'Standard')");
    run("INSERT INTO ACCPRODUCT (ITEMCODE) VALUES ('I100')");
    run("INSERT INTO ACCPRODUCT (ITEMCODE) VALUES ('I200')");
    run("CREATE EXCEPTION E_KEPT 'Kept by the office'");
    // The triggers act on deletes only, so the rows can exist while every attempt to remove them
    // fails.
    for (const char* table : {"RATECODE", "ACCPRODUCT"})
        run(QString("CREATE TRIGGER %1_KEPT FOR %1 BEFORE DELETE AS BEGIN EXCEPTION E_KEPT; END").arg(table));

    TMasterTableWindow* rates = open("Setup_RateCodes");
    ASSERT_NE(rates, nullptr);
    rates->grid()->focusRow(0);
    // The answers are queued before the click, in the order in which the boxes will appear: Yes to
    // the question, OK to the refusal.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    QTest::mouseClick(rates->button("&Delete..."), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 2) << "the question, then the refusal";
    EXPECT_TRUE(shown().last().contains("Kept by the office")) << shown().last().toStdString();
    // The row must remain in the grid as well as in the table, otherwise the list would show a
    // deletion that never took place.
    EXPECT_EQ(rates->grid()->shownRowCount(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RATECODE"), "1");

    // F11 removes every item code in one transaction: refused, it is shown and rolled back
    TMasterTableWindow* items = open("Edit_ItemCodes");
    ASSERT_NE(items, nullptr);
    messages.answer(maker::mrYes).answer(maker::mrOK);
    QTest::keyClick(items, Qt::Key_F11);
    // Two messages are left from the rate code and two are new, so index 2 is the question and the
    // last one the refusal.
    ASSERT_EQ(shown().size(), 4);
    EXPECT_EQ(shown()[2], "Remove all of the selected products. Are you sure ");
    EXPECT_TRUE(shown().last().contains("Kept by the office")) << shown().last().toStdString();
    EXPECT_EQ(items->grid()->shownRowCount(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCPRODUCT"), "2");
    screenshot(*items->parentWidget(), "frmAccProductRemovalRefused");
}

// A new company holds the row of its first log-in (Firebird ID SYSDBA, "System User", no Employee
// ID). A second row with that Firebird ID would never be reached by the log-in: it is refused naming
// the row that has it, and that row takes the employee instead.
TEST_F(SetupWindowsTest, AFirebirdIdAnotherRowHasIsRefusedNamingThatRow)
{
    // No ID is given here, yet the message below names Internal ID 1, which the database assigns
    // to this first row.
    run("INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)"); // as a new company has it
    TMasterTableWindow* w = open("Setup_employee");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->button("&Append"), Qt::LeftButton);
    // typeRow() saves after one field, so the three fields are typed here and saved together. The
    // ID is typed in lower case and must still be found equal to the stored SYSDBA.
    for (const auto& [field, keys] : {std::pair{"EMPID", "e1"}, {"FULLNAME", "Anna Smith"}, {"CRMID", "sysdba"}}) {
        w->editor(field)->setFocus();
        QTest::keyClicks(w->editor(field), keys);
    }
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0], "The Firebird ID \"SYSDBA\" is already given to the row with Internal ID 1 (\"System User\", Employee ID "
                          "none). Give that row its Employee ID and name instead, or type another Firebird ID.");
    EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
    // focusWidget() of the window gives the child that last received the focus within it, even if
    // the window is not the active one on the screen.
    EXPECT_EQ(w->window()->focusWidget(), w->editor("CRMID")) << "the field to put right has the focus";
    EXPECT_TRUE(Editing(w->table().data())) << "what was typed stays";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZYNUSERS"), "1");
    screenshot(*w->parentWidget(), "frmUsersFirebirdIdTaken");

    // as the message says: the row that has the log-in gets the employee
    QTest::mouseClick(w->button("Cancel"), Qt::LeftButton);
    w->grid()->focusRow(0);
    // End puts the cursor behind the present text, so the keys are added to it: "System User"
    // becomes "System User (Anna)", and the empty Employee ID becomes E1.
    for (const auto& [field, keys] : {std::pair{"EMPID", "e1"}, {"FULLNAME", " (Anna)"}}) {
        w->editor(field)->setFocus();
        QTest::keyClick(w->editor(field), Qt::Key_End);
        QTest::keyClicks(w->editor(field), keys);
    }
    QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
    // The one message is still the earlier refusal. The row keeps its own SYSDBA, so the check for
    // a taken ID must not count the row being saved.
    EXPECT_EQ(shown().size(), 1) << "saved without a word";
    EXPECT_EQ(scalar("SELECT CRMID || '|' || EMPID || '|' || FULLNAME FROM ZYNUSERS"), "SYSDBA|E1|System User (Anna)");
}
