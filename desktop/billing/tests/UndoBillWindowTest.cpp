/*
 * Works the undo window with real key and mouse events inside an MDI area, then checks what
 * reached the grid, the database, the PDF folder and the settings file. Each test writes its bill
 * lines straight into the tables with billed() and fetches them with loadBill(). Answers to the
 * window's questions are queued in messages before the click that raises them, because that click
 * returns only when the whole undo is over.
 */
#include "desktop/billing/views/ufrmUndoBill.h"
#include "desktop/core/SettingsFile.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "testing/ui/EnterKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

class UndoBillWindow : public BillingFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp and the window, so that a data path looked up through this
        // variable from here on lies in the temporary folder.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        BillingFixture::SetUp();
        mdi.resize(1200, 700);
        window = new TfrmUndoBill(nullptr, report, pdf, &ui);
        QMdiSubWindow* sub = mdi.addSubWindow(window);
        // Closing the frame deletes it together with the window inside it, which is why window is
        // a QPointer: it turns null instead of dangling.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        mdi.show();
        window->showMaximized();
        mdi.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mdi));
    }

    // A billed line of the bill (its entry and its document row).
    qint64 billed(const QString& bill, const QVariantMap& rowChanges = {})
    {
        // The entry comes first because its id becomes the BILLID that ties the document row to
        // it.
        const qint64 id = addEntry("C1", {{"BILLED", 1}});
        QVariantMap row{{"BILLID", id}, {"BILLNO", bill}, {"BILLDATE", QDate(2026, 3, 31)}, {"DOCTYPE", 103}, {"POSTED", 1}};
        // insert() replaces the value of a key already present, so a test can override a default
        // such as POSTED as well as add new fields.
        for (auto it = rowChanges.cbegin(); it != rowChanges.cend(); ++it)
            row.insert(it.key(), it.value());
        insert("BILLINGDOCS", row);
        return id;
    }

    void loadBill(const QString& typed)
    {
        // Emptied first, so a second load in the same test does not append to the old number. The
        // text goes in as key events so that the field's own input rules apply.
        window->edtBillNo->clear();
        window->edtBillNo->setFocus();
        QTest::keyClicks(window->edtBillNo, typed);
        QTest::mouseClick(window->btnLoadTrans, Qt::LeftButton);
    }

    void screenshot(const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        mdi.grab().save(QDir::currentPath() + "/screenshots/" + name + ".png");
    }

    QTemporaryDir settings;
    // Members are built in this order and destroyed in reverse. The application must exist before
    // mdi, which is a widget, and report, pdf and ui must outlive the window that mdi deletes with
    // its children.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    QMdiArea mdi;
    QPointer<TfrmUndoBill> window;
};

} // namespace

TEST_F(UndoBillWindow, AUserCreditsOneLineOfABill)
{
    const qint64 first = billed("BI000007");
    const qint64 second = billed("BI000007");
    EXPECT_EQ(window->windowTitle(), "Reverse selected Bill");
    EXPECT_EQ(window->edtBillDate->date(), QDate::currentDate());

    // Nine lower case characters go in; the field keeps the first eight in upper case, so the
    // trailing x is lost.
    loadBill("bi000007x");
    EXPECT_EQ(window->edtBillNo->text(), "BI000007") << "upper case, at most 8 characters";
    QTableWidget* grid = window->cxGridTransaction;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(grid->isColumnHidden(TfrmUndoBill::colID));
    EXPECT_TRUE(grid->isColumnHidden(TfrmUndoBill::colBillID));
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colCustomerName)->text(), "First Customer");
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colBillType)->text(), "Billable");
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colRateType)->text(), "Activity");
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colPosted)->checkState(), Qt::Checked);

    // Undo with nothing ticked asks for a selection and keeps the list.
    QTest::mouseClick(window->btnUndo, Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().instruction, "Please select some bills");
    EXPECT_EQ(grid->rowCount(), 2);

    // Tick the second line by keyboard; Enter in the list stays there, from the bill number it moves on.
    grid->setFocus();
    grid->setCurrentCell(1, TfrmUndoBill::colUndoBill);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->item(1, TfrmUndoBill::colUndoBill)->checkState(), Qt::Checked);
    EXPECT_FALSE(testing_support::EnterMovesOn(grid));
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtBillDate));
    window->cbReportDest->setCurrentIndex(bdPdfIndividual);
    window->edtBillDate->setDate(QDate(2026, 4, 15));
    screenshot("undobill");

    // One Yes for each of the two questions this undo asks.
    messages.answer(maker::mrYes).answer(maker::mrYes);
    QTest::mouseClick(window->btnUndo, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 0) << "the list is closed";
    EXPECT_EQ(window->edtBillNo->text(), "");
    EXPECT_TRUE(window->btnUndo->isEnabled());
    // Only the ticked second line gets a row of type 104, dated from edtBillDate (15 April) and
    // not from the bill itself (31 March).
    EXPECT_EQ(column("SELECT BILLID || ',' || BILLNO || ',' || BILLDATE FROM BILLINGDOCS WHERE DOCTYPE = 104"),
              QStringList{QString("%1,CF000001,2026-04-15").arg(second)});
    EXPECT_TRUE(PdfText(pdfFolder() + "CF000001.pdf").contains("CF000001"));

    // Loading the same bill again offers only the line that has not been undone.
    loadBill("BI000007");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colBillID)->text(), QString::number(first));

    // Escape closes the window and its frame; the output choice is kept.
    QTest::keyClick(window->edtBillNo, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(mdi.subWindowList().isEmpty());
    // Either state counts as closed: the deletion may already have cleared the pointer, or may
    // still be pending with the window hidden.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(LoadBillSettings(SettingsFileName()).billOutput, bdPdfIndividual);
}

TEST_F(UndoBillWindow, AFreeTextBillComesTickedAndLocked)
{
    // Both lines carry INVOICETYPE 2 and the same agreed total, which makes the window treat the
    // bill as one whole.
    billed("BI000003", {{"INVOICETYPE", 2}, {"NEWTOTAL", 500.0}, {"FREETEXT", "Agreed"}});
    billed("BI000003", {{"INVOICETYPE", 2}, {"NEWTOTAL", 500.0}, {"FREETEXT", "Agreed"}});
    loadBill("BI000003");
    EXPECT_EQ(messages.asked().last().content, "This is a fixed fee document, you must undo the complete bill");
    QTableWidget* grid = window->cxGridTransaction;
    ASSERT_EQ(grid->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(grid->item(row, TfrmUndoBill::colUndoBill)->checkState(), Qt::Checked);
        // Without this flag the item view ignores the space key on the cell, which the key press
        // below confirms.
        EXPECT_FALSE(grid->item(row, TfrmUndoBill::colUndoBill)->flags() & Qt::ItemIsUserCheckable);
    }
    grid->setFocus();
    grid->setCurrentCell(0, TfrmUndoBill::colUndoBill);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->item(0, TfrmUndoBill::colUndoBill)->checkState(), Qt::Checked) << "the tick cannot be taken off";
    screenshot("undobill_freetext");

    // Declined at the end: nothing stays, the list is closed.
    messages.answer(maker::mrYes).answer(maker::mrNo);
    QTest::mouseClick(window->btnUndo, Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().content, "The undo process failed\r\rBilling undone process has been aborted by the user");
    // The count covers the whole table, so not even one of the two lines may leave a credit
    // behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS WHERE DOCTYPE = 104"), "0");
    EXPECT_EQ(grid->rowCount(), 0);
}
