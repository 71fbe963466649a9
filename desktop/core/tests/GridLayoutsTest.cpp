/*
 * Tests how grid layouts are written to and read from files, and how a range's To editor is filled
 * from its From editor. LoadGridLayouts writes the designed layout to a factory file and applies
 * the user file if it can be read; SaveGridLayouts writes the user file, and
 * RestoreFactoryGridLayout returns to the designed order. A file name joins the window's and the
 * grid's object names, so those must be set before loading. Windows opened one after another stand
 * for successive starts of the program.
 */
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/RangeEditors.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace desktop;
using platform::ui::DataGrid;
using platform::ui::GridColumn;

namespace {

// A window as the list windows build it: one grid of its own, a plain table, and a dialog with a
// grid of its own inside it.
struct ContractsWindow {
    // Declared first, as the dialog takes it as parent. It also comes to own the grids and the
    // table, so nothing here is deleted by hand.
    QWidget window;
    DataGrid* grid = new DataGrid;
    QDialog* dialog = new QDialog(&window);
    DataGrid* dialogGrid = new DataGrid(dialog);

    ContractsWindow()
    {
        window.setObjectName("frmCustomers");
        grid->setObjectName("cxGridContracts");
        grid->showRows({"ACCOUNTNR", "NAME", "RATE"}, {{"A1", "Acme", 100.0}, {"B2", "Beta", 200.0}},
                       {{.field = "ACCOUNTNR", .caption = "Account No."},
                        {.field = "NAME", .caption = "Name"},
                        {.field = "RATE", .caption = "Rate"}});
        auto* plain = new QTableView;
        plain->setObjectName("cxPlainList");
        auto* box = new QVBoxLayout(&window);
        box->addWidget(grid);
        box->addWidget(plain);
        dialogGrid->setObjectName("cxGridInner");
        dialogGrid->setColumns({{.field = "X", .caption = "X"}});
        // Last, because it needs the object names, the columns as designed and the grid already
        // placed in the window.
        LoadGridLayouts(&window);
    }

    // Goes by shown position v and looks up the model column there, since moving a column changes
    // only the header.
    QStringList order() const
    {
        const QHeaderView* header = grid->view()->horizontalHeader();
        QStringList captions;
        for (int v = 0; v < header->count(); ++v)
            captions << grid->model()->columns()[header->logicalIndex(v)].caption;
        return captions;
    }

    void moveRateToFront()
    {
        QHeaderView* header = grid->view()->horizontalHeader();
        // Column 2 of the model is RATE; visualIndex finds where it stands now.
        header->moveSection(header->visualIndex(2), 0);
    }
};

class GridLayouts : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit()); }
    // The variable belongs to the whole test program and would otherwise name a folder that is
    // gone.
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QStringList layoutFiles() const { return QDir(GridLayoutFolder()).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir xdg;
};

} // namespace

TEST_F(GridLayouts, UserLayoutCycleAndResetGrid)
{
    const QStringList designed = {"Account No.", "Name", "Rate"};
    {
        ContractsWindow first;
        // First opening: the factory file only; grids of nested windows and plain tables keep none.
        EXPECT_EQ(layoutFiles(), QStringList({"frmCustomers_cxGridContracts_Factory.dat"}));
        EXPECT_TRUE(GridLayoutFolder().startsWith(xdg.path()));
        first.moveRateToFront();
        SaveGridLayouts(&first.window);
        EXPECT_EQ(layoutFiles(), QStringList({"frmCustomers_cxGridContracts_Factory.dat", "frmCustomers_cxGridContracts_User.dat"}));
    }
    {
        ContractsWindow second;
        EXPECT_EQ(second.order(), QStringList({"Rate", "Account No.", "Name"})) << "the user's order comes back";
        // The grid's name is found without regard to letter case.
        RestoreFactoryGridLayout(&second.window, "CXGRIDCONTRACTS");
        EXPECT_EQ(second.order(), designed);
        // Stores the reset order, so the third opening does not bring Rate back to the front.
        SaveGridLayouts(&second.window);
    }
    ContractsWindow third;
    EXPECT_EQ(third.order(), designed) << "the reset order was stored as the user's";
}

TEST_F(GridLayouts, FactoryFileFollowsTheProgramAndABrokenUserFileIsPassedOver)
{
    {
        ContractsWindow older; // an older program version whose designed order had Rate first
        older.moveRateToFront();
        // The constructor has just written the factory file; this replaces it with an order that
        // has Rate first.
        platform::ui::SaveGridLayoutFile(GridLayoutFolder() + "frmCustomers_cxGridContracts_Factory.dat",
                                         older.grid->currentLayout(false));
    }
    QFile user(GridLayoutFolder() + "frmCustomers_cxGridContracts_User.dat");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
    user.write("garbage");
    user.close();

    ContractsWindow w;
    // Neither the old factory file nor the unreadable user file changes the order.
    EXPECT_EQ(w.order(), QStringList({"Account No.", "Name", "Rate"}));
    w.moveRateToFront();
    RestoreFactoryGridLayout(&w.window, "cxGridContracts");
    EXPECT_EQ(w.order(), QStringList({"Account No.", "Name", "Rate"})) << "reset gives this version's design";
    RestoreFactoryGridLayout(&w.window, "cxGridNoSuchView"); // nothing to do
}

TEST_F(GridLayouts, AFolderThatCannotBeMadeChangesNothing)
{
    const QString blocker = xdg.filePath("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit()); // a file where the folder should be
    // The window still opens and its columns can be moved, only nothing is stored.
    ContractsWindow w;
    w.moveRateToFront();
    SaveGridLayouts(&w.window);
    EXPECT_FALSE(QDir(GridLayoutFolder()).exists());
    EXPECT_EQ(w.order(), QStringList({"Rate", "Account No.", "Name"}));
}

TEST(CopyRangeStart, FillsTheToEditorByKind)
{
    const auto app = desktop_tests::EnsureWidgetApp();
    const struct {
        const char* from;
        int maxLength;
        const char* expected;
    } texts[] = {
        {"ACC01", 10, "ACC01"},
        {"", 10, "ZZZZZZZZZZ"},
        {"   ", 4, "ZZZZ"},
        {"", 32767, ""}, // no length of its own: no "Z"
    };
    for (const auto& c : texts) {
        QLineEdit from, to;
        // The count of Z comes from the From editor: 4 gives ZZZZ. The To editor keeps the default
        // of 32767, the value at which no Z is written.
        from.setMaxLength(c.maxLength);
        from.setText(c.from);
        CopyRangeStart(&from, &to);
        EXPECT_EQ(to.text(), c.expected) << c.from << "/" << c.maxLength;
    }

    // Choosing the third row carries E02 over. The blank first row leaves the start open, so To
    // gets the last row, E09.
    QComboBox from, to;
    for (QComboBox* box : {&from, &to}) {
        box->addItem("", QVariant());
        box->addItem("Anna", "E01");
        box->addItem("Ben", "E02");
        box->addItem("Zed", "E09");
    }
    from.setCurrentIndex(2);
    CopyRangeStart(&from, &to);
    EXPECT_EQ(to.currentData().toString(), "E02");
    from.setCurrentIndex(0);
    CopyRangeStart(&from, &to);
    EXPECT_EQ(to.currentData().toString(), "E09") << "blank: the last row";

    QDateEdit fromDate(QDate(2026, 2, 1)), toDate(QDate(2026, 1, 1));
    // To is overwritten even though it held a date already; here that was one before the start.
    CopyRangeStart(&fromDate, &toDate);
    EXPECT_EQ(toDate.date(), QDate(2026, 2, 1));

    QLineEdit text;
    text.setText("kept");
    CopyRangeStart(&fromDate, &text); // editors of different kinds: nothing
    EXPECT_EQ(text.text(), "kept");
}
