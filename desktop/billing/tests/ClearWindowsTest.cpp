/*
 * Drives the two clearing windows with simulated clicks and keys, then reads BILLING to see which
 * entries were marked as billed. TfrmClearDNB loads a date range into a grid, where ticks decide
 * what its update button clears; TfrmClearAdmin clears a range straight from its start button.
 * Both ask first, and a question without a queued answer counts as declined, so answers are queued
 * before the click. Entries are dated in the current month because that is the range the windows
 * open with.
 */
#include "desktop/billing/views/ufrmClearAdmin.h"
#include "desktop/billing/views/ufrmClearDNB.h"

#include "BillingFixture.h"

#include "testing/ui/EnterKey.h"

#include <QDateEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "platform/ui/DataGrid.h"
#include <QTest>

using namespace desktop;

namespace {

class ClearWindows : public BillingFixture {
protected:
    void SetUp() override
    {
        // The base builds the database and its master rows, so it goes first.
        BillingFixture::SetUp();
        const QDate today = QDate::currentDate();
        first = QDate(today.year(), today.month(), 1);
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        qputenv("XDG_DATA_HOME", settings.path().toUtf8()); // the grid layouts of this test
    }

    // Shows either window and checks that it proposes the current month. The last day is found by
    // going one month on and one day back, which suits months of any length: 1 February 2024 gives
    // 1 March, then 29 February. The caller owns the window.
    template <typename Window>
    std::unique_ptr<Window> open()
    {
        auto window = std::make_unique<Window>(nullptr);
        window->show();
        window->activateWindow();
        // Key presses and focus need an active window, so wait for it before a test types
        // anything.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->edtDateStart->date(), first);
        EXPECT_EQ(window->edtDateEnd->date(), first.addMonths(1).addDays(-1));
        return window;
    }

    // Gives empty text when nothing has been asked or reported yet.
    QString lastMessage() const { return messages.asked().isEmpty() ? QString() : messages.asked().last().content; }

    // Qt needs the application before any widget. As a member it also outlives the windows, which
    // are locals of the tests.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir settings;
    QDate first;
};

} // namespace

TEST_F(ClearWindows, DoNotBillClearsTheTickedEntriesOnly)
{
    const qint64 billable = addEntry("C1", {{"WORKDATE", first}});
    // Dated one day later, this entry is expected as row 1 of the grid, after the billable one in
    // row 0.
    const qint64 doNotBill = addEntry("C2", {{"WORKDATE", first.addDays(1)}, {"BILLTYPE", 3}, {"RATETYPE", 2}, {"RATEID", "X1"}});
    addEntry("C1", {{"WORKDATE", first}, {"BILLED", QVariant()}}); // an empty mark is not loaded
    auto window = open<TfrmClearDNB>();
    EXPECT_FALSE(window->btnUpdate->isEnabled());

    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    platform::ui::DataGrid* grid = window->cxGridDNB;
    const platform::ui::GridModel* rows = grid->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_FALSE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->btnUpdate->isEnabled());
    // The grid shows words for the stored codes: bill type 3 and rate type 2.
    EXPECT_EQ(rows->value(1, "BILLTYPE").toString(), "Do Not Bill");
    EXPECT_EQ(rows->value(1, "RATETYPE").toString(), "Expense");
    // 2 hours at 100 make 200, and two such rows make the 400 in the footer. Rows arrive ticked,
    // so the user unticks what should stay.
    EXPECT_EQ(rows->value(0, "TOTALCHARGE").toDouble(), 200.0);
    EXPECT_EQ(rows->value(0, "FLAG").toInt(), 1);
    EXPECT_EQ(grid->footerText("TOTALCHARGE"), QLocale().toString(400.0, 'f', 2));
    window->grab().save(QDir::currentPath() + "/screenshots/cleardnb.png");

    // The user unticks the second row by keyboard and clears.
    grid->focusRow(1);
    grid->view()->setFocus();
    // Space acts on the view's current cell, so the second row is made current before the key is
    // sent.
    grid->view()->setCurrentIndex(grid->view()->model()->index(1, 0));
    QTest::keyClick(grid->view(), Qt::Key_Space);
    ASSERT_EQ(rows->value(1, "FLAG").toInt(), 0);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton); // no answer: nothing is cleared
    EXPECT_EQ(rows->rowCount(), 2);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Total Records updated 1");
    // A finished update empties the grid and frees the start button for the next selection.
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(billable)), "1");
    // The unticked entry was loaded and shown but keeps its 0, so it can still be billed or
    // cleared later.
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(doNotBill)), "0");

    // Enter moves on from the dates; in the grid it stays with the tick boxes.
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));
    EXPECT_FALSE(testing_support::EnterMovesOn(grid->view()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ClearWindows, DoNotBillFlagsActOnTheFilteredRowsAndTheGridKeepsItsLayout)
{
    for (const char* account : {"C1", "C2", "C1"})
        addEntry(account, {{"WORKDATE", first}});
    auto window = open<TfrmClearDNB>();
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    platform::ui::DataGrid* grid = window->cxGridDNB;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // Typing into the filter hides rows without removing them: the model still holds three while
    // one is shown. Events are processed so that the filter has taken effect before the rows are
    // counted.
    QTest::keyClicks(grid->filterEditor("ACCOUNTNR"), "C2");
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->shownRowCount(), 1);
    EXPECT_EQ(grid->footerText("TOTALCHARGE"), QLocale().toString(200.0, 'f', 2)) << "the footer sums the shown rows";
    QTest::mouseClick(window->btnFlagOff, Qt::LeftButton);
    // The filter is taken off before the update, so the count of 2 below reflects the ticks and
    // not the rows on show.
    grid->filterEditor("ACCOUNTNR")->clear();
    QCoreApplication::processEvents();
    QStringList flags;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        flags << grid->model()->value(row, "ACCOUNTNR").toString().trimmed() + "=" + grid->model()->value(row, "FLAG").toString();
    EXPECT_EQ(flags, QStringList({"C1=1", "C2=0", "C1=1"})) << "only the filtered row";
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Total Records updated 2");

    // A column the user widens stays so when the window opens again, until "Reset Grid".
    QHeaderView* header = grid->view()->horizontalHeader();
    const int designed = header->sectionSize(2);
    header->resizeSection(2, designed + 120);
    window->close();
    // The new window opens before the assignment destroys the old one, so the width must already
    // have been stored by close().
    window = open<TfrmClearDNB>();
    // The old header goes away with the old window, so the pointer has to be fetched again.
    header = window->cxGridDNB->view()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(2), designed + 120);
    QTest::mouseClick(window->btnReset, Qt::LeftButton);
    // Reset works at once on the open window, and the same header shows the designed width again.
    EXPECT_EQ(header->sectionSize(2), designed);
    EXPECT_EQ(window->btnReset->toolTip(), "Reset Grid");
}

// The flags of the shown rows are set whatever the rows' order: sorted or filtered on the tick itself,
// a row that changes moves, and every shown row is still flagged once.
TEST_F(ClearWindows, DoNotBillFlagsEveryShownRowWhenTheGridIsSortedOrFilteredOnTheTick)
{
    for (int e = 0; e < 4; ++e)
        addEntry("C1", {{"WORKDATE", first.addDays(e)}});
    auto window = open<TfrmClearDNB>();
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    platform::ui::DataGrid* grid = window->cxGridDNB;
    ASSERT_EQ(grid->model()->rowCount(), 4);
    QHeaderView* header = grid->view()->horizontalHeader();
    const int tick = grid->model()->columnOf("FLAG");
    // Reads the ticks in the model's own row order, which sorting and filtering in the view leave
    // alone. That keeps one expected text valid for every arrangement.
    const auto flags = [&] {
        QString all;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            all += grid->model()->value(row, "FLAG").toString();
        return all;
    };
    // Sets the ticks straight in the model, giving 1010 whatever the view shows. The ASSERT needs
    // a lambda without a return value and leaves only the lambda, not the test.
    const auto untickTwo = [&] {
        for (int row = 0; row < 4; ++row)
            grid->model()->setValue(row, "FLAG", row % 2 == 0 ? 1 : 0);
        ASSERT_EQ(flags(), "1010");
    };
    // Header positions are relative to its viewport, so the click goes there, just inside the
    // column's left edge and at half height.
    const auto clickTickHeader = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(tick) + 5, header->height() / 2));
    };

    // Sorted on the tick, ascending then descending, by clicks on its header.
    untickTwo();
    clickTickHeader();
    QTest::mouseClick(window->btnFlagAll, Qt::LeftButton);
    EXPECT_EQ(flags(), "1111") << "sorted ascending";
    untickTwo();
    // The second click on the same header turns the order round, so this part depends on the click
    // made above.
    clickTickHeader();
    QTest::mouseClick(window->btnFlagOff, Qt::LeftButton);
    EXPECT_EQ(flags(), "0000") << "sorted descending";

    // Filtered on the tick: the ticked rows only.
    untickTwo();
    ASSERT_NE(grid->filterEditor("FLAG"), nullptr);
    grid->setFilterText("FLAG", "1");
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->shownRowCount(), 2);
    // Rows 0 and 2 are shown. Unticking row 0 takes it out of the view and row 2 moves up into its
    // place, so stepping on by position would miss row 2.
    QTest::mouseClick(window->btnFlagOff, Qt::LeftButton);
    grid->setFilterText("FLAG", "");
    QCoreApplication::processEvents();
    EXPECT_EQ(flags(), "0000") << "filtered on the tick";
}

TEST_F(ClearWindows, DoNotBillWithEverythingUntickedReportsNothing)
{
    addEntry("C1", {{"WORKDATE", first}});
    auto window = open<TfrmClearDNB>();
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    ASSERT_EQ(window->cxGridDNB->model()->rowCount(), 1);
    QTest::mouseClick(window->btnFlagOff, Qt::LeftButton);
    // With a Yes waiting, the 0 below comes from the missing ticks and not from a declined
    // question.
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
    // With no rows loaded there is nothing to abandon, and the dates can be tried again.
    EXPECT_FALSE(window->btnAbandon->isEnabled());
}

TEST_F(ClearWindows, AdminClearsAdminTimeOfNoCustomer)
{
    const QVariantMap admin{{"WORKDATE", first}, {"RATETYPE", 3}, {"RATEID", "AD1"}};
    // The two entries differ only in their account, so the account alone decides which of them is
    // cleared.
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
    // Both buttons must be usable again after the run, so another range can follow.
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->btnClose->isEnabled());
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(own)), "1");
    // Admin time booked on a customer stays unbilled, though its date and code match the cleared
    // entry.
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(customers)), "0");

    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDateStart));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
