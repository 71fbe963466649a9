/*
 * Drives a DataGrid with grouping through its own surface: header menus, panel buttons, filter
 * editors, the keyboard and the export. Most tests start from the same six rows, turn the grouping
 * on and compare the whole grouped list as lines of text, so that order, nesting, counts and
 * footer sums are checked in one go. The flat table and the grouped tree are two views of one
 * grid, and several tests check that focus, sort, columns and filter carry over between them.
 * Where the grid catches up with a change later, the test lets pending events run before it looks.
 */
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridGroupModel.h"
#include "testing/ui/MenuTesting.h"
#include "testing/ui/XlsxCells.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace platform::ui;
using Kind = GridGroupModel::LineKind;

namespace {

// Zero reads as a dash, which is why the footers for Durban, with 0.0 hours, end in "-".
QString money(double v) { return v == 0 ? QStringLiteral("-") : QString::number(v, 'f', 2); }

// The captions also appear in group lines ("Office : Cape") and in the filter box. The order
// differs from that of the row fields, where ID comes first, so the tests ask columnOf for a
// column's number instead of counting.
const QList<GridColumn> kColumns = {
    {.field = "OFFICE", .caption = "Office", .width = 80},
    {.field = "NAME", .caption = "Name", .width = 100},
    {.field = "TYPE", .caption = "Type", .width = 70},
    {.field = "AMOUNT", .caption = "Amount", .width = 80, .summary = GridSummary::Sum, .format = money},
    {.field = "HOURS", .caption = "Hours", .width = 80, .summary = GridSummary::Sum, .format = money},
    {.field = "ID", .caption = "Id", .visible = false},
};

// Six rows over three offices and two types; amounts with cents that binary fractions do not hold.
std::vector<QVariantList> sampleRows()
{
    // The values stand in the order ID, OFFICE, NAME, TYPE, AMOUNT, HOURS that the showRows calls
    // name. Cape adds up to 20.20 + 1.15 = 21.35 and Joburg to 10.10 + 0.30 + 2.20 = 12.60; the
    // expected lists below depend on these numbers.
    return {
        {1, "Joburg", "Anna", "Fee", 10.10, 1.0},  {2, "Cape", "Ben", "Fee", 20.20, 2.0},
        {3, "Joburg", "Carl", "Cost", 0.30, 0.5},  {4, "Durban", "Dora", "Fee", 5.55, 0.0},
        {5, "Cape", "Emma", "Cost", 1.15, 0.25},   {6, "Joburg", "Fred", "Fee", 2.20, 3.0},
    };
}

// A shown grid with the sample rows, the filter row and grouping turned on but nothing grouped
// yet, plus helpers that turn what it shows into text.
struct GroupedGrid {
    DataGrid grid;
    GroupedGrid()
    {
        grid.showRows({"ID", "OFFICE", "NAME", "TYPE", "AMOUNT", "HOURS"}, sampleRows(), kColumns);
        grid.setFilterRowVisible(true);
        grid.enableGrouping();
        grid.resize(600, 400);
        grid.show();
        grid.activateWindow();
        // The tests move the focus and send keys, which needs an active window. EXPECT is used
        // because gtest's ASSERT macros return from the function and so cannot stand in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
    }

    // The lines top to bottom: "G<level> <text>", "  <name>" for a row, "F<level> <amount> <hours>".
    QStringList lines() const
    {
        // Reads the group model line by line. A row line carries its number in the table's model,
        // so its name is fetched there even while the table itself is hidden; footer texts come
        // from the group model by line and column.
        QStringList out;
        const GridGroupModel* groups = grid.groupModel();
        const int amount = grid.model()->columnOf("AMOUNT"), hours = grid.model()->columnOf("HOURS");
        const int name = grid.model()->columnOf("NAME");
        groups->forEachLine([&](const GridGroupModel::Line& line) {
            switch (line.kind) {
            case Kind::Group: out << QStringLiteral("G%1 %2").arg(line.level).arg(line.text); break;
            case Kind::Row: out << "  " + grid.view()->model()->index(line.shownRow, name).data().toString(); break;
            case Kind::Footer:
                out << QStringLiteral("F%1 %2 %3")
                           .arg(line.level)
                           .arg(groups->footerText(line.index, amount), groups->footerText(line.index, hours));
                break;
            }
        });
        return out;
    }

    QStringList flatNames() const
    {
        // Reads the names in the table's present order, after filter and sort, so a list taken
        // before grouping can be compared with one taken after.
        QStringList names;
        const int name = grid.model()->columnOf("NAME");
        for (int r = 0; r < grid.shownRowCount(); ++r)
            names << grid.view()->model()->index(r, name).data().toString();
        return names;
    }

    void screenshot(const QString& name)
    {
        QApplication::processEvents(); // the footer sums and the panel's new entries
        // Saving an image does not create its folder, so the folder is made first.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        grid.grab().save(QDir::currentPath() + "/screenshots/" + name + ".png");
    }
};

// Right-clicks the header of `column`; returns the menu entry chosen.
QString rightClickHeader(QHeaderView* header, int column)
{
    // The section's left edge plus 5 pixels, at half the header's height, lies inside the wanted
    // column. The position is in viewport coordinates, so the menu is asked for on the viewport.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    return testing_support::ChooseFromContextMenu(header->viewport(), at, QContextMenuEvent::Mouse);
}

// The keyboard's menu key on the focused cell of `view`; returns the menu entry chosen.
QString menuKey(QAbstractItemView* view)
{
    // A menu opened by keyboard has no mouse position, so the centre of the current cell is given.
    // The view needs a current index before this is called.
    const QPoint at = view->visualRect(view->currentIndex()).center();
    return testing_support::ChooseFromContextMenu(view->viewport(), at, QContextMenuEvent::Keyboard);
}

} // namespace

// A grid that never called enableGrouping must look and act as if grouping did not exist: groupBy
// has no effect, neither the panel nor the filter box is created, and the header does not ask for
// a custom menu.
TEST(DataGridGrouping, IsOfferedOnlyWhereAWindowTurnsItOn)
{
    DataGrid plain;
    plain.showRows({"ID", "OFFICE", "NAME", "TYPE", "AMOUNT", "HOURS"}, sampleRows(), kColumns);
    plain.groupBy("OFFICE");
    EXPECT_FALSE(plain.isGrouped());
    EXPECT_EQ(plain.findChild<QWidget*>("groupPanel"), nullptr);
    EXPECT_EQ(plain.findChild<QWidget*>("filterBox"), nullptr);
    EXPECT_NE(plain.view()->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Groups by office from the table's header, adds type from the tree's header, then takes both away
// from the panel. After each stage the list has to match as a whole.
TEST(DataGridGrouping, GroupsShowTheirRowsAndExactSumsOnOneAndTwoLevels)
{
    GroupedGrid g;
    // Kept from before the grouping, to compare with the list once both levels are gone.
    const QStringList flat = g.flatNames();
    EXPECT_EQ(rightClickHeader(g.grid.view()->horizontalHeader(), g.grid.model()->columnOf("OFFICE")), "Group by this column");
    ASSERT_EQ(g.grid.groupedFields(), QStringList{"OFFICE"});
    EXPECT_TRUE(g.grid.groupView()->isVisible());
    EXPECT_FALSE(g.grid.view()->isVisible());
    // Groups come in alphabetical order, while the rows inside keep the order they were given in:
    // Anna, Carl and Fred are rows 1, 3 and 6. Each footer follows the rows of its group.
    EXPECT_EQ(g.lines(), (QStringList{
                             "G0 Office : Cape (2 rows)", "  Ben", "  Emma", "F0 21.35 2.25",
                             "G0 Office : Durban (1 row)", "  Dora", "F0 5.55 -",
                             "G0 Office : Joburg (3 rows)", "  Anna", "  Carl", "  Fred", "F0 12.60 4.50",
                         }));
    EXPECT_EQ(g.grid.footerText("AMOUNT"), "39.50") << "the grid's footer still sums every shown row";

    // The second level from the tree's own header; its groups nest inside the first.
    rightClickHeader(g.grid.groupView()->header(), g.grid.model()->columnOf("TYPE"));
    ASSERT_EQ(g.grid.groupedFields(), (QStringList{"OFFICE", "TYPE"}));
    // The number after G or F is the level, starting at 0. An inner footer closes its own type
    // before the office's footer sums them all: in Joburg 0.30 for Cost and 10.10 + 2.20 = 12.30
    // for Fee make 12.60.
    EXPECT_EQ(g.lines(), (QStringList{
                             "G0 Office : Cape (2 rows)",
                             "G1 Type : Cost (1 row)", "  Emma", "F1 1.15 0.25",
                             "G1 Type : Fee (1 row)", "  Ben", "F1 20.20 2.00",
                             "F0 21.35 2.25",
                             "G0 Office : Durban (1 row)",
                             "G1 Type : Fee (1 row)", "  Dora", "F1 5.55 -",
                             "F0 5.55 -",
                             "G0 Office : Joburg (3 rows)",
                             "G1 Type : Cost (1 row)", "  Carl", "F1 0.30 0.50",
                             "G1 Type : Fee (2 rows)", "  Anna", "  Fred", "F1 12.30 4.00",
                             "F0 12.60 4.50",
                         }));
    // Every group is open and its line reads across the row.
    for (const QModelIndex& group : g.grid.groupModel()->groupLines()) {
        EXPECT_TRUE(g.grid.groupView()->isExpanded(group));
        // The row number counts within the parent, so an inner group has to be asked for under its
        // office.
        EXPECT_TRUE(g.grid.groupView()->isFirstColumnSpanned(group.row(), group.parent()));
    }
    g.screenshot("datagrid_grouped");

    // Removing the groupings from the panel, by mouse and by keyboard, gives the flat list back.
    auto* office = g.grid.findChild<QToolButton*>("group_OFFICE");
    // Stops the test here if the button is missing, since the click below would use a null
    // pointer.
    ASSERT_NE(office, nullptr);
    // Taking away the outer level leaves TYPE as the one remaining level; the grid does not fall
    // back to the flat list until that is removed too.
    QTest::mouseClick(office, Qt::LeftButton);
    EXPECT_EQ(g.grid.groupedFields(), QStringList{"TYPE"});
    auto* type = g.grid.findChild<QToolButton*>("group_TYPE");
    ASSERT_NE(type, nullptr);
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Space);
    EXPECT_FALSE(g.grid.isGrouped());
    EXPECT_TRUE(g.grid.view()->isVisible());
    EXPECT_FALSE(g.grid.groupView()->isVisible());
    EXPECT_EQ(g.flatNames(), flat);
    // An object waiting for deleteLater is still found by findChild, so the deferred deletions are
    // carried out before the search for the old entry. With no grouping left the panel shows its
    // hint label again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the removed entries go
    EXPECT_NE(g.grid.findChild<QLabel*>("lblGroupHint"), nullptr);
    EXPECT_EQ(g.grid.findChild<QToolButton*>("group_TYPE"), nullptr);
}

// Filters once before the grouping and once after it. In both cases groups, counts, group footers
// and the grid's own footer must cover just the rows that pass.
TEST(DataGridGrouping, TheFilterNarrowsTheGroupsBeforeAndAfterGrouping)
{
    GroupedGrid g;
    QLineEdit* type = g.grid.filterEditor("TYPE");
    type->setFocus();
    // The filter ignores case, as "fee" finds "Fee". Ben, Dora, Anna and Fred remain, and 20.20 +
    // 5.55 + 10.10 + 2.20 gives the 38.05 checked below.
    QTest::keyClicks(type, "fee");
    g.grid.groupBy("OFFICE");
    EXPECT_EQ(g.lines(), (QStringList{
                             "G0 Office : Cape (1 row)", "  Ben", "F0 20.20 2.00",
                             "G0 Office : Durban (1 row)", "  Dora", "F0 5.55 -",
                             "G0 Office : Joburg (2 rows)", "  Anna", "  Fred", "F0 12.30 4.00",
                         }));
    EXPECT_EQ(g.grid.footerText("AMOUNT"), "38.05");

    // A filter typed while grouped: the groups follow once the typing is handled.
    QLineEdit* name = g.grid.filterEditor("NAME");
    name->setFocus();
    // Both filters now apply together. Of the four Fee rows only Ben and Anna have an "n", so
    // Durban loses its last row and its group line and footer go with it; 20.20 + 10.10 = 30.30.
    QTest::keyClicks(name, "n");
    QApplication::processEvents();
    EXPECT_EQ(g.lines(), (QStringList{
                             "G0 Office : Cape (1 row)", "  Ben", "F0 20.20 2.00",
                             "G0 Office : Joburg (1 row)", "  Anna", "F0 10.10 1.00",
                         }));
    EXPECT_EQ(g.grid.footerText("AMOUNT"), "30.30");
    // rowCount without a parent counts the top level, here the groups for Cape and Joburg; rows
    // are not counted there.
    EXPECT_EQ(g.grid.groupModel()->rowCount(), 2) << "the tree itself holds the groups";
}

// Sorting by amount from the tree's header must reorder the rows inside each group and leave the
// groups and their footers where they are.
TEST(DataGridGrouping, AHeaderClickSortsTheRowsWithinTheirGroups)
{
    GroupedGrid g;
    g.grid.groupBy("OFFICE");
    QHeaderView* header = g.grid.groupView()->header();
    const int amount = g.grid.model()->columnOf("AMOUNT");
    // Ten pixels into the section and five down is a point inside the amount caption, away from
    // the section's edge where a press could start a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(amount) + 10, 5));
    QApplication::processEvents();
    const QStringList ascending = g.lines();
    // Read between the two clicks, because the test does not presume which direction the first
    // click sorts in. The expected lists are matched to this value at the end.
    const int sorted = static_cast<int>(header->sortIndicatorOrder());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(amount) + 10, 5));
    QApplication::processEvents();
    const QStringList descending = g.lines();
    // By amount, Joburg runs Carl 0.30, Fred 2.20, Anna 10.10. Durban has a single row and so
    // reads the same both ways.
    const QStringList up = {"G0 Office : Cape (2 rows)", "  Emma", "  Ben", "F0 21.35 2.25",
                            "G0 Office : Durban (1 row)", "  Dora", "F0 5.55 -",
                            "G0 Office : Joburg (3 rows)", "  Carl", "  Fred", "  Anna", "F0 12.60 4.50"};
    const QStringList down = {"G0 Office : Cape (2 rows)", "  Ben", "  Emma", "F0 21.35 2.25",
                              "G0 Office : Durban (1 row)", "  Dora", "F0 5.55 -",
                              "G0 Office : Joburg (3 rows)", "  Anna", "  Fred", "  Carl", "F0 12.60 4.50"};
    EXPECT_EQ(ascending, sorted == Qt::AscendingOrder ? up : down);
    EXPECT_EQ(descending, sorted == Qt::AscendingOrder ? down : up);

    // The table has the sort when the grouping goes.
    g.grid.clearGrouping();
    // The sort was made on the tree's header, so the table must have taken over its column by the
    // time it shows again.
    EXPECT_EQ(g.grid.view()->horizontalHeader()->sortIndicatorSection(), amount);
}

// Goes through grouping and back without the mouse. The keyboard focus moves from the table to the
// tree, and the focused row has to stay the same record at each change.
TEST(DataGridGrouping, TheKeyboardGroupsTheFocusedColumnAndTheFocusedRowStays)
{
    GroupedGrid g;
    QTableView* table = g.grid.view();
    table->setFocus();
    // The fourth row (Dora), in the office column.
    g.grid.focusRow(3);
    // focusRow picks the row; the current index also sets the column, and the menu key offers to
    // group by the column the focus is in.
    table->setCurrentIndex(table->model()->index(3, g.grid.model()->columnOf("OFFICE")));
    ASSERT_EQ(g.grid.focusedValue("NAME").toString(), "Dora");
    EXPECT_EQ(menuKey(table), "Group by this column");
    ASSERT_EQ(g.grid.groupedFields(), QStringList{"OFFICE"});
    QTreeView* tree = g.grid.groupView();
    EXPECT_EQ(g.grid.window()->focusWidget(), tree) << "the focus goes along to the tree";
    EXPECT_EQ(g.grid.focusedValue("NAME").toString(), "Dora");

    // Down from Dora passes the Durban footer and the Joburg group line to Anna.
    QStringList passed;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(tree, Qt::Key_Down);
        // Group lines and footers are no data rows, so the grid reports no focused row on them and
        // "-" is noted instead.
        passed << (g.grid.hasFocusedRow() ? g.grid.focusedValue("NAME").toString() : QStringLiteral("-"));
    }
    EXPECT_EQ(passed, (QStringList{"-", "-", "Anna"}));
    int chosen = 0;
    // Counts the signal, so that one press of Enter is seen to choose exactly once.
    QObject::connect(&g.grid, &DataGrid::rowChosen, [&chosen] { ++chosen; });
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(chosen, 1) << "Enter chooses the row as in the flat list";

    // From the tree's menu the grouping goes again; Anna keeps the focus.
    EXPECT_EQ(menuKey(tree), "Remove from grouping");
    EXPECT_FALSE(g.grid.isGrouped());
    EXPECT_EQ(g.grid.focusedValue("NAME").toString(), "Anna");
}

// Table and tree have a header each, and a change of width, order or visibility in one must show
// in the other. The one lasting difference is the first visible column of the tree, which is wider
// by the indentation.
TEST(DataGridGrouping, ColumnChangesInOneViewReachTheOther)
{
    GroupedGrid g;
    g.grid.groupBy("TYPE");
    QHeaderView* tree = g.grid.groupView()->header();
    QHeaderView* table = g.grid.view()->horizontalHeader();
    const int name = g.grid.model()->columnOf("NAME"), hours = g.grid.model()->columnOf("HOURS");
    const int office = g.grid.model()->columnOf("OFFICE");
    // The extra width is one step more than there are levels: two indentations for one level,
    // three once OFFICE is added. It sits on the office column because that one stands first, not
    // because of the field grouped by.
    const int indent = tree->sectionSize(office) - table->sectionSize(office);
    EXPECT_EQ(indent, 2 * g.grid.groupView()->indentation()) << "the first column holds the indentation of one level";
    g.grid.groupBy("OFFICE");
    EXPECT_EQ(tree->sectionSize(office) - table->sectionSize(office), 3 * g.grid.groupView()->indentation());
    // A change of width is expected in the table at once; for moved and hidden columns the test
    // runs the pending events first.
    tree->resizeSection(name, 222);
    EXPECT_EQ(table->sectionSize(name), 222);
    const int officeWidth = table->sectionSize(office);
    // moveSection takes visual positions, so the logical column is translated first. Hours becomes
    // the first column and must take over the extra width, while office returns to the table's
    // width.
    tree->moveSection(tree->visualIndex(hours), 0);
    QApplication::processEvents();
    EXPECT_EQ(table->logicalIndex(0), hours);
    EXPECT_EQ(table->sectionSize(office), officeWidth) << "the indentation moves to the new first column";
    EXPECT_EQ(tree->sectionSize(office), officeWidth);
    EXPECT_EQ(tree->sectionSize(hours) - table->sectionSize(hours), 3 * g.grid.groupView()->indentation());
    g.grid.view()->setColumnHidden(name, true); // the column chooser works on the table
    QApplication::processEvents();
    EXPECT_TRUE(tree->isSectionHidden(name));
    g.grid.view()->setColumnHidden(name, false);
    QApplication::processEvents();
    EXPECT_FALSE(tree->isSectionHidden(name));
    // The width set before hiding has to come back when the column is shown again.
    EXPECT_EQ(tree->sectionSize(name), 222);
    const GridLayout layout = g.grid.currentLayout(false);
    // The layout's columns are listed by logical number, and each entry holds its visual position;
    // hours therefore reports 0 after the move.
    EXPECT_EQ(layout.columns[hours].position, 0);
}

// The box spells out the filters in words and appears only while there is one. Its button must
// empty the filter editors as well, not merely hide the box.
TEST(DataGridGrouping, TheFilterBoxReadsTheFilterAndClearsIt)
{
    GroupedGrid g;
    auto* box = g.grid.findChild<QWidget*>("filterBox");
    auto* text = g.grid.findChild<QLabel*>("lblFilter");
    auto* clear = g.grid.findChild<QToolButton*>("btnClearFilter");
    ASSERT_TRUE(box && text && clear);
    EXPECT_FALSE(box->isVisible()) << "no filter, no box";
    // The steps build on each other. "a" finds Anna, Carl, Dora and Emma; adding "jo" leaves Anna
    // and Carl; emptying the name leaves the three Joburg rows. The text names the fields in
    // column order, so Office comes before Name although it was typed later.
    const struct {
        const char* field;
        const char* typed;
        const char* reads;
        int rows;
    } steps[] = {
        {"NAME", "a", "Name = a", 4},
        {"OFFICE", "jo", "Office = jo and Name = a", 2},
        {"NAME", "", "Office = jo", 3},
    };
    for (const auto& step : steps) {
        QLineEdit* editor = g.grid.filterEditor(step.field);
        editor->setFocus();
        // Selecting the old text lets the typing replace it. An empty step would send no key at
        // all, so Delete is pressed instead.
        editor->selectAll();
        if (*step.typed)
            QTest::keyClicks(editor, step.typed);
        else
            QTest::keyClick(editor, Qt::Key_Delete);
        EXPECT_TRUE(box->isVisible()) << step.reads;
        EXPECT_EQ(text->text(), step.reads);
        EXPECT_EQ(g.grid.filterBoxText(), step.reads);
        EXPECT_EQ(g.grid.shownRowCount(), step.rows) << step.reads;
    }
    g.grid.filterEditor("TYPE")->setText("fee");
    g.screenshot("datagrid_filterbox");
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(g.grid.shownRowCount(), 6);
    for (const char* field : {"OFFICE", "NAME", "TYPE"})
        EXPECT_TRUE(g.grid.filterText(field).isEmpty()) << field;
}

// The exported sheet must follow the grid as it is shown: filtered, grouped and without the hidden
// column. Comparing all filled cells also proves that nothing else was written.
TEST(DataGridGrouping, TheExportWritesGroupLinesRowsAndFooterSumsInTheGridsOrder)
{
    GroupedGrid g;
    // With Hours hidden the sheet ends at column D, so the amounts stand there.
    g.grid.view()->setColumnHidden(g.grid.model()->columnOf("HOURS"), true);
    g.grid.filterEditor("TYPE")->setText("fee");
    g.grid.groupBy("OFFICE");
    QTemporaryDir folder;
    const QString file = folder.filePath("grouped.xlsx");
    ExportGridToXlsx(g.grid, file);
    // One caption row, three group lines, four data rows and three footers make eleven sheet rows.
    // Amounts are written as numbers, so 20.20 reads back as 20.2, and a footer row fills just the
    // column that has a sum.
    EXPECT_EQ(testing_support::XlsxCells(file), (QStringList{
                                   "A1=Office", "B1=Name", "C1=Type", "D1=Amount",
                                   "A2=Office : Cape (1 row)",
                                   "A3=Cape", "B3=Ben", "C3=Fee", "D3=20.2",
                                   "D4=20.2",
                                   "A5=Office : Durban (1 row)",
                                   "A6=Durban", "B6=Dora", "C6=Fee", "D6=5.55",
                                   "D7=5.55",
                                   "A8=Office : Joburg (2 rows)",
                                   "A9=Joburg", "B9=Anna", "C9=Fee", "D9=10.1",
                                   "A10=Joburg", "B10=Fred", "C10=Fee", "D10=2.2",
                                   "D11=12.3",
                               }));
    // Without the grouping the export is the flat list again.
    g.grid.clearGrouping();
    // The second export goes to the same file and must replace its content: four captions and four
    // filtered rows of four cells are twenty cells, with no group line left over.
    ExportGridToXlsx(g.grid, file);
    const QStringList flat = testing_support::XlsxCells(file);
    EXPECT_EQ(flat.size(), 4 + 4 * 4);
    EXPECT_EQ(flat.filter("Office :").size(), 0);
}

// Replaces the rows under an existing grouping, first with one more row, then with none at all,
// and finally applies a layout.
TEST(DataGridGrouping, NewRowsRegroupAndTheLayoutBringsTheFlatListBack)
{
    GroupedGrid g;
    g.grid.groupBy("OFFICE");
    std::vector<QVariantList> more = sampleRows();
    // Gina joins an office that already has a group, so the count of groups stays at three. Durban
    // now sums to 5.55 + 0.45 = 6.00 and 0.0 + 1.5 = 1.50.
    more.push_back({7, "Durban", "Gina", "Cost", 0.45, 1.5});
    g.grid.model()->setRows({"ID", "OFFICE", "NAME", "TYPE", "AMOUNT", "HOURS"}, std::move(more));
    QApplication::processEvents();
    EXPECT_EQ(g.grid.groupModel()->rowCount(), 3);
    // The four lines for Cape come first (group, two rows, footer), so Durban's begin at position
    // 4.
    EXPECT_EQ(g.lines().mid(4, 4), (QStringList{"G0 Office : Durban (2 rows)", "  Dora", "  Gina", "F0 6.00 1.50"}));
    g.grid.model()->setRows({}, {});
    QApplication::processEvents();
    EXPECT_TRUE(g.lines().isEmpty()) << "no rows, no groups";

    // A layout (the user's or the designed one) holds no grouping.
    g.grid.applyLayout(g.grid.currentLayout(false));
    // Even the grid's own current layout ends the grouping when applied, and the table takes the
    // tree's place.
    EXPECT_FALSE(g.grid.isGrouped());
    EXPECT_TRUE(g.grid.view()->isVisible());
}
