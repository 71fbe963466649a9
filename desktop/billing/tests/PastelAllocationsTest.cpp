// Allocations read back from a real Pastel company onto the documents a transfer posted there.
#include "desktop/billing/PastelAllocations.h"
#include "desktop/billing/PastelTransfer.h"
#include "desktop/billing/views/ufrmPastelAlloc.h"

#include "PastelLedgerFixture.h"

#include "maker/EZYNError.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

class PastelAllocationsTest : public PastelLedgerFixture {
protected:
    // An open item of HOME01 in Pastel: the document's own entry ("1") or an allocation ("5").
    static void openItem(pastel::testing::CompanyBuilder& company, const char* kind, const QString& reference,
                         const QString& allocatedTo, double amount)
    {
        company.Add(pastel::PastelFile::AccOI, [&](pastel::PastelRecord& r) {
            const auto padded = [&](const QString& number) {
                return number.rightJustified(r.layout().field("OiReference").width);
            };
            r.setText("OiDC", "D");
            r.setText("OiEntryType", kind);
            r.setText("OiAccount", pastel_documents::HomeCustomer);
            r.setText("OiReference", padded(reference));
            r.setText("OiAllocRef", padded(allocatedTo));
            r.setFloat64("OiAmount", amount);
        });
    }

    // Two bills in Pastel: BI000001 of 230.00 with 229.70 paid, BI000002 of 115.00 with 100.00 paid.
    void postTwoBills()
    {
        linkPastel([](pastel::testing::CompanyBuilder& company) {
            openItem(company, "1", "BI000001", "BI000001", 230);
            openItem(company, "5", "BI000001", "RCT00001", -229.7);
            openItem(company, "1", "BI000002", "BI000002", 115);
            openItem(company, "5", "BI000002", "RCT00002", -100);
        });
        run("UPDATE SYSTEMOPT SET SMALLBALANCE = 0.5");
        addEntry(Customer);
        ASSERT_EQ(billRun(), "BI000001");
        addEntry(Customer, {{"QTY", 1.0}});
        ASSERT_EQ(billRun(), "BI000002");
        PastelTransferOptions o;
        o.documentDate = pastel_documents::InPeriod4;
        o.glCode = "1000000";
        messages.answer(maker::mrYes);
        ASSERT_TRUE(PastelTransfer(*data, o).Create(LoadTransferDocuments()));
    }

    QString lastMessage() const { return messages.asked().isEmpty() ? QString() : messages.asked().last().content; }

    QString stored(const QString& bill)
    {
        return scalar(QString("SELECT DISTINCT ALLOCAMOUNT || ' ' || COALESCE(ALLOCWOFF, 0) || ' ' || PAIDFLAG FROM BILLINGDOCS "
                              "WHERE BILLNO = '%1'")
                          .arg(bill));
    }
};

QString describe(const AllocationRow& r)
{
    return QString("%1 %2 %3 %4 %5 %6")
        .arg(r.invoiceNr, r.account)
        .arg(r.total(), 0, 'f', 2)
        .arg(r.allocated, 0, 'f', 2)
        .arg(r.writeOff, 0, 'f', 2)
        .arg(r.paid ? "paid" : "open");
}

} // namespace

TEST(PastelAllocationRules, WriteOffAndPaidState)
{
    const struct {
        double total, allocated, smallBalance, writeOff;
        bool paid;
    } cases[] = {
        {100.30, 100.00, 0.00, 0.00, false}, // no small balance: any shortfall stays open
        {100.00, 100.00, 0.00, 0.00, true},
        {100.30, 100.00, 0.50, 0.30, true},  // the rest is written off
        {100.30, 100.00, 0.30, 0.30, true},  // exactly the small balance
        {100.31, 100.00, 0.30, 0.00, false}, // a cent more than it
        {100.00, 100.40, 0.50, -0.40, true}, // allocated more: written back
        {100.00, 101.00, 0.50, 0.00, true},  // far more: paid, nothing written off
        {0.10, 0.00, 0.50, 0.10, true},      // nothing paid of a tiny document
    };
    for (const auto& c : cases) {
        const double writeOff = SmallBalanceWriteOff(c.total, c.allocated, c.smallBalance);
        EXPECT_DOUBLE_EQ(writeOff, c.writeOff) << c.total << " " << c.allocated << " " << c.smallBalance;
        EXPECT_EQ(AllocationPaid(c.allocated, writeOff, c.total), c.paid) << c.total << " " << c.allocated;
    }
}

TEST_F(PastelAllocationsTest, AllocationsWithAndWithoutWriteOffAreReadBackAndSaved)
{
    postTwoBills();
    PastelAllocations alloc(*data);
    EXPECT_DOUBLE_EQ(alloc.SmallBalance, 0.5);
    QList<AllocationRow> rows = alloc.LoadNotPaid();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, "Home Customer");
    EXPECT_EQ(describe(rows[0]), "BI000001 HOME01 230.00 0.00 0.00 open");

    alloc.GetAllocations(rows);
    EXPECT_EQ(describe(rows[0]), "BI000001 HOME01 230.00 229.70 0.30 paid");
    EXPECT_EQ(describe(rows[1]), "BI000002 HOME01 115.00 100.00 0.00 open");

    alloc.Save(rows);
    // paid by the write-off: the stored flag says so too
    EXPECT_EQ(stored("BI000001"), "229.70 0.30 1");
    EXPECT_EQ(stored("BI000002"), "100.00 0.00 0");
    const QList<AllocationRow> open = alloc.LoadNotPaid();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].invoiceNr, "BI000002");

    // the ranges list paid and open documents alike
    EXPECT_EQ(alloc.LoadRange(AllocationRange::Account, "HOME01", "HOME01").size(), 2);
    EXPECT_EQ(alloc.LoadRange(AllocationRange::Account, "A", "B").size(), 0);
    const QList<AllocationRow> second = alloc.LoadRange(AllocationRange::InvoiceNr, "BI000002", "ZZZZZZZZ");
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(describe(second[0]), "BI000002 HOME01 115.00 100.00 0.00 open");
}

// Pastel cannot read its open items (the file gone, or not the user's to read): the allocations are
// not taken for "nothing paid". The run stops naming the document and Pastel's reason, and saving
// keeps what was stored.
TEST_F(PastelAllocationsTest, AllocationsPastelCannotReadAreNotTakenForNothingPaid)
{
    postTwoBills();
    PastelAllocations alloc(*data);
    QList<AllocationRow> rows = alloc.LoadRange(AllocationRange::Account, "HOME01", "HOME01");
    alloc.GetAllocations(rows);
    alloc.Save(rows);
    ASSERT_EQ(stored("BI000002"), "100.00 0.00 0");

    ASSERT_TRUE(QFile::rename(companyFolder + "accoi.dat", companyFolder + "accoi.away"));
    rows = alloc.LoadRange(AllocationRange::Account, "HOME01", "HOME01");
    try {
        alloc.GetAllocations(rows);
        ADD_FAILURE() << "the allocations were read";
    } catch (const maker::EZYNError& e) {
        EXPECT_EQ(e.message(), "Pastel could not give the allocations of document BI000001: Failed to open required Pastel tables");
    }
    alloc.Save(rows);
    EXPECT_EQ(stored("BI000001"), "229.70 0.30 1");
    EXPECT_EQ(stored("BI000002"), "100.00 0.00 0");
}

// A document whose reversed or transfer mark is missing (NULL) is not listed, as one marked is not.
TEST_F(PastelAllocationsTest, DocumentsWithoutTheirMarksAreNotListed)
{
    postTwoBills();
    PastelAllocations alloc(*data);
    ASSERT_EQ(alloc.LoadNotPaid().size(), 2);
    run("UPDATE BILLINGDOCS SET REVERSED = NULL WHERE INVOICENR = 'BI000001'");
    QList<AllocationRow> rows = alloc.LoadNotPaid();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].invoiceNr, "BI000002");
    EXPECT_EQ(alloc.LoadRange(AllocationRange::Account, "HOME01", "HOME01").size(), 1);
    run("UPDATE BILLINGDOCS SET NOTTRANSFER = NULL WHERE INVOICENR = 'BI000002'");
    EXPECT_TRUE(alloc.LoadNotPaid().isEmpty());
    EXPECT_TRUE(alloc.LoadRange(AllocationRange::InvoiceNr, "BI000001", "ZZZZZZZZ").isEmpty());
}

// The allocation window, driven as a user would: an amount that is no number is refused in the grid.
TEST_F(PastelAllocationsTest, TheAllocationWindowLoadsAsksPastelAndSavesWhatTheUserCorrected)
{
    postTwoBills();
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    auto window = std::make_unique<TfrmPastelAlloc>(nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->width(), 792);
    QTableWidget* grid = window->cxGridPaid;

    QTest::mouseClick(window->btnLoadNotPaid, Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 2);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnGetAllocations, Qt::LeftButton);
    const auto cell = [&](int row, int column) { return grid->item(row, column)->text(); };
    EXPECT_EQ(cell(0, TfrmPastelAlloc::colAllocated), QLocale().toString(229.7, 'f', 2));
    EXPECT_EQ(cell(0, TfrmPastelAlloc::colWriteOff), QLocale().toString(0.3, 'f', 2));
    EXPECT_EQ(grid->item(0, TfrmPastelAlloc::colPaid)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(1, TfrmPastelAlloc::colPaid)->checkState(), Qt::Unchecked);

    // the user settles the second by typing into its write-off cell: first a slip, then 15
    const auto typeInto = [&](int row, int column, const QString& text) {
        grid->setFocus();
        grid->setCurrentCell(row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits once the key is handled
    };
    typeInto(1, TfrmPastelAlloc::colWriteOff, "15x");
    EXPECT_EQ(messages.asked().last().instruction, "'15x' is not a valid number for \"Small W/Off\"");
    EXPECT_EQ(cell(1, TfrmPastelAlloc::colWriteOff), QLocale().toString(0.0, 'f', 2));
    typeInto(1, TfrmPastelAlloc::colWriteOff, "15");
    EXPECT_EQ(grid->item(1, TfrmPastelAlloc::colPaid)->checkState(), Qt::Checked);
    window->grab().save(QDir::currentPath() + "/screenshots/pastelalloc.png");

    // closing with entries asks; No keeps the window and its entries
    messages.answer(maker::mrNo);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(lastMessage().startsWith("You have open allocation transactions in view"));

    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnSave, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Operation completed, allocations saved");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(stored("BI000001"), "229.70 0.30 1");
    EXPECT_EQ(stored("BI000002"), "100.00 15.00 1");

    // the selective load widens the window for its range, and the load narrows it again
    QTest::mouseClick(window->btnLoadSelective, Qt::LeftButton);
    EXPECT_EQ(window->width(), 984);
    EXPECT_TRUE(window->grpSelective->isVisible());
    window->grab().save(QDir::currentPath() + "/screenshots/pastelalloc-selective.png");
    window->edtCustStart->setFocus();
    QTest::keyClicks(window->edtCustStart, "home01");
    EXPECT_EQ(window->edtCustStart->text(), "HOME01");
    QTest::mouseClick(window->btnLoadTransactions, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(window->width(), 792);

    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnAbort, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 0);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
