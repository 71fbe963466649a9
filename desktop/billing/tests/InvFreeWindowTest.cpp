/*
 * Drives the TfrmInvFree wizard with keys and mouse clicks, from the account page through the time
 * sheets and the amounts to the final page, and then reads the result back from BILLING and
 * BILLINGDOCS. SetUp stores three entries for C1 and shows the window. The steps inside a test
 * build on one another, since each page works with what the page before it left behind. Message
 * boxes go through the fixture's messages object, which records their text and hands out answers
 * queued beforehand.
 */
#include "desktop/billing/views/ufrmInvFree.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/views/ufrmFinder.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/EnterKey.h"
#include "testing/ui/WindowTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace desktop;

namespace {

class InvFreeWindow : public BillingFixture {
protected:
    void SetUp() override
    {
        // The data directory is redirected to a temporary one before the base set-up and the
        // window run, so that settings the wizard saves do not land in the user's own profile.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        BillingFixture::SetUp();
        // The three entries hold 2 + 4 + 4 = 10 units, which at a rate of 100 make the bill of
        // 1000 the first test starts from. The work dates rise from entry to entry, and the test
        // finds e2 in the last grid row.
        e1a = addEntry("C1", {{"QTY", 2.0}, {"WORKDATE", QDate::currentDate().addDays(-3)}});
        e1b = addEntry("C1", {{"QTY", 4.0}, {"WORKDATE", QDate::currentDate().addDays(-2)}});
        e2 = addEntry("C1", {{"EMPID", "E2"}, {"QTY", 4.0}, {"WORKDATE", QDate::currentDate().addDays(-1)}});
        window = std::make_unique<TfrmInvFree>(nullptr, report, pdf, nullptr, &ui);
        window->show();
        window->activateWindow();
        // Key events and focus changes depend on an active window, so the tests wait for
        // activation before typing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void typeInto(QLineEdit* editor, const QString& text)
    {
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Tab takes the focus away, which makes the field accept its text. Without it the checks
        // that follow would look at an amount not yet worked out.
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
    }

    void screenshot(const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png");
    }

    QString entryState(qint64 id)
    {
        // Joining a NULL to text gives NULL in SQL, so the write-off columns are turned into 0
        // first. The parts are rate, quantity written off, amount written off by rate, and the
        // billed mark.
        return row(QString("SELECT RATE || ',' || COALESCE(QTYWOFF, 0) || ',' || COALESCE(RATEWOFF, 0) || ',' || BILLED FROM BILLING "
                           "WHERE ID = %1")
                       .arg(id));
    }

    QTemporaryDir settings;
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    // Declared after the application, the report, the PDF export and the recorder, so it is
    // destroyed before them. The window must not outlive the QApplication or the objects it was
    // given.
    std::unique_ptr<TfrmInvFree> window;
    qint64 e1a = 0, e1b = 0, e2 = 0;
};

} // namespace

TEST_F(InvFreeWindow, AUserWritesABillDownByTheRate)
{
    EXPECT_EQ(window->windowTitle(), "Invoice Write Down/Up Adjustment");
    const QDate today = QDate::currentDate();
    // The invoice date is preset to the last day of the current month.
    EXPECT_EQ(window->edtDate->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_EQ(window->currentPage(), TfrmInvFree::wizWelcome);

    // No account: the wizard stays on its first page.
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), TfrmInvFree::wizWelcome);
    window->edtCustomerCode->setFocus();
    QTest::keyClicks(window->edtCustomerCode, "c1");
    // Lower-case input turns into upper case while typing, and the customer's name appears without
    // leaving the field.
    EXPECT_EQ(window->edtCustomerCode->text(), "C1");
    EXPECT_EQ(window->lblName->text(), "First Customer");
    screenshot("invfree_welcome");
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtDate));

    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizTimesheets);
    EXPECT_TRUE(window->btnOn->isVisible());
    QTableWidget* grid = window->cxGridBilling;
    ASSERT_EQ(grid->rowCount(), 3);
    // Taking the tick off the last entry is saved at once; the buttons set the selected rows.
    grid->setFocus();
    // Space toggles the check box of the current cell, so the cell has to be made current first.
    // Row 2 is e2.
    grid->setCurrentCell(2, TfrmInvFree::bcReady);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(scalar(QString("SELECT READYTOBILL FROM BILLING WHERE ID = %1").arg(e2)), "0");
    EXPECT_FALSE(testing_support::EnterMovesOn(grid)) << "in the grid Enter works its cells";
    grid->selectRow(2);
    QTest::mouseClick(window->btnOn, Qt::LeftButton);
    EXPECT_EQ(scalar(QString("SELECT READYTOBILL FROM BILLING WHERE ID = %1").arg(e2)), "1");
    EXPECT_EQ(grid->item(2, TfrmInvFree::bcReady)->checkState(), Qt::Checked);
    screenshot("invfree_timesheets");

    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizInvoiceInfo);
    EXPECT_FALSE(window->btnOn->isVisible());
    // 10 units at 100 each.
    EXPECT_EQ(window->edtBillAmount->text(), QLocale().toString(1000.0, 'f', 2));
    EXPECT_EQ(window->cbReportDest->currentText(), "Window");
    EXPECT_TRUE(window->cbSaveEML->isChecked());
    EXPECT_TRUE(window->cbSummary->isChecked());

    // A new total of 0 (the customer has no fixed fee) cannot pass; bad input is refused by name.
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().content, "There is nothing to invoice, please do not use this as a way to clear billings");
    EXPECT_EQ(window->currentPage(), TfrmInvFree::wizInvoiceInfo);
    typeInto(window->edtGoodsTotal, "eight hundred");
    EXPECT_EQ(messages.asked().last().content, "New Total value for invoice: \"eight hundred\" is not an amount.");
    EXPECT_EQ(window->edtGoodsTotal->text(), "eight hundred") << "the typed text stays for correcting";
    typeInto(window->edtGoodsTotal, QLocale().toString(800.0));
    // The new total and the adjustment follow each other around the bill of 1000: 800 gives -200,
    // and an adjustment of -250 gives 750.
    EXPECT_EQ(window->edtAdjAmount->text(), QLocale().toString(-200.0, 'f', 2));
    typeInto(window->edtAdjAmount, QLocale().toString(-250.0));
    EXPECT_EQ(window->edtGoodsTotal->text(), QLocale().toString(750.0, 'f', 2));
    // Back to -200, because the figures from here on rest on a new total of 800.
    typeInto(window->edtAdjAmount, QLocale().toString(-200.0));
    window->edtFreeText->setPlainText("Agreed fee");
    window->edtWriteDown->setFocus();
    // One press of the Down key moves the selection to writing down by the rate.
    QTest::keyClick(window->edtWriteDown, Qt::Key_Down);
    EXPECT_EQ(window->edtWriteDown->currentIndex(), wdRate);
    window->cbReportDest->setCurrentIndex(bdPdfIndividual);
    screenshot("invfree_amounts");

    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizFinal);
    QTableWidget* rates = window->gridRates;
    // The grid groups the entries by employee: E1 with 2 + 4 units and E2 with 4. The new rate is
    // 800 / 10 = 80 for both, which makes E2's new total 4 x 80 = 320.
    ASSERT_EQ(rates->rowCount(), 2);
    EXPECT_EQ(rates->item(0, TfrmInvFree::RateEmpID)->text(), "E1");
    EXPECT_EQ(rates->item(0, TfrmInvFree::RateNewRate)->text(), QLocale().toString(80.0, 'f', 2));
    EXPECT_EQ(rates->item(1, TfrmInvFree::RateNewTotal)->text(), QLocale().toString(320.0, 'f', 2));
    EXPECT_TRUE(rates->isColumnHidden(TfrmInvFree::RatePercent));
    // A group's new total typed by hand sets its rate; bad input is refused by name.
    rates->item(1, TfrmInvFree::RateNewTotal)->setText("lots");
    EXPECT_EQ(messages.asked().last().content, "New Total Billable: \"lots\" is not an amount.");
    EXPECT_EQ(rates->item(1, TfrmInvFree::RateNewTotal)->text(), QLocale().toString(320.0, 'f', 2));
    screenshot("invfree_rates");

    // Back keeps the adjustment, then on to the end again.
    QTest::mouseClick(window->btnBack, Qt::LeftButton);
    EXPECT_EQ(window->edtAdjAmount->text(), QLocale().toString(-200.0, 'f', 2));
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizFinal);

    // The answers are queued ahead of the click, because the questions come up while the click is
    // still being handled.
    messages.answer(maker::mrYes).answer(maker::mrYes);
    QTest::mouseClick(window->btnFinish, Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), TfrmInvFree::wizWelcome) << "the wizard starts again";
    // The entry keeps its quantity and carries the write-down in its rate: 2 x (80 - 100) = -40
    // here, and 4 x (80 - 100) = -80 for e2.
    EXPECT_EQ(entryState(e1a), "80.00,0.00,-40.00,1");
    EXPECT_EQ(entryState(e2), "80.00,0.00,-80.00,1");
    // The document row of an entry holds the total of the whole bill, not the entry's own share.
    EXPECT_EQ(scalar("SELECT NEWTOTAL || ' ' || FREETEXT FROM BILLINGDOCS WHERE BILLID = " + QString::number(e1b)), "800.00 Agreed fee");

    // Escape closes the wizard, which keeps its place.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(platform::ini::IniFile(GetDesktopSettingsFile()).ValueExists("AdjInvoice", "Left"));
}

// An account longer than six characters (the account column holds 15), typed with the keys and
// picked with the finder's button, is kept whole and its entries become its document.
TEST_F(InvFreeWindow, AnAccountLongerThanSixCharactersIsTypedOrPickedWhole)
{
    // The entries SetUp made belong to C1, so the new account has exactly one entry of its own.
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "ACME0001"}, {"NAME", "Acme Works"}});
    const qint64 acme = addEntry("ACME0001", {{"QTY", 3.0}, {"WORKDATE", QDate::currentDate().addDays(-3)}});
    QLineEdit* account = window->edtCustomerCode;
    QTest::mouseClick(account, Qt::LeftButton);
    QTest::keyClicks(account, "acme0001");
    EXPECT_EQ(account->text(), "ACME0001");
    EXPECT_EQ(window->lblName->text(), "Acme Works");

    // Emptying the field first proves that the account checked further down comes from the finder
    // and not from the typing above.
    QTest::keyClick(account, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(account, Qt::Key_Delete);
    // The handler is registered before the button is clicked, because the finder is modal and the
    // click does not return until it has closed.
    testing_support::WhenModal<TfrmFinder>(window.get(), [](TfrmFinder* finder) {
        platform::ui::DataGrid* grid = finder->currentGrid();
        // The loop leaves the matching row focused, and that is the row the button takes over.
        // With no match the last row would be taken and the account check would fail.
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            grid->focusRow(r);
            if (grid->focusedValue("ACCOUNTNR").toString().trimmed() == "ACME0001")
                break;
        }
        QTest::mouseClick(finder->findChild<QPushButton*>("btnUseSelected"), Qt::LeftButton);
    });
    QTest::mouseClick(window->btnFindCustomer, Qt::LeftButton);
    EXPECT_EQ(account->text(), "ACME0001");
    EXPECT_EQ(window->lblName->text(), "Acme Works");
    window->activateWindow(); // back from the finder
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    screenshot("invfree_long_account");

    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizTimesheets);
    ASSERT_EQ(window->cxGridBilling->rowCount(), 1) << "the account's entry, not those of its first six characters";
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizInvoiceInfo);
    // The entry is worth 3 x 100 = 300, so this writes the bill down by 50.
    typeInto(window->edtGoodsTotal, QLocale().toString(250.0));
    QTest::mouseClick(window->btnNext, Qt::LeftButton);
    ASSERT_EQ(window->currentPage(), TfrmInvFree::wizFinal);
    messages.answer(maker::mrYes).answer(maker::mrYes);
    QTest::mouseClick(window->btnFinish, Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), TfrmInvFree::wizWelcome);
    EXPECT_EQ(scalar("SELECT BILLED FROM BILLING WHERE ID = " + QString::number(acme)), "1");
    // Joining an empty text turns the amount into a string with its two decimals.
    EXPECT_EQ(scalar("SELECT NEWTOTAL || '' FROM BILLINGDOCS WHERE BILLID = " + QString::number(acme)), "250.00");
}
