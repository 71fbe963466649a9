/*
 * Puts a DataGrid through its flat-list duties: showing rows from a database dataset or from
 * memory, filtering, summing, sorting, choosing, editing, saving layouts and reading slow fields
 * late. Results are read from the view's model, so they are what a user would see after filter and
 * sort, and signal spies check how a change was announced where that matters. Most tests share one
 * small sample grid; those about widths, kinds of values, editing or deferred reading build their
 * own. Several leave a screenshot in a folder under the working directory.
 */
#include "platform/ui/DataGrid.h"

#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// The tests address columns by their place in this list: 0 CODE, 1 NAME, 2 BLOCKED, 3 AMOUNT, 4
// ID. A new column in the middle would shift those numbers.
const QList<GridColumn> kColumns = {
    {.field = "CODE", .caption = "Code", .width = 70},
    {.field = "NAME", .caption = "Name", .width = 140},
    {.field = "BLOCKED", .caption = "Blocked", .width = 50, .kind = ColumnKind::Check},
    {.field = "AMOUNT", .caption = "Amount", .width = 80, .summary = GridSummary::Sum},
    {.field = "ID", .caption = "Id", .visible = false},
};

std::vector<QVariantList> sampleRows()
{
    // The last amount is an empty value, not zero. It adds nothing to the sum, 10.5 + 20.25 + 4.0
    // = 34.75, but has a place of its own when sorted.
    return {{1, "C1", "Alpha", 0, 10.5}, {2, "C2", "Beta", 1, 20.25}, {3, "C3", "Alphabet", 0, 4.0}, {4, "C4", "Gamma", 0, QVariant()}};
}

QStringList shownColumn(const DataGrid& grid, int column)
{
    // The column is the logical number, so moving columns on screen does not change what is read;
    // the rows come in the order the view has them.
    QStringList texts;
    for (int r = 0; r < grid.shownRowCount(); ++r)
        texts << grid.view()->model()->index(r, column).data().toString();
    return texts;
}

// The captions from left to right as the user sees them.
QStringList visibleOrder(const DataGrid& grid)
{
    const QHeaderView* header = grid.view()->horizontalHeader();
    QStringList captions;
    for (int v = 0; v < header->count(); ++v) {
        // v counts positions on the screen; the header translates each into the logical number by
        // which captions and hidden state are kept.
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            captions << grid.model()->columns()[logical].caption;
    }
    return captions;
}

// The grid most tests start from: sample rows, filter row visible, already shown, and no row
// focused.
struct SampleGrid {
    DataGrid grid;
    SampleGrid()
    {
        grid.showRows({"ID", "CODE", "NAME", "BLOCKED", "AMOUNT"}, sampleRows(), kColumns);
        grid.setFilterRowVisible(true);
        grid.resize(500, 300);
        grid.show();
    }
};

} // namespace

// Ties the grid to a dataset on a temporary database. Focusing a row in the grid must move the
// dataset's current record, so that an edit made through the dataset changes the row the user sees
// focused.
TEST(DataGrid, ShowsTheRowsOfADatasetAndMovesItsCurrentRecordWithTheFocus)
{
    const TempDatabase company = TempDatabase::Company();
    platform::firebird::Database db;
    company.connect(db);
    Transaction read(db, TransactionKind::Read);
    Transaction write(db, TransactionKind::Write);
    {
        Query insert(db, write, "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, BLOCKED) VALUES (:A, :N, :B)");
        // One query serves both rows; its parameters are set anew before each run.
        for (const auto& [account, name, blocked] : {std::tuple{"ACC01", "First", 0}, {"ACC02", "Second", 1}}) {
            insert.SetParam("A", account);
            insert.SetParam("N", name);
            insert.SetParam("B", blocked);
            insert.ExecQuery();
        }
        // The dataset reads through the other transaction, which cannot see these rows until they
        // are committed.
        write.Commit();
    }
    Dataset customers(db, read, write);
    // The sort order in the query makes ACC02 the second row, which the row numbers below rely on.
    customers.SelectSQL = "SELECT ACCOUNTNR, NAME, BLOCKED FROM ACCCUSTOMER ORDER BY ACCOUNTNR";
    customers.TableName = "ACCCUSTOMER";
    customers.KeyFields = {"ACCOUNTNR"};
    customers.Open();

    DataGrid grid;
    grid.showDataset(customers, {{.field = "ACCOUNTNR", .caption = "Account No."},
                                 {.field = "NAME", .caption = "Customer Name"},
                                 {.field = "BLOCKED", .caption = "Blocked", .kind = ColumnKind::Check}});
    EXPECT_EQ(grid.shownRowCount(), 2);
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal).toString(), "Customer Name");
    // The check column gives its value as a check state: BLOCKED is 1 for the second account,
    // hence Checked.
    EXPECT_EQ(grid.view()->model()->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The dataset's own field is read right after this to show that its record moved too; Edit
    // below then works on ACC02.
    grid.focusRow(1);
    EXPECT_EQ(grid.focusedValue("ACCOUNTNR").toString(), "ACC02");
    EXPECT_EQ(customers.FieldByName("ACCOUNTNR").AsString(), "ACC02");

    // A change posted through the dataset shows after reload, on the same focused row.
    customers.Edit();
    customers.SetField("NAME", "Second Ltd");
    customers.Post();
    // The grid takes up the posted name when told to reload, and must find the focused record
    // again rather than start at the top.
    grid.reload();
    EXPECT_EQ(grid.focusedValue("NAME").toString(), "Second Ltd");
    EXPECT_EQ(shownColumn(grid, 1), QStringList({"First", "Second Ltd"}));
}

// Follows rows and footer through two filters that add up and are then taken away one by one.
TEST(DataGrid, FilterRowNarrowsTheRowsAndTheFooterSumsWhatIsShown)
{
    SampleGrid s;
    EXPECT_EQ(s.grid.footerText("AMOUNT"), "34.75");
    // A column without a summary has an empty footer text. The amount in the next check is shown
    // with two decimals although the value is 10.5.
    EXPECT_EQ(s.grid.footerText("NAME"), "");
    EXPECT_EQ(s.grid.view()->model()->index(0, 3).data().toString(), "10.50");

    // The text may stand anywhere in the name and case is ignored: Alpha and Alphabet pass, and
    // their amounts 10.50 + 4.00 make 14.50.
    QTest::keyClicks(s.grid.filterEditor("NAME"), "alpha");
    EXPECT_EQ(shownColumn(s.grid, 0), QStringList({"C1", "C3"}));
    EXPECT_EQ(s.grid.footerText("AMOUNT"), "14.50");

    // Beta is the one blocked row, but the name filter still holds "alpha", so nothing passes
    // both. The sum is then 0.00 and not an empty text.
    s.grid.setFilterText("BLOCKED", "1"); // a check column filters on 1 or 0
    EXPECT_EQ(s.grid.shownRowCount(), 0);
    EXPECT_EQ(s.grid.footerText("AMOUNT"), "0.00");
    s.grid.setFilterText("NAME", "");
    EXPECT_EQ(shownColumn(s.grid, 0), QStringList({"C2"}));

    // Setting a summary at run time takes effect at once, and the count covers the shown rows: one
    // of four.
    s.grid.setColumnSummary("CODE", GridSummary::Count);
    EXPECT_EQ(s.grid.footerText("CODE"), "1");
    QDir().mkpath("screenshots");
    EXPECT_TRUE(s.grid.grab().save("screenshots/DataGrid_filter.png"));
}

// A filter keystroke applies as one layout change: no row removed or inserted one run at a time.
// The focused row stays where it still passes, else the first shown row takes the focus; the
// sort, the columns' arrangement and the footer follow.
TEST(DataGrid, FilterKeystrokeIsOneLayoutChangeKeepingFocusSortAndColumns)
{
    SampleGrid s;
    QHeaderView* header = s.grid.view()->horizontalHeader();
    // An empty amount sorts after the others when ascending, so it leads here.
    s.grid.view()->sortByColumn(3, Qt::DescendingOrder); // by amount: C4 (none) C2 C1 C3
    // moveSection takes visual positions, resizeSection below a logical one, so both lines mean
    // the Name column.
    header->moveSection(header->visualIndex(1), 0);     // Name first
    header->resizeSection(1, 170);
    // Row 3 counts in the shown order, where C3 with the smallest amount stands last.
    s.grid.focusRow(3);
    ASSERT_EQ(s.grid.focusedValue("CODE").toString(), "C3");

    const QAbstractItemModel* shown = s.grid.view()->model();
    // The spies sit on the view's model, where rows coming and going would be reported. A
    // rowsRemoved or rowsInserted here would mean the filter was applied piecemeal.
    QSignalSpy layouts(shown, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(shown, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(shown, &QAbstractItemModel::rowsInserted);
    QSignalSpy focusMoves(&s.grid, &DataGrid::focusedRowChanged);

    struct Step {
        const char* field;
        const char* typed;
        QStringList rows; // codes in the shown order
        QString focused;  // empty: no focused row
        QString sum;
    };
    // The steps build on each other. In the last one the code filter is emptied while the name
    // still holds "beta", so C2 returns; the focus lost in the step before does not come back by
    // itself.
    const Step steps[] = {
        {"NAME", "alpha", {"C1", "C3"}, "C3", "14.50"},     // the focused row passes: it keeps the focus
        {"NAME", "alphab", {"C3"}, "C3", "4.00"},
        {"NAME", "", {"C4", "C2", "C1", "C3"}, "C3", "34.75"}, // back in the sort's order
        {"NAME", "beta", {"C2"}, "C2", "20.25"},            // the focused row fails: the first shown row
        {"CODE", "x", {}, "", "0.00"},                       // nothing passes: nothing focused
        {"CODE", "", {"C2"}, "", "20.25"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.field) + " = " + step.typed);
        const qsizetype layoutsBefore = layouts.size();
        QLineEdit* editor = s.grid.filterEditor(step.field);
        editor->setFocus();
        editor->selectAll();
        if (*step.typed)
            QTest::keyClicks(editor, step.typed); // each keystroke a filter of its own
        else
            QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(shownColumn(s.grid, 0), step.rows);
        EXPECT_EQ(s.grid.focusedValue("CODE").toString(), step.focused);
        EXPECT_EQ(s.grid.footerText("AMOUNT"), step.sum);
        // "alpha" is five keystrokes and so five changes. Emptying an editor takes one key press,
        // hence at least 1.
        EXPECT_EQ(layouts.size() - layoutsBefore, std::max<qsizetype>(1, qstrlen(step.typed)));
    }
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    // While "beta" is typed, C3 (Alphabet) still passes at "b", "be" and "bet"; the last letter
    // drops it and the focus moves to C2. Losing the focus when nothing passes is not counted as a
    // move.
    EXPECT_EQ(focusMoves.size(), 1) << "only the move from C3 to C2";
    EXPECT_EQ(visibleOrder(s.grid), QStringList({"Name", "Code", "Blocked", "Amount"}));
    EXPECT_EQ(header->sectionSize(1), 170);
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(s.grid.grab().save("screenshots/DataGrid_filterKeepsFocus.png"));
}

// Covers two ways a column can show something other than its value: a table of texts for codes,
// and a function that builds the text from the whole row.
TEST(DataGrid, CodesShowTheirTextsAndAComputedColumnReadsItsRow)
{
    SampleGrid s;
    // Calling showRows again replaces the sample grid's columns as well, so the numbers below
    // refer to this list: 0 Kind, 1 Code, 2 Label.
    s.grid.showRows({"ID", "CODE", "NAME", "BLOCKED", "AMOUNT"}, sampleRows(),
                    {{.field = "ID", .caption = "Kind", .text = ValueTexts({{1, "Activity"}, {2, "Expense"}, {-1, ""}})},
                     {.field = "CODE", .caption = "Code"},
                     {.field = "LABEL", .caption = "Label", .text = [](const QVariant&, const GridColumn::RowField& row) {
                          // LABEL is not among the row's fields; its text comes from the two
                          // others, read through the function the grid passes in.
                          return row("CODE").toString() + " " + row("NAME").toString();
                      }}});
    EXPECT_EQ(shownColumn(s.grid, 0), QStringList({"Activity", "Expense", "3", "4"})); // a code without a text shows itself
    EXPECT_EQ(shownColumn(s.grid, 2), QStringList({"C1 Alpha", "C2 Beta", "C3 Alphabet", "C4 Gamma"}));
    EXPECT_EQ(s.grid.view()->model()->index(0, 0).data(Qt::TextAlignmentRole), QVariant()) << "a text, not a number";
    // "exp" finds the row whose value is 2 because its text is Expense; a comparison with the
    // value would find nothing.
    s.grid.setFilterText("ID", "exp"); // the filter row compares the shown text
    EXPECT_EQ(shownColumn(s.grid, 1), QStringList({"C2"}));
    s.grid.setFilterText("ID", "");
    s.grid.setFilterText("LABEL", "alpha");
    EXPECT_EQ(shownColumn(s.grid, 1), QStringList({"C1", "C3"}));
    QDir().mkpath("screenshots");
    EXPECT_TRUE(s.grid.grab().save("screenshots/DataGrid_texts.png"));
}

// Two clicks on the same caption sort one way and then the other. The amounts are chosen so that
// an order by text would show up as wrong.
TEST(DataGrid, HeaderClickSortsByValueNotByText)
{
    SampleGrid s;
    QHeaderView* header = s.grid.view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 10, 5));
    // 4.0 before 10.5 (as text "10.50" would sort before "4.00"); the empty amount goes last.
    EXPECT_EQ(shownColumn(s.grid, 0), QStringList({"C3", "C1", "C2", "C4"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 10, 5));
    // The second click reverses the whole list, so the empty amount comes first now.
    EXPECT_EQ(shownColumn(s.grid, 0), QStringList({"C4", "C2", "C1", "C3"}));
}

// One column for each kind of value: small and large integers, dates and texts. Empty values go
// after the others when ascending, whatever the kind.
TEST(DataGrid, EachKindOfValueSortsByValueWithEmptyValuesLast)
{
    DataGrid grid;
    const QDate day(2026, 3, 1);
    // As texts "10" would come before "9", so QTY tells the two orders apart. The values in BIG do
    // not fit a signed 32-bit integer. For DAY, R3 lies a year before R2 and R1 thirty days after
    // it.
    grid.showRows({"CODE", "QTY", "BIG", "DAY", "NAME"},
                  {{"R1", 10, 5000000000LL, day.addDays(30), "beta"},
                   {"R2", 9, QVariant(), day, "Alpha"},
                   {"R3", QVariant(), 4000000000LL, day.addYears(-1), "alpha"},
                   {"R4", -1, 6000000000LL, QVariant(), "Beta"}},
                  {{.field = "CODE"}, {.field = "QTY"}, {.field = "BIG"}, {.field = "DAY"}, {.field = "NAME"}});
    const struct {
        int column;
        QStringList ascending;
    } cases[] = {
        {1, {"R4", "R2", "R1", "R3"}},
        {2, {"R3", "R1", "R4", "R2"}},
        {3, {"R3", "R2", "R1", "R4"}},
        {4, {"R2", "R4", "R3", "R1"}}, // upper case first, as the list always sorted texts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        grid.view()->sortByColumn(c.column, Qt::AscendingOrder);
        EXPECT_EQ(shownColumn(grid, 0), c.ascending);
        grid.view()->sortByColumn(c.column, Qt::DescendingOrder);
        // No column holds the same value twice, so descending must be the exact reverse, with the
        // empty value in front.
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(shownColumn(grid, 0), descending);
    }
}

// Choosing needs a focused row. Without one, Enter must stay silent; a double click first brings
// the focus to the row under the mouse.
TEST(DataGrid, EnterAndDoubleClickChooseTheFocusedRowOnly)
{
    SampleGrid s;
    QSignalSpy chosen(&s.grid, &DataGrid::rowChosen);
    s.grid.view()->setFocus();
    QTest::keyClick(s.grid.view(), Qt::Key_Return); // no focused row yet
    EXPECT_EQ(chosen.count(), 0);

    s.grid.focusRow(2);
    QTest::keyClick(s.grid.view(), Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(s.grid.focusedValue("ID").toInt(), 3) << "a hidden column's value is still read";

    const QRect cell = s.grid.view()->visualRect(s.grid.view()->model()->index(1, 1));
    // The plain click moves the focus but does not choose: together with the Enter press before,
    // the count ends at 2, not 3.
    QTest::mouseClick(s.grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(s.grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(s.grid.focusedValue("CODE").toString(), "C2");
}

// Saves one layout as designed and one after the user's changes, then loads both into a grid that
// saw none of those changes. What that grid shows can thus come only from the files.
TEST(DataGrid, LayoutFileCycleKeepsOrderWidthsSortAndInAUserLayoutFilterAndSummary)
{
    QTemporaryDir dir;
    QStringList designedOrder;
    {
        SampleGrid s;
        designedOrder = visibleOrder(s.grid);
        // With false the layout leaves out filters and summaries; the user's layout further down
        // is taken with true and carries them.
        ASSERT_TRUE(SaveGridLayoutFile(dir.filePath("factory.dat"), s.grid.currentLayout(false)));

        QHeaderView* header = s.grid.view()->horizontalHeader();
        header->moveSection(header->visualIndex(1), 0); // Name to the front
        header->resizeSection(3, 123);
        s.grid.view()->sortByColumn(1, Qt::DescendingOrder);
        // "e" passes Beta and Alphabet, which gives the count of 2 and, with names descending, the
        // order expected from the loaded layout.
        s.grid.setFilterText("NAME", "e");
        s.grid.setColumnSummary("CODE", GridSummary::Count);
        ASSERT_TRUE(SaveGridLayoutFile(dir.filePath("user.dat"), s.grid.currentLayout(true)));
    }

    SampleGrid fresh;
    const auto user = LoadGridLayoutFile(dir.filePath("user.dat"));
    // Stops before the value is used, as reading an empty optional would be undefined.
    ASSERT_TRUE(user.has_value());
    fresh.grid.applyLayout(*user);
    EXPECT_EQ(visibleOrder(fresh.grid), QStringList({"Name", "Code", "Blocked", "Amount"}));
    EXPECT_EQ(fresh.grid.view()->horizontalHeader()->sectionSize(3), 123);
    EXPECT_TRUE(fresh.grid.view()->isColumnHidden(4)) << "the designed hidden column stays hidden";
    EXPECT_EQ(fresh.grid.filterText("NAME"), "e");
    EXPECT_EQ(fresh.grid.footerText("CODE"), "2");
    EXPECT_EQ(shownColumn(fresh.grid, 1), QStringList({"Beta", "Alphabet"}));

    // The designed layout brings back order, widths and sort; it holds no filter of its own.
    const auto factory = LoadGridLayoutFile(dir.filePath("factory.dat"));
    ASSERT_TRUE(factory.has_value());
    EXPECT_FALSE(factory->hasFilterAndSummary);
    EXPECT_FALSE(factory->toBytes().contains("filters"));
    fresh.grid.applyLayout(*factory);
    EXPECT_EQ(visibleOrder(fresh.grid), designedOrder);
    EXPECT_EQ(fresh.grid.view()->horizontalHeader()->sectionSize(3), 80);
    // Without the sort, the rows are back in their given order. The filter from the user's layout
    // still applies, since a layout that holds no filter does not clear one.
    EXPECT_EQ(shownColumn(fresh.grid, 0), QStringList({"C2", "C3"})) << "unsorted, filter kept";
}

// A layout that cannot be read gives an empty result instead of a partly filled one, so a caller
// can keep what the grid has.
TEST(DataGrid, ForeignOrBrokenLayoutFilesAreRefused)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not json", "DevExpress\x01\x02"},
        {"other format", R"({"format":"other","version":1,"columns":[]})"},
        {"newer version", R"({"format":"zyngrid","version":2,"columns":[]})"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(GridLayout::fromBytes(c.bytes).has_value()) << c.name;
    EXPECT_FALSE(LoadGridLayoutFile(dir.filePath("missing.dat")).has_value());
    // Saving does not create missing folders; it reports false.
    EXPECT_FALSE(SaveGridLayoutFile(dir.filePath("no/such/folder/x.dat"), GridLayout()));

    // Columns a layout names that the grid no longer has are passed over.
    SampleGrid s;
    GridLayout layout;
    // The entry for the missing column claims position 0 and Amount position 1. With the first
    // passed over Amount leads, and the columns the layout does not name follow in their old
    // order.
    layout.columns = {{"GONE", 0, 50, true}, {"AMOUNT", 1, 90, true}};
    s.grid.applyLayout(layout);
    EXPECT_EQ(visibleOrder(s.grid), QStringList({"Amount", "Code", "Name", "Blocked"}));
}

// Three rules for a width: caption and rows have to fit up to a limit, the designed width is the
// least, and a width from the user's layout beats both.
TEST(DataGrid, ColumnsAreAsWideAsTheirHeaderAndRowsUnlessTheUsersLayoutSaysOtherwise)
{
    DataGrid grid;
    // Both visible widths are too small on purpose, 30 pixels for a long caption and 40 for a long
    // name, so they have to grow.
    const QList<GridColumn> narrow = {
        {.field = "CODE", .caption = "Internal Item Code", .width = 30},
        {.field = "NAME", .caption = "Name", .width = 40},
        {.field = "ID", .caption = "Id", .visible = false},
    };
    grid.showRows({"ID", "CODE", "NAME"}, {{1, "C1", "A customer with a rather long name"}}, narrow);
    grid.resize(900, 300);
    grid.show();
    QHeaderView* header = grid.view()->horizontalHeader();
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0)) << "the header is not clipped";
    EXPECT_GE(header->sectionSize(1), grid.view()->fontMetrics().horizontalAdvance("A customer with a rather long name")) << "nor the rows";
    // The growth is capped, so that one very long text cannot push the other columns out of sight.
    EXPECT_LE(header->sectionSize(1), 400);

    const QList<GridColumn> wide = {{.field = "CODE", .caption = "Code", .width = 150}, {.field = "NAME", .caption = "Name", .width = 300}};
    grid.showRows({"CODE", "NAME"}, {{"C1", "Short"}}, wide);
    EXPECT_EQ(header->sectionSize(0), 150) << "a designed width is the least";
    EXPECT_EQ(header->sectionSize(1), 300);

    GridLayout users = grid.currentLayout(false);
    users.columns[1].width = 60;
    grid.applyLayout(users);
    // The long name would widen the column again if widths were fitted anew for these rows; the 60
    // set through the layout has to hold.
    grid.model()->setRows({"CODE", "NAME"}, {{"C1", "A customer with a rather long name"}});
    EXPECT_EQ(header->sectionSize(1), 60) << "the user's own width stays";
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    grid.grab().save(QDir::currentPath() + "/screenshots/datagrid_fitted.png");
}

// Marking a column editable is not enough: an edit goes to the owner's handler, which returns the
// value to keep or nothing to refuse it. Without a handler the cells stay read-only.
TEST(DataGrid, EditableColumnsKeepWhatTheirOwnerAccepts)
{
    // A copy, because the shared column list is constant and other tests use it.
    QList<GridColumn> columns = kColumns;
    columns[2].editable = true; // BLOCKED
    columns[3].editable = true; // AMOUNT
    DataGrid grid;
    grid.showRows({"ID", "CODE", "NAME", "BLOCKED", "AMOUNT"}, sampleRows(), columns);
    grid.resize(500, 300);
    grid.show();
    QAbstractItemModel* shown = grid.view()->model();
    EXPECT_FALSE(shown->flags(shown->index(0, 2)) & Qt::ItemIsUserCheckable) << "no owner: nothing is edited";

    QStringList asked;
    bool accept = true;
    grid.model()->setEditHandler([&](int row, const QString& field, const QVariant& value) -> std::optional<QVariant> {
        // Noted before the answer is given, so refused edits show up in the list as well.
        asked << QString("%1:%2=%3").arg(row).arg(field, value.toString());
        return accept ? std::optional<QVariant>(value) : std::nullopt;
    });
    EXPECT_FALSE(shown->flags(shown->index(0, 0)) & Qt::ItemIsEditable) << "a column not marked editable";
    EXPECT_TRUE(shown->flags(shown->index(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(shown->flags(shown->index(0, 3)) & Qt::ItemIsEditable);

    // The space bar ticks the focused check cell; the owner sees 1.
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(shown->index(0, 2));
    QTest::keyClick(grid.view(), Qt::Key_Space);
    EXPECT_EQ(grid.model()->value(0, "BLOCKED").toInt(), 1);
    EXPECT_TRUE(shown->setData(shown->index(1, 3), 99.5, Qt::EditRole));
    EXPECT_EQ(grid.footerText("AMOUNT"), "114.00"); // 10.50 + 99.50 + 4.00

    accept = false; // refused: the row keeps its value
    // The refusal comes back as false from setData, and the model still holds 99.5. The owner was
    // asked all the same, which the third entry below shows.
    EXPECT_FALSE(shown->setData(shown->index(1, 3), 1.0, Qt::EditRole));
    EXPECT_DOUBLE_EQ(grid.model()->value(1, "AMOUNT").toDouble(), 99.5);
    EXPECT_EQ(asked, QStringList({"0:BLOCKED=1", "1:AMOUNT=99.5", "1:AMOUNT=1"}));
}

// A long text field read only when wanted: a block of rows as they are shown, every row at once for a
// filter or a sort on it, never again once read, and an edit kept over what a later read would bring.
TEST(DataGrid, DeferredFieldsAreReadWhenWantedAndOnce)
{
    std::vector<QVariantList> rows;
    // The name is left empty for the reader to fill in. The code is padded to three digits, C000
    // to C599, and each amount is 1.0, so the sum is 600.00.
    for (int i = 0; i < 600; ++i)
        rows.push_back({i, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QVariant(), 0, 1.0});
    std::vector<std::pair<QString, std::vector<int>>> asked;
    DataGrid grid;
    grid.setColumns(kColumns);
    // The reader gets the row numbers wanted and returns one value for each, in the same order.
    // Each request is recorded, so the test can tell how often and for which rows it was asked.
    grid.model()->setDeferredFields({"NAME"}, [&](const QString& field, const std::vector<int>& wanted) {
        asked.emplace_back(field, wanted);
        std::vector<QVariant> values;
        for (const int r : wanted)
            values.push_back(QStringLiteral("name %1").arg(r));
        return values;
    });
    grid.model()->setRows({"ID", "CODE", "NAME", "BLOCKED", "AMOUNT"}, std::move(rows));
    grid.resize(500, 300);
    grid.show();
    QApplication::processEvents();
    ASSERT_FALSE(asked.empty()) << "the rows shown read theirs";
    EXPECT_EQ(asked.front().first, "NAME");
    EXPECT_EQ(asked.front().second.front(), 0);
    // The first request covers rows 0 to 255, well beyond the few that fit on the screen.
    EXPECT_EQ(asked.front().second.size(), 256u) << "a block at a time";
    EXPECT_EQ(grid.footerText("AMOUNT"), "600.00") << "sums do not wait for the deferred field";
    EXPECT_EQ(grid.view()->model()->index(5, 1).data().toString(), "name 5");
    // Later checks count from here, so they measure just the reads caused by the filter and the
    // sort.
    const size_t afterFirstScreen = asked.size();

    // Row 400 lies outside the first block, so it is edited before its name was read. From now on
    // it counts as read.
    EXPECT_TRUE(grid.model()->setValue(400, "NAME", "edited"));
    grid.setFilterText("NAME", "name 59"); // every row at once: 256 .. 599 but the edited one
    ASSERT_EQ(asked.size(), afterFirstScreen + 1);
    // Rows 256 to 599 are 344, less the edited one 343, all asked for in a single request.
    EXPECT_EQ(asked.back().second.size(), 600u - 256u - 1u);
    // "name 59" matches row 59 itself and rows 590 to 599, eleven in all.
    EXPECT_EQ(shownColumn(grid, 0), QStringList({"C059", "C590", "C591", "C592", "C593", "C594", "C595", "C596", "C597", "C598", "C599"}));
    grid.setFilterText("NAME", "");
    EXPECT_EQ(grid.model()->value(400, "NAME").toString(), "edited") << "an edit is not read over";
    // The sort needs the name of every row, but all were read or edited by now, so the count of
    // requests must not grow.
    grid.view()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(grid.view()->model()->index(0, 0).data().toString(), "C099"); // descending as texts: "name 99" first
    EXPECT_EQ(asked.size(), afterFirstScreen + 1) << "nothing is read twice";
}
