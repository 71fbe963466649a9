/*
 * Checks the list of unpaid billing documents twice: first the rows ReadFeesDue puts into a memory
 * table, then the window that prints them. The fixture widens the base data so that one document
 * stands for each reason to be left out, and printed() turns the table into text lines that can be
 * compared whole. The window test is one long session: messages pile up in the same list from step
 * to step, so each count asserted builds on the one before.
 */
#include "desktop/reports/FeesDue.h"
#include "desktop/reports/views/ufrmrepfeeDue.h"

#include "ReportsFixture.h"

#include "desktop/core/views/TypedEdit.h"
#include "maker/RegionalSettings.h"

#include <QComboBox>
#include <QPushButton>

using namespace desktop;

namespace {

// The fixture's documents (BI000001 of C1 dated 28 Feb, the credit note CF000001 of C3 dated
// 1 March) with C1 on 30-day terms and a part payment, and more documents of C2 (no terms): a
// reversed one, an unposted one, a paid one and an open one.
class FeesDueTest : public RangeReportsTest {
protected:
    // The base set-up comes first because the updates change rows it creates: customer C1 and
    // document BI000001. With 30 days of terms, C1's document of 28 February falls due on 30
    // March.
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        insert("TERMCODES", {{"ID", 1}, {"TERMTYPE", 1}, {"TERMDAYS", 30}});
        exec("UPDATE ACCCUSTOMER SET TERMCODE = 1 WHERE ACCOUNTNR = 'C1'");
        exec("UPDATE BILLINGDOCS SET ALLOCAMOUNT = 100 WHERE BILLNO = 'BI000001'");
        // All four documents total 115.00 (100 goods and 15 tax), so an allocation of 115 makes
        // BI000004 fully paid, while BI000005 with 0 is the one left open.
        const struct {
            int id;
            const char* billNo;
            int posted, reversed;
            double allocated;
        } more[] = {{3, "BI000002", 1, 1, 0}, {4, "BI000003", 0, 0, 0}, {5, "BI000004", 1, 0, 115}, {6, "BI000005", 1, 0, 0}};
        for (const auto& d : more) {
            // The entry is added first because the document row refers to it through BILLID.
            const qint64 entry = addEntry("C2", {{"BILLED", 1}, {"BILLNO", d.billNo}, {"QTY", 1.0}});
            insert("BILLINGDOCS", {{"ID", d.id}, {"BILLID", entry}, {"BILLNO", d.billNo}, {"BILLDATE", QDate(2026, 3, 5)},
                                   {"INVOICENR", QString("IN%1").arg(d.id)}, {"GOODSTOTAL", 100.0}, {"VATAMOUNT", 15.0},
                                   {"POSTED", d.posted}, {"REVERSED", d.reversed}, {"ALLOCAMOUNT", d.allocated},
                                   {"DOCTYPE", 103}});
        }
    }

    // Runs one statement in a write transaction of its own. The commit makes the change visible to
    // transactions started afterwards, which the report's reading depends on.
    void exec(const QString& sql)
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(data->zynDB, tr, sql).ExecQuery();
        tr.Commit();
    }

    // The print table, a line per row.
    QStringList printed(platform::report::Dataset& table)
    {
        QStringList lines;
        // First() returns false for a table without rows, so an empty report gives an empty list.
        for (bool more = table.First(); more; more = table.Next()) {
            QStringList values;
            for (const char* field : {"ACCOUNTNR", "BILLNO", "INVOICETOTAL", "OUTSTANDING", "QPBAMOUNT", "QPBDATE"}) {
                // Dates are written in ISO form, text is trimmed of padding, and anything else is
                // taken as a number with two decimals, so 230 becomes "230.00". An invalid value
                // would therefore show as "0.00".
                const QVariant v = table.Value(table.FieldIndex(field));
                values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                           : v.typeId() == QMetaType::QString ? v.toString().trimmed()
                                                               : QString::number(v.toDouble(), 'f', 2));
            }
            lines << values.join(' ');
        }
        return lines;
    }
};

} // namespace

TEST_F(FeesDueTest, OpenPostedDocumentsFromTheDatePerCustomerWithTheirTerms)
{
    platform::report::MemoryTable table;
    // The return value is the number of rows. C1 owes 230.00 - 100.00 = 130.00, due 30 days after
    // 28 February; customers without terms get 1900-01-01 as the due date.
    ASSERT_EQ(ReadFeesDue(data->zynDB, QDate(2026, 2, 28), table), 3);
    EXPECT_EQ(printed(table), QStringList({"C1 BI000001 230.00 130.00 230.00 2026-03-30",
                                           "C2 BI000005 115.00 115.00 115.00 1900-01-01",
                                           "C3 CF000001 -57.50 -57.50 -57.50 1900-01-01"}))
        << "reversed, unposted and paid documents are left out; a credit note is negative, its amount due too";

    // The same table is filled again and must hold the new rows alone. CF000001, dated exactly 1
    // March, stays, which shows the start date is inclusive; BI000001 of the day before drops out
    // with 130.00 still open.
    ReadFeesDue(data->zynDB, QDate(2026, 3, 1), table);
    EXPECT_EQ(printed(table), QStringList({"C2 BI000005 115.00 115.00 115.00 1900-01-01",
                                            "C3 CF000001 -57.50 -57.50 -57.50 1900-01-01"}))
        << "a document dated before the date is not listed, however long unpaid";
}

TEST_F(FeesDueTest, TheWindowPrintsToPdfAndRefusesABadDate)
{
    TfrmrepfeeDue window(*data, report, pdf, &ui);
    // The window lives on the stack, so it must not delete itself when Escape closes it at the end
    // of the test.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The date offered at first is a week before today.
    EXPECT_EQ(window.edtDate->typed().value.toDate(), QDate::currentDate().addDays(-7));

    // Selecting the old date makes the typed text replace it. 31 February has the shape of a date
    // but does not exist, so the start button must answer with a message naming the field, and no
    // preview may open.
    window.edtDate->selectAll();
    QTest::keyClicks(window.edtDate, "31/02/2026");
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].instruction.contains("\"Fees due after and including\"")) << messages.asked()[0].instruction.toStdString();
    EXPECT_EQ(ui.previews, 0);

    // An empty date gets a message of its own, separate from the one for a date that cannot be
    // read.
    window.edtDate->clear();
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].content, "Enter the date the fees are due after.");

    // The field was just cleared, so nothing needs selecting. The date is valid but later than the
    // documents of 2026, which leads to the message for an empty report.
    QTest::keyClicks(window.edtDate, "01/01/2030");
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 3);
    EXPECT_EQ(messages.asked()[2].content, "No records found, nothing to print");

    // 1 February lies before all the documents, so there are rows to print. Index 2 of the
    // destination list writes a PDF file; the message count staying at 3 shows that nothing was
    // refused.
    window.edtDate->setValue(QDate(2026, 2, 1));
    window.cbDestination->setCurrentIndex(2);
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    EXPECT_EQ(messages.asked().size(), 3);
    const QString file = pdfFolder() + "Feesdue.pdf";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(ui.opened, QStringList({file}));
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("T&B Fees due")) << text.toStdString();
    EXPECT_TRUE(text.contains("First Customer"));
    // This is the due date worked out from C1's terms, here in the printed form instead of the ISO
    // form of printed().
    EXPECT_TRUE(text.contains("30/03/2026"));
    // The report variable holds the date as text inside single quotes, in the regional date
    // format.
    EXPECT_EQ(report.Variable("DueDate"), "'" + maker::DateToText(QDate(2026, 2, 1)) + "'");

    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmRepFeeDue.png"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
