/*
 * Drives the contract processing window through real clicks and key presses against a test
 * database, then checks the grid, the buttons and the stored billing rows. The fixture seeds 12
 * hours of work against a 10-hour contract, so the third entry straddles the limit and must be
 * split. One test commits the result and the other abandons it. In both, loading comes first, then
 * processing, and the grid holds the proposed changes until commit writes them to BILLING.
 */
#include "desktop/billing/views/ufrmProcessContract.h"

#include "BillingFixture.h"

#include "testing/ui/EnterKey.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

class ProcessContractWindow : public BillingFixture {
protected:
    void SetUp() override
    {
        // On Linux, Qt's standard data location follows this variable, so files kept there land in
        // the temporary directory instead of the user's own.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        BillingFixture::SetUp();
        insert("CONTRACTHEADER", {{"ID", 1}, {"ACCOUNTNO", "C1"}, {"CONTRACTTXT", "Support"}, {"FEE", 1000.0}, {"HOURS", 10.0},
                                  {"EXPIREDATE", QDate::currentDate().addYears(1)}});
        // Expired yesterday, so the contract list must show one entry although two headers exist.
        insert("CONTRACTHEADER", {{"ID", 2}, {"ACCOUNTNO", "C3"}, {"CONTRACTTXT", "Expired"}, {"FEE", 1.0}, {"HOURS", 1.0},
                                  {"EXPIREDATE", QDate::currentDate().addDays(-1)}});
        // Hours 10 to 20 are charged at 120, which prices the work beyond the 10 hours the fee
        // covers.
        insert("CONTRACTLINES", {{"ID", 1}, {"HEADERID", 1}, {"HRSSTART", 10.0}, {"HRSEND", 20.0}, {"RATETOUSE", 120.0}});
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        // Three 4-hour entries on the 1st to 3rd of this month fall inside the window's default
        // date range whatever day the test runs.
        for (int day = 0; day < 3; ++day)
            addEntry("C1", {{"QTY", 4.0}, {"HOURS", 4.0}, {"RATE", 150.0}, {"WORKDATE", first.addDays(day)},
                            {"TIMESTART", QTime(8, 0)}, {"TIMEEND", QTime(12, 0)}});
        window = std::make_unique<TfrmProcessContract>(nullptr);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The cell must exist, since item() gives null for an unset one; the tests assert the row
    // count before reading.
    QString cell(int row, int column) const { return window->cxGridContractBilling->item(row, column)->text(); }

    QTemporaryDir settings;
    // Members are destroyed in reverse order, so the window goes before the QApplication that its
    // widgets need.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<TfrmProcessContract> window;
};

} // namespace

TEST_F(ProcessContractWindow, AUserLoadsProcessesAndCommits)
{
    EXPECT_EQ(window->windowTitle(), "Update customer contract rates");
    ASSERT_EQ(window->lkContractFee->count(), 1) << "the expired contract is not offered";
    EXPECT_EQ(window->lkContractFee->currentText(), "First Customer  -  Support");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(window->edtDateStart->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(window->edtDateEnd->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_FALSE(window->btnProcess->isEnabled());
    EXPECT_FALSE(window->btnCommit->isEnabled());
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));

    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    QTableWidget* grid = window->cxGridContractBilling;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_FALSE(window->btnLoad->isEnabled());
    EXPECT_FALSE(window->lkContractFee->isEnabled());
    EXPECT_TRUE(window->btnAbort->isEnabled());
    EXPECT_EQ(cell(2, TfrmProcessContract::colTotalHours), QLocale().toString(12.0, 'f', 2));
    EXPECT_FALSE(testing_support::EnterMovesOn(grid)) << "in the grid Enter stays";

    // The answer has to be set before the click, because the question is asked while the click is
    // being handled.
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnProcess, Qt::LeftButton);
    // The first two entries use 8 of the 10 hours, so the third is split: 2 hours from 8:00 to
    // 10:00 under the contract, and 2 more at 120.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cell(2, TfrmProcessContract::colQty), QLocale().toString(2.0, 'f', 2));
    EXPECT_EQ(cell(2, TfrmProcessContract::colEnd), "10:00");
    EXPECT_EQ(grid->item(2, TfrmProcessContract::colFixed)->checkState(), Qt::Checked);
    EXPECT_EQ(cell(2, TfrmProcessContract::colActualValue), QLocale().toString(0.0, 'f', 2)) << "fixed time counts 0";
    EXPECT_EQ(cell(3, TfrmProcessContract::colRate), QLocale().toString(120.0, 'f', 2));
    EXPECT_EQ(cell(3, TfrmProcessContract::colTotalHours), QLocale().toString(12.0, 'f', 2));
    // QPixmap::save does not create folders, so the path is made first; the save result is not
    // checked.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/processcontract.png");

    // Closing is refused while entries are loaded.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages.asked().last().content, "Please complete or abandon the current process before continuing");

    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnCommit, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(window->btnLoad->isEnabled());
    EXPECT_FALSE(window->btnCommit->isEnabled());
    // The fee gives 1000 / 10 = 100 an hour for the 4 + 4 + 2 contract hours, flagged 1; the
    // excess 2 hours carry 120 and flag 0. Sorting by start time keeps the two halves of the split
    // in order.
    EXPECT_EQ(column("SELECT QTY || '@' || RATE || '/' || CONTRACTTIME FROM BILLING ORDER BY WORKDATE, TIMESTART"),
              QStringList({"4.00@100.00/1", "4.00@100.00/1", "2.00@100.00/1", "2.00@120.00/0"}));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ProcessContractWindow, AbortLeavesTheEntriesAsTheyWere)
{
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnProcess, Qt::LeftButton);
    ASSERT_EQ(window->cxGridContractBilling->rowCount(), 4);
    QTest::mouseClick(window->btnAbort, Qt::LeftButton); // no answer: nothing happens
    EXPECT_EQ(window->cxGridContractBilling->rowCount(), 4);
    // The earlier answer was used up by processing, so abandoning needs its own.
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnAbort, Qt::LeftButton);
    EXPECT_EQ(window->cxGridContractBilling->rowCount(), 0);
    EXPECT_TRUE(window->btnLoad->isEnabled());
    // Three rows at the original rate of 150 show that neither the split nor the new rates reached
    // the table.
    EXPECT_EQ(column("SELECT QTY || '@' || RATE FROM BILLING ORDER BY ID"), QStringList(3, "4.00@150.00"));
}
