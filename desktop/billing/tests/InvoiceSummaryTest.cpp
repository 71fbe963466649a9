/*
 * Checks the totals InvoiceSummary works out for a billing document, and the window that posts
 * open documents with their accounts invoice numbers. The fixture's document method ties an entry
 * to a document number, and calling it again with the same number builds a document of several
 * entries. The first test compares goods and tax per document. The second types numbers into the
 * grid, unticks a document, posts the rest and reads the stored rows back through marks.
 */
#include "desktop/billing/InvoiceSummary.h"
#include "desktop/billing/views/ufrmInvoiceSummary.h"
#include "desktop/core/DocumentNumbers.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace desktop;

namespace {

class InvoiceSummaryTest : public BillingFixture {
protected:
    // A document row for the entry, which is billed.
    void document(qint64 entry, const QString& number, int docType, const QVariantMap& more = {})
    {
        run(QString("UPDATE BILLING SET BILLED = 1 WHERE ID = %1").arg(entry));
        QVariantMap row{{"BILLID", entry}, {"BILLNO", number}, {"BILLDATE", QDate(2026, 3, 31)}, {"DOCTYPE", docType},
                        {"POSTED", 0}, {"NOTTRANSFER", 0}};
        // Values in more replace the defaults of the same name, which is how a test gets a
        // document that is already posted.
        row.insert(more);
        insert("BILLINGDOCS", row);
    }

    QString marks(const QString& number)
    {
        // A document has one row per entry, so the first row stands for it. NULL columns become
        // empty text, since one NULL would make the whole string NULL; an open document without a
        // number or totals therefore reads "0|||".
        return row(QString("SELECT FIRST 1 POSTED || '|' || COALESCE(INVOICENR, '') || '|' || "
                           "COALESCE(CAST(GOODSTOTAL AS VARCHAR(20)), '') || '|' || COALESCE(CAST(VATAMOUNT AS VARCHAR(20)), '') "
                           "FROM BILLINGDOCS WHERE BILLNO = '%1'").arg(number));
    }
};

} // namespace

TEST_F(InvoiceSummaryTest, TotalsByDocument)
{
    // BI000001: 2 x 100 and 1 x 50.47 with 10 % discount, a not-chargeable and a contract-paid entry,
    // and a do-not-bill entry that never counts.
    for (const QVariantMap& e : QList<QVariantMap>{{}, {{"QTY", 1.0}, {"RATE", 50.47}}, {{"BILLTYPE", 2}},
                                                   {{"CONTRACTTIME", 1}}, {{"BILLTYPE", 3}}})
        document(addEntry("C1", e), "BI000001", kDocInvoice, {{"BILLDISCOUNT", 10.0}});
    // CR000001: a credit note of one entry, negative.
    document(addEntry("C1"), "CR000001", kDocCreditNote);
    // BI000002: only not-chargeable and contract-paid entries.
    document(addEntry("C2", {{"BILLTYPE", 2}}), "BI000002", kDocInvoice);
    // Neither entry adds goods or tax, so the expected totals are zero although the document
    // exists.
    document(addEntry("C2", {{"CONTRACTTIME", 1}}), "BI000002", kDocInvoice);
    // BI000003: a free-text bill written down from 200 to 150.
    document(addEntry("C3"), "BI000003", kDocInvoice, {{"INVOICETYPE", 2}, {"BILLTOTAL", 200.0}, {"NEWTOTAL", 150.0}});
    // A correction entry lowers the goods.
    document(addEntry("C3"), "BI000004", kDocInvoice);
    // 200 for the normal entry less 40 for the correction leaves 160, and 15 % of that is 24.
    document(addEntry("C3", {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -40.0}}), "BI000004", kDocInvoice);

    struct Case {
        const char* number;
        double goods;
        double tax;
    };
    // 10 % of 50.47 is 5.047, to cents 5.05; tax per line: 180 x 15 % = 27, 45.42 x 15 % = 6.813.
    const QList<Case> cases{{"BI000001", 180.0 + 45.42, 27.0 + 6.81},
                            {"CR000001", -200.0, -30.0},
                            {"BI000002", 0.0, 0.0},
                            {"BI000003", 150.0, 22.5},
                            {"BI000004", 160.0, 24.0}};
    InvoiceSummary summary(*data);
    for (const Case& c : cases) {
        const auto [goods, tax] = summary.ComputeDocumentTotals(c.number);
        // The tolerance is narrower than the effect of rounding. An unrounded discount would give
        // 45.423 instead of 45.42, and unrounded tax 6.813 instead of 6.81; both are off by 0.003
        // and would fail.
        EXPECT_NEAR(goods, c.goods, 0.001) << c.number;
        EXPECT_NEAR(tax, c.tax, 0.001) << c.number;
    }
}

TEST_F(InvoiceSummaryTest, WindowClosesTheTickedDocumentsWithTheTypedNumbers)
{
    // Widgets need a QApplication. It is created before the window and so is destroyed after it.
    auto app = testing_support::MakeTestApplication();
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    document(addEntry("C1"), "BI000001", kDocInvoice);
    document(addEntry("C1"), "CR000001", kDocCreditNote);
    document(addEntry("C2", {{"BILLTYPE", 2}}), "BI000002", kDocInvoice);
    document(addEntry("C3"), "BI000003", kDocInvoice);
    // This document is already posted and the next is marked as not to be transferred. Both have
    // to stay out of the list, which leaves four of the six.
    document(addEntry("C3"), "BI000009", kDocInvoice, {{"POSTED", 1}, {"INVOICENR", "OLD"}});
    document(addEntry("C3"), "BI000010", kDocInvoice, {{"NOTTRANSFER", 1}});
    platform::report::Report report;
    OutputRecorder ui;
    TfrmInvoiceSummary window(*data, report, &ui);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTableWidget* grid = window.cxGridInvoice;
    ASSERT_EQ(grid->rowCount(), 4);
    const auto cell = [grid](int row, int column) { return grid->item(row, column)->text(); };
    // The rows are ordered by document number, so the credit note comes last. The row numbers used
    // below rely on this order: 0 to 2 are the invoices, 3 is CR000001.
    EXPECT_EQ(cell(0, TfrmInvoiceSummary::colBillNo) + cell(1, TfrmInvoiceSummary::colBillNo) +
                  cell(2, TfrmInvoiceSummary::colBillNo) + cell(3, TfrmInvoiceSummary::colBillNo),
              "BI000001BI000002BI000003CR000001");
    EXPECT_EQ(cell(3, TfrmInvoiceSummary::colDocType), "Credit Note");
    // The window shows goods and tax together and keeps the sign of a credit note: -200 - 30 =
    // -230.
    EXPECT_EQ(cell(3, TfrmInvoiceSummary::colTotal), QLocale().toString(-230.0, 'f', 2));
    EXPECT_EQ(cell(1, TfrmInvoiceSummary::colTotal), QLocale().toString(0.0, 'f', 2));
    EXPECT_EQ(cell(0, TfrmInvoiceSummary::colCustomerName), "First Customer");

    // Typed numbers: a quote kept as typed; a number longer than the document keeps is kept as typed
    // and refused, naming the field and the document, when the list is posted.
    const auto type = [&](int row, const QString& text) {
        grid->setFocus();
        grid->setCurrentCell(row, TfrmInvoiceSummary::colInvNo);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(grid->viewport()->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its value over once the key is handled
    };
    // The last number has 12 characters, four more than a document can hold.
    const QList<QPair<int, QString>> typed{{0, "O'Neil 1"}, {1, "X"}, {3, "CN-123456789"}};
    for (const auto& [row, text] : typed)
        type(row, text);
    EXPECT_EQ(cell(3, TfrmInvoiceSummary::colInvNo), "CN-123456789") << "every typed character is kept";
    QTest::mouseClick(window.btnCreate, Qt::LeftButton);
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().content, "Accounts Invoice Nr. of CR000001: at most 8 characters.");
    // One number that is too long stops the whole list. BI000001 has a valid number and comes
    // first, yet it stays open.
    EXPECT_EQ(marks("BI000001"), "0|||") << "nothing is posted";
    EXPECT_EQ(grid->currentRow(), 3) << "the number to correct is the current cell";
    // Exactly 8 characters, the longest number accepted.
    type(3, "CN-12345");
    // Unticked with the keyboard: stays open.
    grid->setCurrentCell(2, TfrmInvoiceSummary::colComplete);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_EQ(grid->item(2, TfrmInvoiceSummary::colComplete)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/invoicesummary.png"));

    QTest::mouseClick(window.btnPrint, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);

    QTest::mouseClick(window.btnCreate, Qt::LeftButton); // declined
    // No answer was queued for the question, which counts as a refusal, so the documents are
    // unchanged.
    EXPECT_EQ(marks("BI000001"), "0|||");
    messages.answer(maker::mrYes);
    QTest::mouseClick(window.btnCreate, Qt::LeftButton);
    // The quote in the number reaches the database unchanged, and the totals are stored along with
    // it: 2 x 100 goods and 15 % tax.
    EXPECT_EQ(marks("BI000001"), "1|O'Neil 1|200.00|30.00");
    // A document worth nothing is posted too, with stored zeros rather than empty totals.
    EXPECT_EQ(marks("BI000002"), "1|X|0.00|0.00");
    EXPECT_EQ(marks("CR000001"), "1|CN-12345|200.00|30.00") << "kept without sign, as a ledger keeps a credit note";
    EXPECT_EQ(marks("BI000003"), "0|||") << "an unticked document stays open";
    // The document posted earlier keeps its old number and gets no totals.
    EXPECT_EQ(marks("BI000009"), "1|OLD||");
    // The list is refreshed after posting and shows just the document that is still open.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(cell(0, TfrmInvoiceSummary::colBillNo), "BI000003");

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
