#include "desktop/billing/views/ufrmClearAdmin.h"
#include "desktop/billing/views/ufrmClearDNB.h"

#include "BillingFixture.h"

#include "testing/ui/EnterKey.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

class ClearWindows : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        const QDate today = QDate::currentDate();
        first = QDate(today.year(), today.month(), 1);
        QDir().mkpath(QDir::currentPath() + "/screenshots");
    }

    template <typename Window>
    std::unique_ptr<Window> open()
    {
        auto window = std::make_unique<Window>(nullptr);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->edtDateStart->date(), first);
        EXPECT_EQ(window->edtDateEnd->date(), first.addMonths(1).addDays(-1));
        return window;
    }

    QString lastMessage() const { return messages.asked().isEmpty() ? QString() : messages.asked().last().content; }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QDate first;
};

} // namespace

TEST_F(ClearWindows, DoNotBillClearsTheTickedEntriesOnly)
{
    const qint64 billable = addEntry("C1", {{"WORKDATE", first}});
    const qint64 doNotBill = addEntry("C2", {{"WORKDATE", first.addDays(1)}, {"BILLTYPE", 3}, {"RATETYPE", 2}, {"RATEID", "X1"}});
    addEntry("C1", {{"WORKDATE", first}, {"BILLED", QVariant()}}); // an empty mark is not loaded
    auto window = open<TfrmClearDNB>();
    EXPECT_FALSE(window->btnUpdate->isEnabled());

    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QTableWidget* grid = window->cxGridDNB;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_FALSE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->btnUpdate->isEnabled());
    EXPECT_EQ(grid->item(1, TfrmClearDNB::colBillingType)->text(), "Do Not Bill");
    EXPECT_EQ(grid->item(1, TfrmClearDNB::colRateType)->text(), "Expense");
    EXPECT_EQ(grid->item(0, TfrmClearDNB::colTotalCharge)->text(), QLocale().toString(200.0, 'f', 2));
    EXPECT_EQ(grid->item(0, TfrmClearDNB::colBilled)->checkState(), Qt::Checked);
    window->grab().save(QDir::currentPath() + "/screenshots/cleardnb.png");

    // The user unticks the second row by keyboard and clears.
    grid->setFocus();
    grid->setCurrentCell(1, TfrmClearDNB::colBilled);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_EQ(grid->item(1, TfrmClearDNB::colBilled)->checkState(), Qt::Unchecked);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton); // no answer: nothing is cleared
    EXPECT_EQ(grid->rowCount(), 2);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Total Records updated 1");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(billable)), "1");
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(doNotBill)), "0");

    // Enter moves on from the dates; in the grid it stays with the tick boxes.
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));
    EXPECT_FALSE(testing_support::EnterMovesOn(grid));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ClearWindows, DoNotBillWithEverythingUntickedReportsNothing)
{
    addEntry("C1", {{"WORKDATE", first}});
    auto window = open<TfrmClearDNB>();
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    ASSERT_EQ(window->cxGridDNB->rowCount(), 1);
    QTest::mouseClick(window->btnFlagOff, Qt::LeftButton);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Total Records updated 0");
    EXPECT_EQ(column("SELECT BILLED FROM BILLING"), QStringList({"0"}));

    // Nothing in the range: a message and the selection stays.
    window->edtDateStart->setDate(first.addYears(-2));
    window->edtDateEnd->setDate(first.addYears(-2));
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "No time sheet entries found for the date range entered");
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_FALSE(window->btnAbandon->isEnabled());
}

TEST_F(ClearWindows, AdminClearsAdminTimeOfNoCustomer)
{
    const QVariantMap admin{{"WORKDATE", first}, {"RATETYPE", 3}, {"RATEID", "AD1"}};
    const qint64 own = addEntry(QString(), admin);
    const qint64 customers = addEntry("C1", admin);
    auto window = open<TfrmClearAdmin>();
    window->grab().save(QDir::currentPath() + "/screenshots/clearadmin.png");

    QTest::mouseClick(window->btnStart, Qt::LeftButton); // declined
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(own)), "0");
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    EXPECT_EQ(shown().last(), "Complete");
    EXPECT_EQ(lastMessage(), "Admin times have been cleared for the selected date range");
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->btnClose->isEnabled());
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(own)), "1");
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(customers)), "0");

    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
