/*
 * Drives the finder dialog through its kinds of list on a temporary company database.
 * SetFinderType picks the grid, loads its rows and restores the user's column layout; choosing a
 * row by Return or the button puts its key in the global FinderSelection, which a new finder
 * clears. TemplateMode and UnblockedOnly are set before SetFinderType, because they decide which
 * rows it loads. Layout and filter are kept in files below XDG_DATA_HOME, so each test points that
 * variable at a folder of its own.
 */
#include "desktop/core/Finder.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "platform/firebird/Query.h"
#include "platform/ui/DataGrid.h"
#include "testing/firebird/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using platform::ui::DataGrid;
using testing_support::TempDatabase;

namespace {

class Finder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first finder opens, or layouts would be read from and written to
        // the real user's data folder.
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        company.connect(data.zynDB);
        // Rows go in out of order, so the expected lists also prove the sorting. Blocked,
        // completed, disabled, NULL and blank values are mixed in to show what each kind leaves
        // out.
        for (const char* sql : {
                 "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, BLOCKED) VALUES ('B100', 'Beta Ltd', 1)",
                 "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, BLOCKED) VALUES ('A100', 'Acme', 0)",
                 "INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE, COMPLETE) VALUES (21, 'A100', 'P2', 'Audit', 1)",
                 "INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE, COMPLETE) VALUES (20, 'ZZZ', 'P1', 'Tax', 0)",
                 "INSERT INTO PROJECTTEMPLATE (ID, ACCOUNTNR, PROJECTCODE, COMPLETE) VALUES (31, '', 'T2', 1)",
                 "INSERT INTO PROJECTTEMPLATE (ID, ACCOUNTNR, PROJECTCODE, COMPLETE) VALUES (30, '', 'T1', NULL)",
                 "INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION, BLOCKED) VALUES ('2000', 'Sales', 0)",
                 "INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION, BLOCKED) VALUES ('1000', 'Bank', NULL)",
                 "INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION, BLOCKED) VALUES ('3000', 'Old', 1)",
                 "INSERT INTO BILLING (ID, ACCOUNTNR) VALUES (1, 'A100')",
                 "INSERT INTO BILLING (ID, ACCOUNTNR) VALUES (2, 'A100')",
                 "INSERT INTO BILLING (ID, ACCOUNTNR) VALUES (3, 'B100')",
                 // Two entries of one bill give one row; the same bill number for another customer a second.
                 "INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, BILLDATE, POSTED) VALUES (1, 1, 'BI000002', '2026-03-01', 0)",
                 "INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, BILLDATE, POSTED) VALUES (2, 2, 'BI000002', '2026-03-01', 0)",
                 "INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, BILLDATE, POSTED) VALUES (3, 3, 'BI000002', '2026-03-01', 0)",
                 "INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, BILLDATE, POSTED) VALUES (4, 1, 'BI000001', '2026-02-01', 1)",
                 "INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, BILLDATE, POSTED) VALUES (5, 1, '', '2026-02-01', 1)",
                 "INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (1, 'E02', 'Ben', 1)",
                 "INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (2, 'E01', 'Anna', 1)",
                 "INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (3, 'E03', 'Off', 0)",
                 "INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (4, NULL, 'No id', 1)",
                 "INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (5, '  ', 'Blank id', 1)",
                 "INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION) VALUES ('ITEM2', 'Second')",
                 "INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION) VALUES ('ITEM1', 'First')",
             }) {
            // Each insert is committed by itself, so the finder's own reads can see it.
            Transaction tr(data.zynDB, TransactionKind::Write);
            Query q(data.zynDB, tr, sql);
            q.ExecQuery();
            tr.Commit();
        }
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    // A field of every shown row, top to bottom.
    static QStringList shown(const DataGrid& grid, const QString& field)
    {
        QStringList values;
        for (int r = 0; r < grid.shownRowCount(); ++r) {
            // focusedValue reads the focused row, so the focus is moved down the grid. It stays on
            // the last row, and a test has to focus its own choice afterwards.
            const_cast<DataGrid&>(grid).focusRow(r);
            values << grid.focusedValue(field).toString();
        }
        return values;
    }

    // The application object has to exist before any widget and is declared first so that it goes
    // last. data comes after company for the same reason: its connection is gone before the
    // database.
    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir xdg;
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

} // namespace

TEST_F(Finder, EveryKindListsItsRowsAndReturnsItsKey)
{
    // GL code 3000 is blocked and left out, while a NULL in BLOCKED counts as not blocked. Bill
    // BI000002 appears twice because two customers have it; a blank bill number is left out.
    // Employees that are disabled or have no ID are not offered, but a blocked customer and a
    // completed project are.
    const struct {
        int kind;
        const char* view;
        const char* keyField;
        QStringList keys;
        int choose;
        const char* selection;
    } cases[] = {
        {fkCustomers, "cxGridAccounts", "ACCOUNTNR", {"A100", "B100"}, 1, "B100"}, // blocked ones are offered
        {fkProjects, "cxGridProjects", "ID", {"20", "21"}, 1, "21"},
        {fkGLCodes, "cxGridGLCodes", "GLCODE", {"1000", "2000"}, 0, "1000"},
        {fkBillNumbers, "cxGridBillNo", "BILLNO", {"BI000001", "BI000002", "BI000002"}, 2, "BI000002"},
        {fkEmployees, "cxGridEmployee", "EMPID", {"E01", "E02"}, 1, "E02"},
        {fkItemCodes, "cxGridProduct", "ITEMCODE", {"ITEM1", "ITEM2"}, 0, "ITEM1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        TfrmFinder finder;
        finder.SetFinderType(c.kind);
        DataGrid* grid = finder.currentGrid();
        EXPECT_EQ(grid->objectName(), c.view);
        EXPECT_EQ(shown(*grid, c.keyField), c.keys);
        grid->focusRow(c.choose);
        // Return goes to the grid's view, as when a user presses it on a row; it accepts the
        // dialog and stores the key.
        QTest::keyClick(grid->view(), Qt::Key_Return);
        EXPECT_EQ(finder.result(), QDialog::Accepted);
        EXPECT_EQ(FinderSelection, c.selection);
    }
}

TEST_F(Finder, ProjectsShowTheirCustomerAndTemplatesTheirConstantName)
{
    TfrmFinder projects;
    projects.SetFinderType(fkProjects);
    DataGrid* grid = projects.currentGrid();
    // Project 20 belongs to ZZZ, which has no customer row, so its name is empty.
    EXPECT_EQ(shown(*grid, "NAME"), QStringList({"", "Acme"})) << "left join: a project without customer stays";
    // The key is hidden, yet shown() can still read it by field.
    EXPECT_TRUE(grid->view()->isColumnHidden(grid->model()->columnOf("ID")));
    EXPECT_EQ(grid->model()->headerData(grid->model()->columnOf("COMPLETE"), Qt::Horizontal, Qt::DisplayRole).toString(), "Completed");

    // COMPLETE means blocked for a template. Template 31 has it set and drops out with
    // UnblockedOnly; template 30 has NULL and stays.
    const struct {
        bool unblockedOnly;
        QStringList ids;
    } cases[] = {{false, {"30", "31"}}, {true, {"30"}}};
    for (const auto& c : cases) {
        TfrmFinder templates;
        templates.TemplateMode = true;
        templates.UnblockedOnly = c.unblockedOnly;
        templates.SetFinderType(fkProjects);
        DataGrid* t = templates.currentGrid();
        EXPECT_EQ(shown(*t, "ID"), c.ids);
        EXPECT_EQ(shown(*t, "NAME"), QStringList(c.ids.size(), "PROJECT TEMPLATE"));
        EXPECT_EQ(t->model()->headerData(t->model()->columnOf("COMPLETE"), Qt::Horizontal, Qt::DisplayRole).toString(), "Blocked");
    }
}

TEST_F(Finder, CancelEscapeAndAnUnknownKindLeaveNoSelection)
{
    {
        // Leaves A100 in FinderSelection, which the next block needs to show that a new finder
        // clears it.
        TfrmFinder finder;
        finder.SetFinderType(fkCustomers);
        finder.currentGrid()->focusRow(0);
        finder.findChild<QPushButton*>("btnUseSelected")->click();
        EXPECT_EQ(FinderSelection, "A100");
    }
    {
        TfrmFinder finder; // a new finder forgets the last choice
        EXPECT_EQ(FinderSelection, "");
        finder.SetFinderType(fkCustomers);
        finder.show();
        finder.currentGrid()->focusRow(0);
        QTest::keyClick(finder.currentGrid()->view(), Qt::Key_Escape);
        EXPECT_EQ(finder.result(), QDialog::Rejected);
        EXPECT_EQ(FinderSelection, "");
    }
    {
        TfrmFinder finder;
        finder.SetFinderType(fkItemCodes);
        // No description matches, so no row is left to hold the focus.
        finder.currentGrid()->setFilterText("DESCRIPTION", "nothing like it");
        finder.findChild<QPushButton*>("btnUseSelected")->click(); // no focused row: nothing happens
        EXPECT_EQ(FinderSelection, "");
        // An unknown kind is refused by an exception, not by an empty grid.
        EXPECT_THROW(finder.SetFinderType(7), std::exception);
    }
}

TEST_F(Finder, KeepsTheUsersColumnsAndResetsThem)
{
    // Field of the leftmost column as shown: position 0 in the header is translated to the model's
    // column.
    const auto order = [](const DataGrid* grid) {
        const QHeaderView* header = grid->view()->horizontalHeader();
        return grid->model()->columns()[header->logicalIndex(0)].field;
    };
    {
        TfrmFinder finder;
        finder.SetFinderType(fkGLCodes);
        QHeaderView* header = finder.currentGrid()->view()->horizontalHeader();
        // Puts GLDESCRIPTION in front of GLCODE. The filter then matches inside the text: Bank
        // contains "an", Sales does not.
        header->moveSection(1, 0);
        finder.currentGrid()->setFilterText("GLDESCRIPTION", "an");
        EXPECT_EQ(shown(*finder.currentGrid(), "GLCODE"), QStringList({"1000"}));
        finder.resize(700, 400);
        finder.show();
        QDir().mkpath("screenshots");
        EXPECT_TRUE(finder.grab().save("screenshots/frmFinder.png"));
        // Cancelling does not lose the layout: the file and the order checked below come from this
        // finder.
        finder.reject();
    }
    EXPECT_TRUE(QFile::exists(GridLayoutFolder() + "frmFinder_cxGridGLCodes_User.dat"));
    TfrmFinder again;
    again.SetFinderType(fkGLCodes);
    EXPECT_EQ(order(again.currentGrid()), "GLDESCRIPTION");
    EXPECT_EQ(again.currentGrid()->filterText("GLDESCRIPTION"), "an");
    // Brings back the designed column order but not the rows the filter hides.
    again.findChild<QPushButton*>("btnResetGrid")->click();
    EXPECT_EQ(order(again.currentGrid()), "GLCODE");
    EXPECT_EQ(shown(*again.currentGrid(), "GLCODE"), QStringList({"1000"})) << "the reset keeps the filter";
}
