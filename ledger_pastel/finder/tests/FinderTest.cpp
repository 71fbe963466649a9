/*
 * Checks the finder's record lists and its window against companies built for the test.
 * BuildFinderList takes only options and reads whichever ledger files are open at the time, so a
 * test calls Open first, or leaves it out to see what closed files give. The options decide the
 * rows, the visible columns and, through PickedValue, the value a row answers with. The window
 * tests go through the same lists with real key and mouse events, then look at the settings and
 * layout left on disk.
 */
#include "ledger_pastel/finder/FinderLists.h"
#include "ledger_pastel/finder/TfrmzynFinderClass.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace pastel;
using namespace pastel::testing;

namespace {

// Fixture for tests that need a company on disk. Nothing is opened in SetUp, so a test that leaves
// out Open works with closed files.
class Finder : public PastelTest {
protected:
    void SetUp() override
    {
        PastelTest::SetUp();
        QDir().mkpath(home.filePath("data"));
    }

    // Opens the company's files as the interface's open members do.
    void Open(int version)
    {
        // One test calls Open several times, once for each version, so the state of the company
        // before has to go first.
        ResetPastelState();
        const QString folder = Company(version, QString("v%1").arg(version));
        // The version is detected from the folder, not taken from the argument, and goes into the
        // shared state before the files are opened with it.
        const auto v = int16_t(GetPastelDataVersion(folder).version);
        Pastel().PastelDataVersion = v;
        // The chain stops at the first open that fails. A failed ASSERT returns from this helper
        // only, not from the test that called it.
        ASSERT_TRUE(OpenAccMasd(folder, v) && OpenAccDeliv(folder, v) && OpenAccMasc(folder, v) && OpenAccMas(folder, v) &&
                    OpenAccPrd(folder, v) && OpenAccSale(folder, v) && OpenAccPrmSt(folder, v) && OpenAccHist(folder, v) &&
                    OpenAccPrmDc(folder, v) && OpenAccICat(folder, v));
        // A version 1 company is opened without the store file; the store checks below run only
        // from version 2 on.
        if (version != 1) {
            ASSERT_TRUE(OpenAccStore(folder, v));
        }
    }

    // Collects one column over all rows, in list order, so a comparison checks both which records
    // are listed and their sequence. A row too short for the column gives an empty string instead
    // of failing.
    static QStringList Column(const FinderList& list, int column)
    {
        QStringList values;
        for (const QStringList& row : list.rows)
            values << row.value(column);
        return values;
    }
};

// Options with just the kind set; the rest keep their defaults, so a test shows only what it
// changes.
FinderOptions Kind(int findType)
{
    FinderOptions o;
    o.FindType = findType;
    return o;
}

} // namespace

TEST_F(Finder, ListsOfEveryKindInEveryGroup)
{
    // The same expectations hold for each version in the group list; the trace names the version
    // in a failure message.
    for (const int version : kGroupVersions) {
        SCOPED_TRACE(version);
        Open(version);

        FinderList customers = BuildFinderList(Kind(1));
        ASSERT_EQ(customers.columns.size(), 12);
        EXPECT_EQ(customers.columns[11].caption, "Region") << "the title of the first user-defined field";
        EXPECT_FALSE(customers.columns[9].visible) << "Others is hidden";
        EXPECT_EQ(Column(customers, 0), QStringList({standard::Customer, standard::BlockedCustomer}));
        EXPECT_EQ(customers.rows[0].mid(1, 3), QStringList({standard::CustomerName, "12 Main Road", "Sea Point"}));
        // mid(7, 2) takes columns 7 and 8, the contact's name and telephone number. They come from
        // the customer's contact record, which the blocked customer lacks.
        EXPECT_EQ(customers.rows[0].mid(7, 2), QStringList({"Main Contact", "021 555 0100"}));
        EXPECT_EQ(customers.rows[1][7], QString()) << "a customer without a blank-coded contact";
        FinderOptions unblocked = Kind(1);
        unblocked.exclBlocked = true;
        EXPECT_EQ(Column(BuildFinderList(unblocked), 0), QStringList({standard::Customer}));

        FinderList items = BuildFinderList(Kind(7));
        ASSERT_EQ(items.rows.size(), 1);
        EXPECT_EQ(items.rows[0][1], standard::Item);
        EXPECT_EQ(items.rows[0][6], "100.00");
        // Column 0 is hidden in the plain item list and the code stands in column 1, yet picking
        // the row still answers the code.
        EXPECT_FALSE(items.columns[0].visible);
        EXPECT_EQ(PickedValue(items, 0), standard::Item);
        FinderOptions byBarcode = Kind(7);
        byBarcode.Ordertype = 1;
        EXPECT_EQ(PickedValue(BuildFinderList(byBarcode), 0), "6001234567890") << "bar-code order answers the bar code";
        byBarcode.Segment = true;
        byBarcode.SegStart = 0;
        // Start 0 and length 3 give a three-character segment, "WID", in column 0. Ordertype is
        // still 1 here, so this also shows that the segment takes precedence over the bar code in
        // the answer.
        byBarcode.SegLength = 3;
        const FinderList segmented = BuildFinderList(byBarcode);
        EXPECT_EQ(PickedValue(segmented, 0), standard::Item) << "with the segment shown the answer is the item code";
        EXPECT_EQ(segmented.rows[0][0], "WID");
        if (version >= 2) {
            FinderOptions store = Kind(7);
            // With a store chosen, columns 4 to 6 hold that store's code, quantity and price:
            // column 6 reads 120.00 where the plain list above had 100.00.
            store.IncludeStock = true;
            store.StockStore = standard::SecondStore;
            const FinderList stocked = BuildFinderList(store);
            EXPECT_EQ(stocked.rows[0].mid(4, 3), QStringList({"002", "5.750", "120.00"}));
            EXPECT_EQ(Column(BuildFinderList(Kind(5)), 0), QStringList({standard::SecondStore}));
            EXPECT_EQ(BuildFinderList(Kind(19)).rows, QList<QStringList>({{"CAT", "Consumables"}}));
        }

        EXPECT_EQ(Column(BuildFinderList(Kind(6)), 1), QStringList({standard::SupplierName}));
        EXPECT_EQ(Column(BuildFinderList(Kind(11)), 0), QStringList({standard::SalesCode}));
        EXPECT_EQ(BuildFinderList(Kind(13)).rows.size(), 3);
        FinderOptions bank = Kind(13);
        // The financial code narrows the three ledger accounts to two.
        bank.FinancialCode = 2;
        EXPECT_EQ(Column(BuildFinderList(bank), 1), QStringList({"Bank", "Suspense"}));

        FinderOptions delivery = Kind(18);
        delivery.AccountNo = standard::Customer;
        EXPECT_EQ(Column(BuildFinderList(delivery), 1), QStringList({"Main Contact", "Second Contact"}));
        delivery.AccountNo = standard::BlockedCustomer;
        EXPECT_EQ(Column(BuildFinderList(delivery), 0), QStringList({"001"})) << "only the records of the account";

        // These two kinds close at once although the files are open, while kind 3 gives an empty
        // list that stays open: an empty list and closeAtOnce are separate answers.
        EXPECT_TRUE(BuildFinderList(Kind(20)).closeAtOnce);
        EXPECT_TRUE(BuildFinderList(Kind(21)).closeAtOnce);
        const FinderList other = BuildFinderList(Kind(3));
        EXPECT_FALSE(other.closeAtOnce);
        EXPECT_TRUE(other.rows.isEmpty());
    }
}

TEST_F(Finder, DocumentsByTypeAndAccount)
{
    Open(8);
    FinderOptions o = Kind(2);
    o.AccountNo = standard::Customer;
    o.DocumentType = 99;
    EXPECT_EQ(Column(BuildFinderList(o), 0), QStringList({"INV00001", "CRN00001", "INV00002"}))
        << "invoices and credit notes of the account, posted and unposted";
    // Options add up from here on: the account and type stay set, and leaving out zero documents
    // drops CRN00001.
    o.ExcZeroDocument = true;
    EXPECT_EQ(Column(BuildFinderList(o), 0), QStringList({"INV00001", "INV00002"}));
    // LoadAll overrides the account still set in the options. Zero documents are still left out,
    // so the count is the two invoices above plus the blocked customer's one.
    o.LoadAll = true;
    EXPECT_EQ(Column(BuildFinderList(o), 0).size(), 3) << "every account: the blocked customer's invoice too";
    // Only the amounts in column 4 are blanked; the three rows and their type names stay.
    o.SuppressMoney = true;
    const FinderList quiet = BuildFinderList(o);
    EXPECT_EQ(Column(quiet, 4), QStringList({"", "", ""}));
    EXPECT_EQ(Column(quiet, 5).first(), "Tax Invoice");

    // Starts from fresh options, or LoadAll and the other switches set above would still apply.
    o = Kind(2);
    o.AccountNo = standard::Customer;
    o.DocumentType = 1;
    EXPECT_EQ(Column(BuildFinderList(o), 0), QStringList({"QUO00001"}));

    // Each document type is followed by its partner 100 higher, as 3 by 103. Type 100 gives the
    // pairs of 99 and adds 2 and 102 at the end.
    EXPECT_EQ(DocumentTypesOf(99, 7), QList<int>({3, 103, 4, 104}));
    EXPECT_EQ(DocumentTypesOf(100, 7), QList<int>({3, 103, 4, 104, 2, 102}));
    EXPECT_EQ(DocumentTypesOf(3, 4), QList<int>({3, 103, 4, 104}));
}

// Open is never called here, so each of these kinds lacks the file it lists and must report that
// instead of an empty list.
TEST_F(Finder, ListsOfClosedFilesCloseAtOnce)
{
    for (const int kind : {1, 2, 5, 6, 7, 11, 13, 18, 19})
        EXPECT_TRUE(BuildFinderList(Kind(kind)).closeAtOnce) << kind;
}

TEST(FinderSearch, IsALiteralContainsWithoutRegardToCase)
{
    // "a%c", "ABC00_" and "*" would match the first value if they were read as patterns, so they
    // must fail. "[main]_" succeeds because those very characters stand in the third value.
    const QStringList row{"ABC001", "Smith & 50% Sons", "[Main]_Road"};
    struct Case {
        const char* search;
        bool keeps;
    } cases[] = {
        {"", true},      {"abc", true},   {"SMITH", true}, {"50%", true}, {"% Sons", true}, {"a%c", false},
        {"ABC00_", false}, {"[main]_", true}, {"[a-z]", false}, {"*", false}, {"ith & 5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowMatches(row, c.search), c.keeps) << c.search;
}

TEST_F(Finder, WindowSearchesPicksAndKeepsItsSettings)
{
    Open(8);
    FinderOptions o = Kind(1);
    o.StoragePath = home.filePath("config/finder.ini");
    {
        // The window lives in its own block, so it is closed and destroyed before the settings it
        // saved are read back.
        TfrmzynFinderClass window(o);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.windowTitle(), "Zyn Pastel Finder ");
        EXPECT_EQ(window.grid()->model()->rowCount(), 2);
        EXPECT_TRUE(window.grid()->isColumnHidden(9));

        QTest::keyClicks(window.searchBox(), "holdINGS");
        // Return in the search box applies the filter and leaves the window open for the steps
        // that follow.
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        ASSERT_EQ(window.grid()->model()->rowCount(), 1);
        EXPECT_EQ(window.grid()->model()->index(0, 0).data().toString(), standard::BlockedCustomer);
        window.searchBox()->clear();
        QTest::keyClicks(window.searchBox(), "s%s");
        window.FindRecords();
        EXPECT_EQ(window.grid()->model()->rowCount(), 0) << "no pattern characters";
        window.ClearFilter();
        EXPECT_EQ(window.grid()->model()->rowCount(), 2);
        // This text is still in the box when the window closes, which makes it the search that is
        // stored and found again below.
        window.searchBox()->setText("abacus");
        window.FindRecords();
        ASSERT_EQ(window.grid()->model()->rowCount(), 1);

        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window.grab().save(QDir::currentPath() + "/screenshots/pastel_finder.png");

        const QModelIndex cell = window.grid()->model()->index(0, 1);
        // The cell must be scrolled into view first, or its rectangle could lie outside the
        // viewport and the clicks would miss it.
        window.grid()->scrollTo(cell);
        const QPoint at = window.grid()->visualRect(cell).center();
        // An item view reports a double-click only on the index that was pressed before it, so a
        // single click on the same point comes first.
        QTest::mouseClick(window.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window.grid()->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        // The double-click was on column 1, the name, but the answer is the account code of the
        // row.
        EXPECT_EQ(window.FinderResult(), standard::Customer);
        EXPECT_FALSE(window.isVisible());
    }
    const platform::ini::IniFile settings(o.StoragePath);
    EXPECT_EQ(settings.ReadString("PastelFinder081", "edtFind_Text", ""), "abacus");
    EXPECT_TRUE(QFile::exists(FinderFolder() + "crmFinderAct.lyt"));

    // Opened again, the stored search is applied at once; Escape closes without a pick.
    TfrmzynFinderClass again(o);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.searchBox()->text(), "abacus");
    EXPECT_EQ(again.grid()->model()->rowCount(), 1);
    again.ResetColumnOrder();
    // Checked before Escape, because closing the window saves the layout again.
    EXPECT_FALSE(QFile::exists(FinderFolder() + "crmFinderAct.lyt"));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.FinderResult(), QString());
}

TEST_F(Finder, WindowOfAClosedFileClosesAtOnce)
{
    TfrmzynFinderClass window(Kind(13));
    window.show();
    // The window may close only after show() has returned, so the check keeps running the event
    // loop until it is hidden or the time runs out.
    QTRY_VERIFY(!window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.FinderResult(), QString());
}
