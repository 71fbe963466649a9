#include "EntryFixture.h"
#include "desktop/timecapture/TSLog.h"
#include "desktop/timecapture/views/ufrmtslog.h"
#include "platform/firebird/Script.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupModel.h"
#include "testing/ui/MenuTesting.h"
#include "testing/ui/WindowTesting.h"
#include "testing/ui/XlsxCells.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

using namespace desktop;

// Entries around one day: two of E1 on the day (one billed and reversed), one of E2 on the day for a
// customer and an employee deleted since, with no notes, and one each on the days before and after.
class TSLogTest : public EntryFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the inserts below need its open database and refer
        // to the codes C1, E1, A1, X1 and AD1 that are not stored here.
        EntryFixture::SetUp();
        insert("PROJECTS", {{"ID", 20}, {"ACCOUNTNR", "C1"}, {"PROJECTCODE", "P20"}, {"PROJECTTITLE", "Audit"}});
        insert("PROJECTSTAGE", {{"ID", 30}, {"PROJECTID", 20}, {"STAGECODE", "S1"}, {"STAGETITLE", "Fieldwork"}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "GONE"}, {"NAME", "Former Customer"}, {"RATEID", "G1"}});
        insert("ZYNUSERS", {{"EMPID", "EX"}, {"FULLNAME", "Former Employee"}, {"WORKWEEK", 1}, {"ENABLED", 1}});
        // Line totals are quantity times rate: 100 the day before, 150 + 13.50 + 0 on kDay and 100
        // the day after. That gives 163.50 for the day and 363.50 for all three days, the figures
        // the window tests expect.
        entry(kDay.addDays(-1), "E1", "C1", 1, "A1", 1, 1.0, 100.0, "before");
        entry(kDay, "E1", "C1", 1, "A1", 2, 1.5, 100.0, "on the day", {{"PROJECTID", 20}, {"PROJECTSTAGE", 30}});
        entry(kDay, "E1", "C1", 2, "X1", 1, 3.0, 4.5, "travel", {{"BILLED", 1}, {"BILLUNDONE", 1}});
        // An empty notes text means that no BILLINGNOTES row is stored, so this entry also covers
        // the case of an entry without a partner in the notes table.
        entry(kDay, "EX", "GONE", 3, "AD1", 3, 2.0, 0.0, {});
        entry(kDay.addDays(1), "E1", "C1", 1, "A1", 1, 1.0, 100.0, "after");
        // Removed only after their entry is stored. The entry then points at codes without a row,
        // and the list must still show it, with blank names.
        run("DELETE FROM ACCCUSTOMER WHERE ACCOUNTNR = 'GONE'");
        run("DELETE FROM ZYNUSERS WHERE EMPID = 'EX'");
    }

    // Stores one entry and, if it has notes, its notes row under the same id. HOURS is set equal
    // to QTY, so the hours and quantity totals agree in these tests. The internal text is derived
    // from the notes by putting "internal " in front, which lets a test tell the two columns
    // apart.
    void entry(const QDate& day, const QString& emp, const QString& account, int rateType, const QString& code, int billType,
               double qty, double rate, const QString& notes, const QVariantMap& more = {})
    {
        // Ids come from the generator in the order of the calls, and the same value has to go into
        // both tables because it is what ties the notes to the entry.
        const qint64 id = data->zynDB.GenId("GEN_BILLING");
        QVariantMap row{{"ID", id},           {"EMPID", emp},       {"ACCOUNTNR", account}, {"RATETYPE", rateType},
                        {"RATEID", code},     {"BILLTYPE", billType}, {"WORKDATE", day},    {"QTY", qty},
                        {"HOURS", qty},       {"RATE", rate},        {"BILLED", 0},         {"TIMESTART", QTime(9, 0)},
                        {"BILLNO", "TB000001"}};
        // Inserting a map replaces the values of keys that are already there, so a caller can
        // override a default: the travel entry passes BILLED 1 and it wins over the 0 above.
        row.insert(more);
        insert("BILLING", row);
        if (!notes.isEmpty())
            insert("BILLINGNOTES", {{"ID", id}, {"NOTES", notes}, {"WORKTXT", "internal " + notes}});
    }

    // The date 2026-03-05 written out in addLateEntries is the day after this one, so the two have
    // to be changed together.
    static inline const QDate kDay{2026, 3, 4};
};

namespace {

QVariant field(const TransList& list, size_t row, const QString& name)
{
    // Looks the column up by name on each read, so the tests do not depend on the order in which
    // the list delivers its fields.
    return list.rows[row].value(list.fields.indexOf(name));
}

} // namespace

TEST_F(TSLogTest, OneDayListsEveryEntryOfThatDayWithItsDetails)
{
    const TransList list = LoadTransList(kDay, kDay);
    ASSERT_EQ(list.rows.size(), 3u) << "all employees, billed and reversed ones included; not the days around";
    // The order of entries within one day is not relied on. The rows are found by rate code
    // instead, which works because the three codes of kDay are all different.
    QMap<QString, size_t> byCode;
    for (size_t r = 0; r < list.rows.size(); ++r) {
        EXPECT_EQ(field(list, r, "WORKDATE").toDate(), kDay);
        byCode.insert(field(list, r, "RATEID").toString().trimmed(), r);
    }
    // What each entry must show once its codes are resolved. The totals are 1.5 x 100 = 150, 3 x
    // 4.5 = 13.5 and 2 x 0 = 0. AD1 has blank customer and employee names since those rows were
    // deleted, yet its rate type and description still resolve.
    const struct {
        const char* code;
        const char* name;
        const char* employee;
        const char* rateType;
        const char* billType;
        const char* rateDescr;
        double lineTotal;
        const char* notes;
        const char* project;
        const char* stage;
    } cases[] = {
        {"A1", "First Customer", "Employee E1", "Activity", "No Chargeable", "Activity A1", 150.0, "on the day", "Audit", "Fieldwork"},
        {"X1", "First Customer", "Employee E1", "Expense", "Billable", "Travel", 13.5, "travel", "", ""},
        {"AD1", "", "", "Admin", "Do Not Bill", "Filing", 0.0, "", "", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(byCode.contains(c.code)) << c.code;
        const size_t r = byCode.value(c.code);
        EXPECT_EQ(field(list, r, "NAME").toString().trimmed(), c.name) << c.code;
        EXPECT_EQ(field(list, r, "FULLNAME").toString().trimmed(), c.employee) << c.code;
        EXPECT_EQ(field(list, r, "RATETYPETXT").toString().trimmed(), c.rateType) << c.code;
        EXPECT_EQ(field(list, r, "BILLTYPETXT").toString().trimmed(), c.billType) << c.code;
        EXPECT_EQ(field(list, r, "RATEDESCR").toString().trimmed(), c.rateDescr) << c.code;
        EXPECT_DOUBLE_EQ(field(list, r, "LINETOTAL").toDouble(), c.lineTotal) << c.code;
        // Notes are compared without trimming, unlike the names and codes, so a stray blank added
        // to the text would be noticed.
        EXPECT_EQ(field(list, r, "NOTES").toString(), c.notes) << c.code;
        EXPECT_EQ(field(list, r, "PROJECTTITLE").toString().trimmed(), c.project) << c.code;
        EXPECT_EQ(field(list, r, "STAGETITLE").toString().trimmed(), c.stage) << c.code;
    }
    EXPECT_EQ(field(list, byCode.value("X1"), "BILLUNDONE").toInt(), 1);
    EXPECT_EQ(field(list, byCode.value("X1"), "WORKTXT").toString(), "internal travel");
}

TEST_F(TSLogTest, RangeIncludesBothEndsInWorkDateOrder)
{
    // One entry before, three on kDay and one after make five. Only the first and last rows are
    // checked for their date, since the three in between share one.
    const TransList list = LoadTransList(kDay.addDays(-1), kDay.addDays(1));
    ASSERT_EQ(list.rows.size(), 5u);
    EXPECT_EQ(field(list, 0, "WORKDATE").toDate(), kDay.addDays(-1));
    EXPECT_EQ(field(list, 4, "WORKDATE").toDate(), kDay.addDays(1));
    EXPECT_TRUE(LoadTransList(kDay.addDays(2), kDay.addDays(9)).rows.empty());
    EXPECT_TRUE(LoadTransList(kDay.addDays(1), kDay).rows.empty()) << "an end before the start gives nothing";
}

TEST_F(TSLogTest, NotesOfAnyLengthAreReadWhole)
{
    // Thirty days on, no entry of the fixture falls on this day, so the row count must equal the
    // number of texts stored here.
    const QDate day = kDay.addDays(30);
    // Lengths just below, at and just above 1000, then 20001 characters ending in one that takes
    // two bytes in UTF-8. The internal texts are nine characters longer, so they run from 1008 to
    // 20010. Each text uses its own letter, so a mix-up between rows would show.
    const QString sizes[] = {QString(999, 'a'), QString(1000, 'b'), QString(1001, 'c'), QString(20000, 'd') + QString::fromUtf8("é")};
    for (const QString& text : sizes)
        entry(day, "E1", "C1", 1, "A1", 1, 1.0, 100.0, text);
    const TransList list = LoadTransList(day, day);
    ASSERT_EQ(list.rows.size(), std::size(sizes));
    QStringList notes, internal;
    // Both lists are filled in row order, because the comparison by id further down pairs them
    // with the ids by position.
    for (size_t r = 0; r < list.rows.size(); ++r) {
        notes << field(list, r, "NOTES").toString();
        internal << field(list, r, "WORKTXT").toString();
    }
    for (const QString& text : sizes) {
        EXPECT_TRUE(notes.contains(text)) << text.size();
        EXPECT_TRUE(internal.contains("internal " + text)) << text.size();
    }
    // The same notes read later by the entries' ids.
    std::vector<qint64> ids;
    for (size_t r = 0; r < list.rows.size(); ++r)
        ids.push_back(field(list, r, "ID").toLongLong());
    // The answer is expected to line up with the ids asked for, one value per id, which is why the
    // sizes are checked before any value is read by index.
    const std::vector<QVariant> byId = LoadTransNotes(ids, TransNote::Notes, day, day);
    const std::vector<QVariant> internalById = LoadTransNotes(ids, TransNote::WorkText, day, day);
    ASSERT_EQ(byId.size(), ids.size());
    ASSERT_EQ(internalById.size(), ids.size());
    for (size_t r = 0; r < ids.size(); ++r) {
        EXPECT_EQ(byId[r].toString(), notes[static_cast<qsizetype>(r)]) << r;
        EXPECT_EQ(internalById[r].toString(), internal[static_cast<qsizetype>(r)]) << r;
    }
}

// The notes apart from the entries: the list without them, then those of chosen entries in their
// order, by ids for a few and in one pass over the range for many.
TEST_F(TSLogTest, DeferredNotesAreReadByIdOrOverTheRange)
{
    // The full list serves as the reference: the deferred one must match it in fields, row count,
    // row order and computed columns, and differ only in that both notes columns are null.
    const TransList full = LoadTransList(kDay.addDays(-1), kDay.addDays(1));
    const TransList deferred = LoadTransList(kDay.addDays(-1), kDay.addDays(1), TransListNotes::Deferred);
    ASSERT_EQ(deferred.fields, full.fields);
    ASSERT_EQ(deferred.rows.size(), full.rows.size());
    std::vector<qint64> ids;
    QStringList fullNotes, fullInternal;
    for (size_t r = 0; r < full.rows.size(); ++r) {
        EXPECT_TRUE(field(deferred, r, "NOTES").isNull() && field(deferred, r, "WORKTXT").isNull()) << r;
        EXPECT_EQ(field(deferred, r, "ID"), field(full, r, "ID")) << "the same order";
        EXPECT_EQ(field(deferred, r, "RATEDESCR"), field(full, r, "RATEDESCR"));
        EXPECT_EQ(field(deferred, r, "LINETOTAL"), field(full, r, "LINETOTAL"));
        ids.push_back(field(full, r, "ID").toLongLong());
        fullNotes << field(full, r, "NOTES").toString();
        fullInternal << field(full, r, "WORKTXT").toString();
    }
    // Reversing makes the order asked differ from the order of the list, so a reader that returned
    // notes in list order would fail. The three lists are paired by position and have to be
    // reversed together.
    std::reverse(ids.begin(), ids.end());
    std::reverse(fullNotes.begin(), fullNotes.end());
    std::reverse(fullInternal.begin(), fullInternal.end());
    // An id without an entry must still take up a place in the answer, with an empty value, or
    // everything after it would shift by one.
    ids.push_back(999999); // no such entry
    fullNotes << QString();
    fullInternal << QString();

    // By ids: in the order asked, an entry without notes (or gone) with none. Over the range: more
    // ids than one pass by ids takes, each id as often as asked.
    std::vector<qint64> many;
    // Repeats the six ids until there are more than 3000. At exactly 3000 the loop runs once more,
    // so it ends with 3006 ids, each of them 501 times.
    while (many.size() <= 3000)
        many.insert(many.end(), ids.begin(), ids.end());
    // The expected lists are held by reference, so they must outlive this table and stay unchanged
    // while it is in use.
    const struct {
        TransNote note;
        const QStringList& expected;
    } notes[] = {{TransNote::Notes, fullNotes}, {TransNote::WorkText, fullInternal}};
    for (const auto& n : notes) {
        for (const std::vector<qint64>* asked : {&ids, &many}) {
            const std::vector<QVariant> read = LoadTransNotes(*asked, n.note, kDay.addDays(-1), kDay.addDays(1));
            ASSERT_EQ(read.size(), asked->size());
            // The long request repeats the short one, so position i expects the value at i modulo
            // 6: position 6 is the first id again and position 11 the one that does not exist.
            for (size_t i = 0; i < asked->size(); ++i)
                EXPECT_EQ(read[i].toString(), n.expected[static_cast<qsizetype>(i % ids.size())]) << i;
        }
    }
}

// The window, driven by keyboard.
class TSLogWindow : public TSLogTest {
protected:
    void SetUp() override
    {
        TSLogTest::SetUp();
        // Set before the application and the window are made, so data paths that Qt takes from
        // this variable lie in the temporary folder and not in the user's own.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        app = testing_support::MakeTestApplication();
        window = new TfrmTSLog;
        // The window calls these two functions instead of showing a file dialog or starting a
        // program. The first returns whatever exportName holds at the time of the click, and the
        // second only records the path.
        window->AskExportFile = [this] { return exportName; };
        window->OpenFile = [this](const QString& file) { opened << file; };
        window->show();
        window->activateWindow();
        // Focus and key events depend on the window being active, so the tests must not start
        // before that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        // The window has to go before the application, since no widget may outlive it. Where a
        // test has set the pointer to null because the window freed itself, the delete does
        // nothing.
        delete window;
        app.reset();
        TSLogTest::TearDown();
    }

    // Puts a date into a date editor that has the focus and leaves it with Enter.
    static void typeDate(QDateEdit* editor, const QDate& date)
    {
        // The date itself is set in code; it is Enter that makes the editor be left as a user
        // would leave it. Leaving the start copies its date to the end, so a test that wants a
        // range must set the start first and the end second.
        editor->setFocus(Qt::TabFocusReason);
        editor->setDate(date);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    void screenshot(const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png");
    }

    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
    // Owned by the fixture until the window is closed by a test, which must then set this to null.
    TfrmTSLog* window = nullptr;
    // An empty name stands for a file question that was cancelled.
    QString exportName;
    QStringList opened;
};

TEST_F(TSLogWindow, LoadsTheRangeWithFormattedSumsThatFollowTheFilter)
{
    EXPECT_EQ(window->windowTitle(), "Timesheet Log(s)");
    // The window starts from today's date and not from kDay, so the expected first and last day of
    // the month are worked out here at run time.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(window->edtDateStart->date(), QDate(today.year(), today.month(), 1)) << "the current month";
    EXPECT_EQ(window->edtDateEnd->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_EQ(window->cxGridTrans->shownRowCount(), 0) << "nothing loads by itself";

    typeDate(window->edtDateStart, kDay);
    EXPECT_EQ(window->edtDateEnd->date(), kDay) << "leaving the start copies it to the end";
    EXPECT_EQ(QApplication::focusWidget(), window->edtDateEnd) << "Enter moves on";
    QTest::keyClick(window->btnLoad, Qt::Key_Space);
    platform::ui::DataGrid* grid = window->cxGridTrans;
    ASSERT_EQ(grid->shownRowCount(), 3);
    // 150 + 13.50 + 0 gives 163.50, and 1.5 + 3 + 2 gives a quantity of 6.50.
    EXPECT_EQ(grid->footerText("LINETOTAL"), "163.50");
    EXPECT_EQ(grid->footerText("QTY"), "6.50");
    EXPECT_EQ(grid->footerText("HOURSNOCHARGE"), "-") << "zero shows as a dash";
    QTableView* view = grid->view();
    const int rate = grid->model()->columnOf("RATE");
    QStringList rates;
    for (int r = 0; r < grid->shownRowCount(); ++r)
        rates << view->model()->index(r, rate).data().toString();
    // Sorted as text because the order within the day is not fixed. The dash is the rate of 0 on
    // the AD1 entry and sorts before the digits.
    rates.sort();
    EXPECT_EQ(rates, (QStringList{"-", "100.00", "4.50"}));
    for (const char* hidden : {"EMPID", "BILLED", "BILLUNDONE", "WORKTXT", "TERMSPAYMENT", "PROJECTCODE"})
        EXPECT_TRUE(view->isColumnHidden(grid->model()->columnOf(hidden))) << hidden;
    for (const char* shown : {"BILLNO", "NAME", "NOTES", "LINETOTAL", "PROJECTTITLE", "STAGETITLE"})
        EXPECT_FALSE(view->isColumnHidden(grid->model()->columnOf(shown))) << shown;

    // Of the three entries of the day only A1 has the rate type Activity, so one row and its
    // 150.00 remain.
    QLineEdit* filter = grid->filterEditor("RATETYPETXT");
    filter->setFocus();
    QTest::keyClicks(filter, "Activity");
    QApplication::processEvents();
    EXPECT_EQ(grid->shownRowCount(), 1);
    EXPECT_EQ(grid->footerText("LINETOTAL"), "150.00") << "the totals follow the filter";
    screenshot("tslog");

    // A wider range after a filter: the grid keeps the filter.
    filter->clear();
    // With the filter cleared, all five entries count: 163.50 for kDay plus 100 from each
    // neighbouring day. The start comes first, as leaving it overwrites the end.
    typeDate(window->edtDateStart, kDay.addDays(-1));
    typeDate(window->edtDateEnd, kDay.addDays(1));
    window->LoadTransactions();
    EXPECT_EQ(grid->shownRowCount(), 5);
    EXPECT_EQ(grid->footerText("LINETOTAL"), "363.50");
}

TEST_F(TSLogWindow, ExportAddsTheExtensionAndOpensTheFileUnlessTheAnswerIsNo)
{
    typeDate(window->edtDateStart, kDay);
    window->LoadTransactions();
    // A name without an extension gets .xlsx, while one that has an extension keeps it, even an
    // unrelated one. Anything but a No opens the file, including mrNone.
    const struct {
        const char* typed;
        const char* written;
        int answer;
        bool opens;
    } cases[] = {
        {"log", "log.xlsx", maker::mrYes, true},
        {"log.dat", "log.dat", maker::mrNo, false},
        {"other.xlsx", "other.xlsx", maker::mrNone, true}, // the dialog could not be shown: not a No
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a file left by the case before cannot make this one pass.
        QTemporaryDir folder;
        exportName = folder.filePath(c.typed);
        opened.clear();
        messages.answer(c.answer);
        window->btnExport->click();
        QFile file(folder.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.typed;
        // An xlsx workbook is a zip archive, and those begin with the letters PK. The check holds
        // for log.dat as well: the extension does not change what is written.
        EXPECT_TRUE(file.read(2) == "PK") << "a workbook: " << c.typed;
        EXPECT_EQ(messages.asked().last().content, "Would you like to open the Excel file now ");
        EXPECT_EQ(opened, c.opens ? QStringList{folder.filePath(c.written)} : QStringList{}) << c.typed;
    }
    // With no name given the button must do nothing at all, so even the question about opening the
    // file must not appear.
    exportName.clear();
    const int asked = messages.asked().size();
    window->btnExport->click();
    EXPECT_EQ(messages.asked().size(), asked) << "no name, no export";
}

TEST_F(TSLogWindow, AFailedLoadEmptiesTheListAndSaysWhy)
{
    typeDate(window->edtDateStart, kDay);
    window->LoadTransactions();
    ASSERT_EQ(window->cxGridTrans->shownRowCount(), 3);
    // The connection is cut after a load that worked, so there are three rows to lose. Leaving
    // them in place would show entries that do not belong to the failed request.
    data->zynDB.Disconnect();
    window->LoadTransactions();
    EXPECT_EQ(window->cxGridTrans->shownRowCount(), 0);
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(shown().last(), "The transactions could not be loaded");
    EXPECT_FALSE(messages.asked().last().content.isEmpty()) << "with the database's own text";
}

TEST_F(TSLogWindow, ColumnChooserShowsAHiddenColumnAndResetBringsTheDesignBack)
{
    platform::ui::DataGrid* grid = window->cxGridTrans;
    const int billed = grid->model()->columnOf("BILLED");
    ASSERT_TRUE(grid->view()->isColumnHidden(billed));
    window->btnColumns->click();
    auto* chooser = grid->findChild<QDialog*>("ColumnChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_NEAR(chooser->windowOpacity(), 200.0 / 255.0, 0.01);
    auto* list = chooser->findChild<QListWidget*>("lstColumns");
    // The chooser lists hidden columns along with the shown ones, so its count equals that of the
    // model and not that of the visible header.
    ASSERT_EQ(list->count(), grid->model()->columnCount());
    const QList<QListWidgetItem*> found = list->findItems("Billed", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->checkState(), Qt::Unchecked);
    // Space toggles the current item, so the item has to be made current and the list focused
    // before the key is sent.
    list->setCurrentItem(found[0]);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(grid->view()->isColumnHidden(billed)) << "ticked, the column shows";
    chooser->grab().save(QDir(QDir::currentPath()).filePath("screenshots/tslog_columns.png"));
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_FALSE(chooser->isVisible());

    // BILLED is visible at this point because of the tick above, so finding it hidden again shows
    // that the reset undid a real change.
    window->btnReset->click();
    EXPECT_TRUE(grid->view()->isColumnHidden(billed)) << "the designed layout is back";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Esc closes";
    window = nullptr; // freed on close
}

TEST_F(TSLogWindow, GroupsByEmployeeAndRateTypeWithTheirSumsAndExportsThemSo)
{
    typeDate(window->edtDateStart, kDay.addDays(-1));
    typeDate(window->edtDateEnd, kDay.addDays(1));
    QTest::keyClick(window->btnLoad, Qt::Key_Space);
    platform::ui::DataGrid* grid = window->cxGridTrans;
    ASSERT_EQ(grid->shownRowCount(), 5);
    const platform::ui::GridModel* model = grid->model();
    const int employee = model->columnOf("FULLNAME");

    // The employee's header by mouse, the rate type of the focused cell by the keyboard's menu key.
    QHeaderView* header = grid->view()->horizontalHeader();
    // Five pixels inside the left edge of the section and halfway down, so the click falls on this
    // column's header and not on the border with its neighbour.
    const QPoint onEmployee(header->sectionViewportPosition(employee) + 5, header->height() / 2);
    EXPECT_EQ(testing_support::ChooseFromContextMenu(header->viewport(), onEmployee, QContextMenuEvent::Mouse),
              "Group by this column");
    QTreeView* tree = grid->groupView();
    ASSERT_TRUE(tree->isVisible());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down); // the first group line, then its row
    QTest::keyClick(tree, Qt::Key_Down);
    // The keys above move between lines only. The column has to be chosen as well, since the menu
    // groups by the column of the focused cell.
    tree->setCurrentIndex(tree->currentIndex().siblingAtColumn(model->columnOf("RATETYPETXT")));
    const QPoint onCell = tree->visualRect(tree->currentIndex()).center();
    EXPECT_EQ(testing_support::ChooseFromContextMenu(tree->viewport(), onCell, QContextMenuEvent::Keyboard),
              "Group by this column");
    // The order matters: the first field is the outer level and each later one is nested inside
    // it.
    ASSERT_EQ(grid->groupedFields(), (QStringList{"FULLNAME", "RATETYPETXT"}));

    // Every line with the sums of line total, hours, hours no charge and quantity in the grid's format.
    using Kind = platform::ui::GridGroupModel::LineKind;
    const platform::ui::GridGroupModel* groups = grid->groupModel();
    QStringList lines;
    // Turns the grouped grid into plain lines of text: the caption for a group, the indented rate
    // code for a row, and "= " with four sums for a footer. A row line is read from the flat
    // view's model through shownRow, so both views must agree on the numbering.
    groups->forEachLine([&](const platform::ui::GridGroupModel::Line& line) {
        if (line.kind == Kind::Group)
            lines << line.text;
        else if (line.kind == Kind::Row)
            lines << "  " + grid->view()->model()->index(line.shownRow, model->columnOf("RATEID")).data().toString().trimmed();
        else {
            QStringList sums;
            for (const char* field : {"LINETOTAL", "HOURS", "HOURSNOCHARGE", "QTY"})
                sums << groups->footerText(line.index, model->columnOf(field));
            lines << "= " + sums.join(' ');
        }
    });
    // The deleted employee's group has a blank name and comes first. Footers close from the inside
    // out, so the rate type's sums precede the employee's. For Activity, 100 + 150 + 100 gives
    // 350.00 and 1 + 1.5 + 1 gives 3.50; adding Expense with 13.50 and 3.00 makes 363.50 and 6.50
    // for the employee.
    EXPECT_EQ(lines, (QStringList{
                         "Employee Name :  (1 row)",
                         "Rate Type : Admin (1 row)", "  AD1", "= - 2.00 - 2.00",
                         "= - 2.00 - 2.00",
                         "Employee Name : Employee E1 (4 rows)",
                         "Rate Type : Activity (3 rows)", "  A1", "  A1", "  A1", "= 350.00 3.50 - 3.50",
                         "Rate Type : Expense (1 row)", "  X1", "= 13.50 3.00 - 3.00",
                         "= 363.50 6.50 - 6.50",
                     }));
    EXPECT_EQ(grid->footerText("LINETOTAL"), "363.50");

    // A filter narrows the groups; the filter box reads it.
    QLineEdit* filter = grid->filterEditor("RATETYPETXT");
    filter->setFocus();
    // X1 is the only expense, so the deleted employee's group and the Activity group disappear
    // completely instead of staying as empty headings.
    QTest::keyClicks(filter, "Expense");
    QApplication::processEvents();
    EXPECT_EQ(grid->filterBoxText(), "Rate Type = Expense");
    EXPECT_EQ(groups->groupLines().size(), 2) << "Employee E1 and its Expense group only";
    EXPECT_EQ(grid->footerText("LINETOTAL"), "13.50");
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/tslog_grouped.png");

    // The export writes the grid as it reads: group lines, rows and footers.
    QTemporaryDir folder;
    exportName = folder.filePath("grouped");
    messages.answer(maker::mrNo);
    window->btnExport->click();
    const QStringList cells = testing_support::XlsxCells(folder.filePath("grouped.xlsx"));
    // Hidden columns take no place in the sheet, and the order is the visual one, which can differ
    // from the model's. With two shown columns before a field, place is 2 and the letter is C. The
    // sum gives a letter for the first 26 shown columns.
    const auto column = [&](const char* field) {
        // The letter of a shown column in the sheet: shown columns in their order from A.
        int place = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int c = header->logicalIndex(visual);
            if (c == model->columnOf(field))
                return QString(QChar('A' + place));
            if (!header->isSectionHidden(c))
                ++place;
        }
        return QString();
    };
    // The groups start in row 2: employee, rate type, the entry itself in row 4, then the rate
    // type's footer in row 5 and the employee's in row 6. Numbers are expected as values, 13.5 and
    // 3, not in the grid's format of 13.50 and 3.00.
    EXPECT_TRUE(cells.contains("A2=Employee Name : Employee E1 (1 row)"));
    EXPECT_TRUE(cells.contains("A3=Rate Type : Expense (1 row)"));
    EXPECT_TRUE(cells.contains(column("NAME") + "4=First Customer"));
    EXPECT_TRUE(cells.contains(column("LINETOTAL") + "4=13.5"));
    EXPECT_TRUE(cells.contains(column("LINETOTAL") + "5=13.5")) << "the rate type's footer";
    EXPECT_TRUE(cells.contains(column("QTY") + "6=3")) << "the employee's footer";
    EXPECT_FALSE(cells.join('|').contains("7=")) << "nothing more";

    // Both groupings removed from the panel: the flat list of what the filter lets through.
    for (const char* field : {"group_FULLNAME", "group_RATETYPETXT"}) {
        auto* entry = grid->findChild<QToolButton*>(field);
        ASSERT_NE(entry, nullptr) << field;
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    EXPECT_FALSE(grid->isGrouped());
    EXPECT_TRUE(grid->view()->isVisible());
    EXPECT_EQ(grid->shownRowCount(), 1);

    // "Reset Grid" brings the designed layout back, which groups nothing.
    grid->groupBy("NAME");
    ASSERT_TRUE(grid->isGrouped());
    window->btnReset->click();
    EXPECT_FALSE(grid->isGrouped());
    EXPECT_TRUE(grid->view()->isVisible());
}

namespace {

// 300 entries of E1 on the day after kDay, with the notes "late 0" .. "late 299": more rows than the
// first screen reads the notes of.
void addLateEntries(platform::firebird::Database& db)
{
    // One block run by the server stores all 300 entries with their notes, the counter going from
    // 0 to 299. Each is worth 1 x 100. The date is fixed to the day after kDay and has to follow
    // if that constant changes.
    platform::firebird::ExecuteImmediate(db, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID BIGINT; BEGIN WHILE (I < 300) DO BEGIN "
        "ID = GEN_ID(GEN_BILLING, 1); "
        "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATETYPE, RATEID, BILLTYPE, WORKDATE, QTY, HOURS, RATE, BILLED, "
        "TIMESTART, BILLNO) VALUES (:ID, 'E1', 'C1', 1, 'A1', 1, '2026-03-05', 1, 1, 100, 0, '09:00', 'TB000001'); "
        "INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, 'late ' || :I, 'internal late ' || :I); "
        "I = I + 1; END END");
}

} // namespace

// The notes are read as they are wanted: the first screen shows them, a filter on them and the
// export have those of every row.
TEST_F(TSLogWindow, NotesAreThereForTheFirstScreenTheFilterAndTheExport)
{
    addLateEntries(data->zynDB);
    typeDate(window->edtDateStart, kDay);
    typeDate(window->edtDateEnd, kDay.addDays(1));
    QTest::keyClick(window->btnLoad, Qt::Key_Space);
    platform::ui::DataGrid* grid = window->cxGridTrans;
    // Three entries on kDay, the fixture's one on the day after and the 300 late ones. The total
    // below follows from them: 163.50 + 100 + 30,000 = 30,263.50.
    ASSERT_EQ(grid->shownRowCount(), 304);
    const int notes = grid->model()->columnOf("NOTES");
    QStringList firstDay;
    // The list is in work date order, so the first three rows are those of kDay. Their order among
    // themselves is open, hence the sort; the empty text belongs to AD1.
    for (int r = 0; r < 3; ++r)
        firstDay << grid->view()->model()->index(r, notes).data().toString();
    firstDay.sort();
    EXPECT_EQ(firstDay, (QStringList{"", "on the day", "travel"}));
    EXPECT_EQ(grid->footerText("LINETOTAL"), "30,263.50") << "the sums are over every row";

    QLineEdit* filter = grid->filterEditor("NOTES");
    filter->setFocus();
    // Typed in capitals to show that case is ignored. The text may stand anywhere in the note, but
    // "late 129" does not match, as "late " must come directly before 29.
    QTest::keyClicks(filter, "LATE 29");
    QApplication::processEvents();
    EXPECT_EQ(grid->shownRowCount(), 11) << "late 29 and late 290 .. 299";
    grid->setFilterText("WORKTXT", "internal late 299");
    QApplication::processEvents();
    EXPECT_EQ(grid->shownRowCount(), 1) << "the hidden internal notes filter too";
    // Both filters are removed before the export, since it writes what the grid shows and the
    // checks below look for notes from both days.
    grid->setFilterText("WORKTXT", QString());
    filter->clear();
    QApplication::processEvents();

    QTemporaryDir folder;
    exportName = folder.filePath("log.xlsx");
    messages.answer(maker::mrNo);
    window->btnExport->click();
    QProcess unzip;
    // Prints the sheet's XML to standard output, which needs the unzip program on the machine. The
    // notes are searched for in the sheet itself, so the check relies on texts being written
    // there.
    unzip.start("unzip", {"-p", exportName, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // The "<" begins the closing tag, so the note must end right after its number. The numbers 0,
    // 150 and 299 take in the start, middle and end of the late entries, far beyond the first
    // screen.
    for (const char* text : {"on the day", "travel", "late 0<", "late 150<", "late 299<"})
        EXPECT_TRUE(sheet.contains(text)) << text;
    EXPECT_EQ(messages.asked().last().content, "Would you like to open the Excel file now ");
}

// Notes that cannot be read when wanted leave their rows' notes empty, are said once, and stop the export.
TEST_F(TSLogWindow, NotesThatCannotBeReadAreSaidOnceAndStopTheExport)
{
    addLateEntries(data->zynDB);
    typeDate(window->edtDateStart, kDay);
    typeDate(window->edtDateEnd, kDay.addDays(1));
    window->LoadTransactions();
    platform::ui::DataGrid* grid = window->cxGridTrans;
    ASSERT_EQ(grid->shownRowCount(), 304);
    // Cut after the load, so the rows are there and the first screen's notes have been read, while
    // those further down can no longer be fetched.
    data->zynDB.Disconnect();
    const int asked = messages.asked().size();

    grid->view()->setFocus();
    // Ctrl+End jumps to the last row, whose notes have not been read, and so makes the grid want
    // them.
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->focusedValue("NOTES"), QVariant()) << "the last rows' notes were not read with the first screen";
    QApplication::processEvents();
    // Row 302 is the last but one of rows 0 to 303. Asking for a second unread note must not
    // produce a second message, which the count below confirms.
    EXPECT_EQ(grid->view()->model()->index(302, grid->model()->columnOf("NOTES")).data().toString(), "");
    QApplication::processEvents();
    ASSERT_EQ(messages.asked().size(), asked + 1) << "said once";
    EXPECT_EQ(shown().last(), "The notes could not be loaded");
    EXPECT_FALSE(messages.asked().last().content.isEmpty()) << "with the database's own text";

    QTemporaryDir folder;
    exportName = folder.filePath("log.xlsx");
    // The export needs the notes of all rows, so it fails as a whole and leaves no file behind,
    // instead of writing a workbook with notes left out.
    window->btnExport->click();
    EXPECT_EQ(shown().last(), "The grid could not be exported");
    EXPECT_TRUE(messages.asked().last().content.contains("The notes could not be loaded"));
    EXPECT_FALSE(QFile::exists(exportName));
}
