#include "desktop/billing/BillReversal.h"
#include "desktop/billing/BillRun.h"
#include "desktop/billing/DocumentReprint.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/billing/InvoiceSummary.h"
#include "desktop/billing/InvoiceWriteDown.h"
#include "desktop/billing/TransferDocuments.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/reports/FeesDue.h"
#include "desktop/reports/RangeReportRun.h"
#include "desktop/reports/RangeReports.h"

#include "platform/firebird/Query.h"
#include "platform/report/PageRenderer.h"
#include "platform/firebird/Transaction.h"

#include "BillingFixture.h"
#include "MonthOfBills.h"
#include "OwedLists.h"

#include <QRegularExpression>

using namespace desktop;

namespace {

const QDate kBillDate(2026, 3, 31);

class DocumentTotalsTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Zero rated"}, {"TAXRATE", 0.0},
                               {"TAXSTART", QDate(2000, 1, 1)}, {"TAXEND", QDate(2099, 12, 31)}});
    }

    OutputPorts ports(int) { return {report, pdf, previews, [] { return QDateTime(kBillDate, QTime(9, 0)); }}; }

    qint64 disbursement(const QString& account, double rate = 100, const QDate& date = QDate(2026, 3, 2))
    {
        return addEntry(account, {{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.0}, {"RATE", rate}, {"TAXCODE", 2}, {"WORKDATE", date}});
    }

    // Bills every unbilled entry of the account (every question answered Yes); gives the number.
    QString billRun(const QString& account, double discount, int destination = bdWindow)
    {
        BillRun run(*data);
        run.billDate = kBillDate;
        run.destination = destination;
        run.Load();
        for (BillAccount& a : run.accounts) {
            a.bill = a.account == account;
            a.discount = discount;
        }
        maker::ScriptedTaskMessages yes;
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        EXPECT_TRUE(run.Create(ports(destination)));
        return run.lastNumber();
    }

    // Writes the account's entries down (or up) to the total by the method; gives the number.
    QString writeDown(const QString& account, double total, int method)
    {
        return WriteDown(*data, account, kBillDate, total, method, ports(bdWindow));
    }

    // Credits the lines of the bill (all when none are named); gives the credit note's number.
    QString reverse(const QString& billNo, int destination = bdWindow, QList<int> lines = {})
    {
        BillReversal undo(*data);
        undo.undoDate = kBillDate;
        undo.destination = destination;
        maker::ScriptedTaskMessages yes; // a free-text bill says first that it is credited whole
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        undo.Load(billNo);
        for (int i = 0; i < undo.lines.size(); ++i)
            undo.lines[i].undo = undo.lines[i].undo || lines.isEmpty() || lines.contains(i);
        EXPECT_TRUE(undo.Undo(ports(destination)));
        return undo.creditNumber();
    }

    // Closes every open document by hand, as a practice without a ledger does.
    void closeAll()
    {
        InvoiceSummary summary(*data);
        QList<SummaryDocument> open = summary.LoadOpenDocuments();
        for (SummaryDocument& d : open)
            d.invoiceNr = "IN" + d.billNo.trimmed().right(6);
        summary.PostClosed(open);
    }

    // C1: a bill of 330.00 credited whole in two credit notes; C3: a bill of 330.00 whose fee is
    // credited (230.00 credited, 100.00 owed). Every document closed.
    struct Credited {
        QString whole, part, firstCredit, secondCredit, partCredit;
    };
    Credited creditWholeAndInPart()
    {
        Credited c;
        addEntry("C1");
        disbursement("C1");
        c.whole = billRun("C1", 0);
        addEntry("C3");
        disbursement("C3");
        c.part = billRun("C3", 0);
        closeAll();
        c.firstCredit = reverse(c.whole, bdWindow, {0});
        closeAll();
        c.secondCredit = reverse(c.whole, bdWindow, {0});
        c.partCredit = reverse(c.part, bdWindow, {0});
        closeAll();
        return c;
    }

    SummaryDocument summaryRow(const QString& billNo)
    {
        for (const SummaryDocument& d : InvoiceSummary(*data).LoadOpenDocuments())
            if (d.billNo.trimmed() == billNo)
                return d;
        ADD_FAILURE() << billNo.toStdString() << " is not listed";
        return {};
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    DocumentPreviews previews;
};

} // namespace

TEST(DocumentLineAmounts, LinesOfOrdinaryAndFreeTextDocuments)
{
    const AmountLine fee{1, false, 1.15, 103.33, 10, 15};      // 118.8295 to 118.83; discount 11.88; tax of 106.95 is 16.0425
    const AmountLine disbursement{1, false, 1, 33.33, 10, 0};  // discount 3.333 to 3.33
    const AmountLine noCharge{2, false, 3, 100, 10, 15};
    const AmountLine contract{1, true, 2, 100, 10, 15};
    const AmountLine correction{4, false, 1, -40, 10, 15};     // discount -4.00; tax of -36.00 is -5.40
    const AmountLine cheap{1, false, 1, 0.05, 0, 15};          // tax 0.0075 to 0.01
    struct Case {
        const char* name;
        std::vector<AmountLine> lines;
        std::optional<double> newTotal;
        QStringList amounts; // value/discount/goods/tax per line
    } cases[] = {
        {"two rates with a discount", {fee, disbursement}, {}, {"118.83/11.88/106.95/16.04", "33.33/3.33/30.00/0.00"}},
        {"not chargeable, contract paid, correction", {noCharge, contract, correction, cheap}, {},
         {"0.00/0.00/0.00/0.00", "0.00/0.00/0.00/0.00", "-40.00/-4.00/-36.00/-5.40", "0.05/0.00/0.05/0.01"}},
        {"free text shared by value over the rates", {{1, false, 2, 100, 0, 15}, {1, false, 1, 100, 0, 0}, {1, false, 1, 50, 0, 15}}, 240.0,
         {"171.43/0.00/171.43/25.71", "68.57/0.00/68.57/0.00", "0.00/0.00/0.00/0.00"}},
        {"free text: the rounding left over goes to the largest share", {{1, false, 1, 100, 0, 15}, {1, false, 1, 50, 0, 0}, {1, false, 1, 50, 0, 14}},
         100.0, {"50.00/0.00/50.00/7.50", "25.00/0.00/25.00/0.00", "25.00/0.00/25.00/3.50"}},
        {"free text of thirds", {{1, false, 1, 10, 0, 15}, {1, false, 1, 10, 0, 0}, {1, false, 1, 10, 0, 14}}, 100.0,
         {"33.34/0.00/33.34/5.00", "33.33/0.00/33.33/0.00", "33.33/0.00/33.33/4.67"}},
        {"free text of equal values: the cent left over goes to the highest rate, whatever the order",
         {{1, false, 1, 10, 0, 0}, {1, false, 1, 10, 0, 15}, {1, false, 1, 10, 0, 14}}, 0.10,
         {"0.03/0.00/0.03/0.00", "0.04/0.00/0.04/0.01", "0.03/0.00/0.03/0.00"}},
        {"free text without a chargeable line: at the highest rate", {{1, true, 1, 10, 0, 0}, noCharge}, 80.0,
         {"0.00/0.00/0.00/0.00", "80.00/0.00/80.00/12.00"}},
    };
    for (const Case& c : cases) {
        QStringList amounts;
        for (const LineAmounts& a : DocumentLineAmounts(c.lines, c.newTotal))
            amounts << QString("%1/%2/%3/%4").arg(a.value, 0, 'f', 2).arg(a.discount, 0, 'f', 2).arg(a.goods, 0, 'f', 2).arg(a.tax, 0, 'f', 2);
        EXPECT_EQ(amounts, c.amounts) << c.name;
    }
    const DocumentTotals totals = SumOf(DocumentLineAmounts({fee, disbursement, correction}, std::nullopt));
    EXPECT_NEAR(totals.goods, 106.95 + 30.00 - 36.00, 1e-9);
    EXPECT_NEAR(totals.tax, 16.04 - 5.40, 1e-9);
}

TEST_F(DocumentTotalsTest, EveryKindOfDocumentClosesAtWhatItPrinted)
{
    struct Kind {
        const char* name;
        QString billNo;
        Printed printed;
        double goods, tax; // what the document must come to
    };
    QList<Kind> kinds;
    auto made = [&](const char* name, const QString& number, double goods, double tax) {
        ASSERT_FALSE(previews.documents.isEmpty()) << name;
        kinds.append({name, number, PrintedTotals(previews.documents.takeLast()), goods, tax});
    };

    // A bill of two tax rates with a discount of 10 %.
    addEntry("C1", {{"QTY", 1.15}, {"RATE", 103.33}});
    disbursement("C1", 33.33);
    made("bill", billRun("C1", 10), 106.95 + 30.00, 16.04);
    // Free-text bills of the fee and the disbursement: 240 by hours and by rate (fee 160, disbursement
    // 80), 300 left as billed (fee 200, disbursement 100).
    const struct {
        const char* name;
        int method;
        double total, tax;
    } writeDowns[] = {{"free text by hours", wdHours, 240, 24}, {"free text by rate", wdRate, 240, 24},
                      {"free text left", wdLeave, 300, 30}};
    QString freeTextBill;
    for (const auto& w : writeDowns) {
        addEntry("C3");
        disbursement("C3");
        made(w.name, writeDown("C3", w.total, w.method), w.total, w.tax);
        if (w.method == wdRate)
            freeTextBill = kinds.last().billNo;
    }
    // A contract bill: the hours the fee pays for count 0.
    addEntry("C2", {{"CONTRACTTIME", 1}});
    addEntry("C2", {{"QTY", 1.0}});
    disbursement("C2", 50);
    made("contract bill", billRun("C2", 0), 150, 15);
    // A correction lowers the bill, at its own tax.
    addEntry("C2");
    addEntry("C2", {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -40.0}});
    disbursement("C2");
    made("correction", billRun("C2", 5), 190 - 38 + 95, 28.50 - 5.70);

    for (const Kind& k : kinds) {
        EXPECT_NEAR(k.printed.goods(), k.goods, 0.001) << k.name;
        EXPECT_NEAR(k.printed.tax, k.tax, 0.001) << k.name;
        const SummaryDocument row = summaryRow(k.billNo);
        EXPECT_NEAR(row.goods, k.printed.goods(), 0.001) << k.name;
        EXPECT_NEAR(row.tax, k.printed.tax, 0.001) << k.name;
        EXPECT_NEAR(row.total(), k.printed.total, 0.001) << k.name;
    }

    // Posted, then credited: the credit notes close at minus what they printed.
    closeAll();
    const QList<Kind> credited{kinds[0], kinds[2]};
    kinds.clear();
    made("credit note", reverse(credited[0].billNo), credited[0].goods, credited[0].tax);
    made("credit note of a free-text bill", reverse(freeTextBill), credited[1].goods, credited[1].tax);
    for (const Kind& k : kinds) {
        EXPECT_NEAR(k.printed.goods(), k.goods, 0.001) << k.name;
        EXPECT_NEAR(k.printed.tax, k.tax, 0.001) << k.name;
        const SummaryDocument row = summaryRow(k.billNo);
        EXPECT_EQ(row.docType, kDocCreditNote) << k.name;
        EXPECT_NEAR(row.goods, -k.printed.goods(), 0.001) << k.name;
        EXPECT_NEAR(row.tax, -k.printed.tax, 0.001) << k.name;
    }
}

TEST_F(DocumentTotalsTest, ACreditNoteFromARealReversalPrintsListsAndFallsDueNegative)
{
    // A posted bill of 4 lines with 10 % discount: fees of 200 and 150 at 15 %, a disbursement of 100
    // at 0 %, a not-chargeable hour (goods 405.00, tax 47.25). The first fee and the disbursement are
    // credited.
    addEntry("C1", {{"WORKDATE", QDate(2026, 3, 2)}});
    addEntry("C1", {{"WORKDATE", QDate(2026, 3, 3)}, {"QTY", 1.5}});
    disbursement("C1", 100, QDate(2026, 3, 4));
    addEntry("C1", {{"WORKDATE", QDate(2026, 3, 5)}, {"BILLTYPE", 2}, {"QTY", 1.0}});
    const QString bill = billRun("C1", 10, bdPdfIndividual);
    closeAll();
    const QString credit = reverse(bill, bdPdfIndividual, {0, 2});
    ASSERT_EQ(credit, "CF000001");

    // Credited: 300.00 less 30.00 discount = 270.00 goods; tax 15 % of 180.00 = 27.00.
    const QString text = PdfText(pdfFolder() + "CF000001.pdf").simplified();
    EXPECT_TRUE(text.contains("CREDIT NOTE")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sub total 300.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("Discount 10% (30.00)")) << text.toStdString();
    EXPECT_TRUE(text.contains("VAT 27.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("Total credited 297.00")) << text.toStdString();

    const SummaryDocument row = summaryRow(credit);
    EXPECT_NEAR(row.goods, -270.00, 0.001);
    EXPECT_NEAR(row.tax, -27.00, 0.001);
    EXPECT_NEAR(row.total(), -297.00, 0.001);
    closeAll();

    platform::report::MemoryTable due;
    ReadFeesDue(data->zynDB, kBillDate, due);
    QStringList rows;
    for (bool more = due.First(); more; more = due.Next()) {
        QStringList values;
        for (const char* field : {"BILLNO", "INVOICETOTAL", "OUTSTANDING", "QPBAMOUNT"}) {
            const QVariant v = due.Value(due.FieldIndex(field));
            values << (v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString::number(v.toDouble(), 'f', 2));
        }
        rows << values.join(' ');
    }
    // The bill's not-credited line stays due at the bill's total, as posted; the credit note is owed.
    EXPECT_EQ(rows, QStringList({"BI000001 452.25 452.25 452.25", "CF000001 -297.00 -297.00 -297.00"}));
}

// What the fees-due list says a customer owes equals what was billed less what was credited: a bill
// credited whole is not due, and neither are its credit notes; a bill credited in part is due in full
// beside its credit note.
TEST_F(DocumentTotalsTest, TheFeesDueOfACustomerAreWhatWasBilledLessWhatWasCredited)
{
    const auto owed = [&] {
        platform::report::MemoryTable due;
        ReadFeesDue(data->zynDB, kBillDate, due);
        std::map<QString, double> perAccount;
        QStringList numbers;
        for (bool more = due.First(); more; more = due.Next()) {
            perAccount[due.Value(due.FieldIndex("ACCOUNTNR")).toString().trimmed()] +=
                due.Value(due.FieldIndex("OUTSTANDING")).toDouble();
            numbers << due.Value(due.FieldIndex("BILLNO")).toString().trimmed();
        }
        return std::make_pair(perAccount, numbers);
    };
    const Credited c = creditWholeAndInPart();
    ASSERT_EQ(QStringList({c.firstCredit, c.secondCredit, c.partCredit}), QStringList({"CF000001", "CF000002", "CF000003"}));
    const auto [perAccount, numbers] = owed();
    EXPECT_NEAR(perAccount.count("C1") ? perAccount.at("C1") : 0.0, 0.0, 0.001) << numbers.join(' ').toStdString();
    EXPECT_NEAR(perAccount.count("C3") ? perAccount.at("C3") : 0.0, 100.0, 0.001) << numbers.join(' ').toStdString();
    EXPECT_EQ(numbers, QStringList({c.part, c.partCredit})) << "a bill credited whole is not listed, nor are its credit notes";
}

// The unpaid-documents report lists a document once per entry it bills: summed per customer over
// its documents, a bill credited whole leaves nothing owed, and it shows neither the bill nor its
// credit notes; a bill credited in part is listed in full beside its credit note.
TEST_F(DocumentTotalsTest, TheUnpaidDocumentsOfACustomerAreWhatWasBilledLessWhatWasCredited)
{
    const Credited c = creditWholeAndInPart();

    RangeInputs in;
    in.accountEnd = "ZZZZZZ";
    in.empEnd = "ZZZZZZ";
    const ReportQuery query = RangeReportQueries(RangeReportKind::NotPaid, in).at(0);
    platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(data->zynDB, tr, query.sql);
    for (const StatementParam& p : query.params)
        q.SetParam(p.name, p.value);
    q.ExecQuery();
    const std::unique_ptr<platform::report::MemoryTable> rows = ReadReportRows(query.name, q, tr); // as the report gets them
    const auto value = [&](const char* field) { return rows->Value(rows->FieldIndex(field)); };
    std::map<QString, double> documents; // "account number type" -> signed total
    for (bool more = rows->First(); more; more = rows->Next())
        documents[QString("%1 %2 %3").arg(value("ACCOUNTNR").toString().trimmed(), value("INVOICENR").toString().trimmed(),
                                         value("DOCTYPE").toString())] =
            value("TOTAL").toDouble() * value("DOCFACTOR").toInt();
    std::map<QString, double> perAccount;
    QStringList listed;
    for (const auto& [document, total] : documents) {
        perAccount[document.section(' ', 0, 0)] += total;
        listed << document;
    }
    EXPECT_NEAR(perAccount.count("C1") ? perAccount.at("C1") : 0.0, 0.0, 0.001) << listed.join(", ").toStdString();
    EXPECT_NEAR(perAccount.count("C3") ? perAccount.at("C3") : 0.0, 100.0, 0.001) << listed.join(", ").toStdString();
    EXPECT_EQ(listed, QStringList({"C3 IN" + c.part.right(6) + " 103", "C3 IN" + c.partCredit.right(6) + " 104"}));
}

// What was paid on a bill that was then credited whole is owed back to the customer, and every list
// of what is owed says so in the same amount: the credit note of a bill of 459.33 paid in full gives
// back 459.33; that of a bill of 330.00 on which 100.00 was paid gives back 100.00 (the rest of its
// total cancelled what was left unpaid), and so do the two credit notes of another such bill
// together (the first cancels what was left unpaid and is left out, the second gives back 100.00).
// The fees lists show each credit note's own total beside what is outstanding of it. A bill never
// paid and credited whole nets to nothing: neither it nor its credit note is listed. The unpaid
// documents' printed total says the same.
TEST_F(DocumentTotalsTest, WhatWasPaidOnABillCreditedWholeIsListedAsOwedBack)
{
    addEntry("C1", {{"QTY", 1.0}, {"RATE", 399.42}}); // 399.42 + 59.91
    const QString paidInFull = billRun("C1", 0);
    addEntry("C3");
    disbursement("C3"); // 230.00 + 100.00
    const QString partlyPaid = billRun("C3", 0);
    addEntry("C2");
    disbursement("C2");
    const QString creditedTwice = billRun("C2", 0);
    addEntry("C1", {{"QTY", 1.0}, {"RATE", 50.0}});
    const QString unpaid = billRun("C1", 0);
    closeAll();
    for (const auto& [bill, paid] : {std::pair{paidInFull, 459.33}, std::pair{partlyPaid, 100.0}, std::pair{creditedTwice, 100.0}})
        run(QString("UPDATE BILLINGDOCS SET ALLOCAMOUNT = %1 WHERE BILLNO = '%2'").arg(paid).arg(bill));
    ASSERT_EQ(scalar("SELECT MIN(PAIDFLAG) FROM BILLINGDOCS WHERE BILLNO = '" + paidInFull + "'"), "1");
    const QString creditOfPaid = reverse(paidInFull);
    const QString creditOfPartlyPaid = reverse(partlyPaid);
    const QString firstCredit = reverse(creditedTwice, bdWindow, {0});
    const QString creditOfUnpaid = reverse(unpaid);
    closeAll();
    const QString secondCredit = reverse(creditedTwice);
    closeAll();

    OwedLists lists;
    ASSERT_NO_FATAL_FAILURE(ReadOwedLists(data->zynDB, kBillDate, report, pdf, previews, lists));
    const QStringList printed = previews.documents.takeLast();
    const struct {
        QString number;
        QString total, owedBack;
    } credits[] = {{creditOfPaid, "-459.33", "-459.33"}, {creditOfPartlyPaid, "-330.00", "-100.00"},
                   {secondCredit, "-100.00", "-100.00"}};
    for (const auto& c : credits) {
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(lists.feesDue[c.number], c.total + '|' + c.owedBack + '|' + c.owedBack)
            << "total, outstanding and due in the fees due";
        EXPECT_EQ(lists.feesOverdue[c.number], c.total + '|' + c.owedBack) << "total and outstanding in the fees overdue";
        EXPECT_EQ(lists.unpaid[c.number], c.owedBack) << "in the unpaid documents";
    }
    for (const QString& number : {paidInFull, partlyPaid, creditedTwice, firstCredit, unpaid, creditOfUnpaid}) {
        EXPECT_FALSE(lists.feesDue.count(number)) << number.toStdString() << " in the fees due";
        EXPECT_FALSE(lists.feesOverdue.count(number)) << number.toStdString() << " in the fees overdue";
        EXPECT_FALSE(lists.unpaid.count(number)) << number.toStdString() << " in the unpaid documents";
    }
    const qsizetype reportTotal = printed.indexOf("Report total");
    ASSERT_GE(reportTotal, 0) << printed.join(" | ").toStdString();
    EXPECT_EQ(QString::number(PrintedNumber(printed.value(reportTotal + 1)) + PrintedNumber(printed.value(reportTotal + 2)), 'f', 2),
              "-659.33")
        << "the unpaid documents' report total";
}

// The summary a user has open closes only what is as it was listed: a document another workstation
// closed meanwhile keeps that workstation's number and totals, and a bill whose lines were credited
// meanwhile is not closed at its old totals; both are named and stay as they are.
TEST_F(DocumentTotalsTest, TheSummaryClosesOnlyDocumentsAsTheyWereListed)
{
    addEntry("C1");
    disbursement("C1");
    const QString closedElsewhere = billRun("C1", 0);
    addEntry("C3");
    disbursement("C3");
    const QString credited = billRun("C3", 0);
    addEntry("C2");
    const QString kept = billRun("C2", 0);
    InvoiceSummary mine(*data);
    QList<SummaryDocument> listed = mine.LoadOpenDocuments();
    ASSERT_EQ(listed.size(), 3);
    for (SummaryDocument& d : listed)
        d.invoiceNr = "M" + d.billNo.trimmed().right(6);

    // Meanwhile at another workstation: the first bill is closed, the second's fee credited.
    desktop::TfbData otherData;
    company.connect(otherData.zynDB);
    InvoiceSummary theirs(otherData);
    QList<SummaryDocument> theirList = theirs.LoadOpenDocuments();
    for (SummaryDocument& d : theirList) {
        d.complete = d.billNo.trimmed() == closedElsewhere;
        d.invoiceNr = "THEIRS";
    }
    EXPECT_TRUE(theirs.PostClosed(theirList).isEmpty());
    reverse(credited, bdWindow, {0});

    EXPECT_EQ(mine.PostClosed(listed), QStringList({closedElsewhere, credited}));
    EXPECT_EQ(column("SELECT DISTINCT TRIM(BILLNO) || ' ' || COALESCE(INVOICENR, '-') || ' ' || COALESCE(GOODSTOTAL, -1) "
                     "FROM BILLINGDOCS WHERE DOCTYPE = 103 AND COALESCE(NOTTRANSFER, 0) = 0 ORDER BY 1"),
              QStringList({closedElsewhere + " THEIRS 300.00", credited + " - -1.00", kept + " M" + kept.right(6) + " 200.00"}));
    EXPECT_NEAR(summaryRow(credited).total(), 100.0, 0.001) << "listed again at what is left of it";
}

TEST_F(DocumentTotalsTest, TheCreditOfABillNeverPostedTakesItsLinesOutOfTheSummaryAndIsNeverDue)
{
    addEntry("C1");
    disbursement("C1");
    const QString bill = billRun("C1", 0);
    EXPECT_NEAR(summaryRow(bill).total(), 330.00, 0.001);
    const QString credit = reverse(bill, bdWindow, {0});
    ASSERT_FALSE(credit.isEmpty());
    // The fee is credited: the bill goes to the accounts with its disbursement alone, and the
    // credit note, like the credited line, goes nowhere.
    const SummaryDocument row = summaryRow(bill);
    EXPECT_NEAR(row.goods, 100.00, 0.001);
    EXPECT_NEAR(row.tax, 0.00, 0.001);
    for (const SummaryDocument& d : InvoiceSummary(*data).LoadOpenDocuments())
        EXPECT_NE(d.billNo.trimmed(), credit);
    closeAll();
    platform::report::MemoryTable due;
    ReadFeesDue(data->zynDB, kBillDate, due);
    QStringList numbers;
    for (bool more = due.First(); more; more = due.Next())
        numbers << due.Value(due.FieldIndex("BILLNO")).toString().trimmed();
    EXPECT_EQ(numbers, QStringList({bill}));
}

TEST_F(DocumentTotalsTest, AReprintPrintsTheDocumentAsItWasFirstPrinted)
{
    // A bill whose entries of one day were typed out of time order, a free-text bill, and a credit
    // note of the bill.
    addEntry("C1", {{"TIMESTART", QTime(14, 0)}, {"TIMEEND", QTime(16, 0)}, {"BRFDESCR", "Afternoon"}});
    addEntry("C1", {{"TIMESTART", QTime(9, 0)}, {"TIMEEND", QTime(11, 0)}, {"BRFDESCR", "Morning"}});
    disbursement("C1");
    const QString bill = billRun("C1", 10);
    const QStringList billPrinted = previews.documents.takeLast();
    addEntry("C3");
    disbursement("C3");
    const QString freeText = writeDown("C3", 240, wdHours);
    const QStringList freeTextPrinted = previews.documents.takeLast();
    addEntry("C2", {{"CONTRACTTIME", 1}});
    addEntry("C2", {{"QTY", 1.0}});
    disbursement("C2", 50);
    const QString contract = billRun("C2", 5);
    const QStringList contractPrinted = previews.documents.takeLast();
    closeAll();
    const QString credit = reverse(bill, bdWindow, {0, 2});
    const QStringList creditPrinted = previews.documents.takeLast();
    const QString freeTextCredit = reverse(freeText);
    const QStringList freeTextCreditPrinted = previews.documents.takeLast();
    ASSERT_LT(billPrinted.indexOf("Morning"), billPrinted.indexOf("Afternoon")) << "lines of a day by their time";

    const struct {
        int docType;
        QString number;
        QStringList printed;
        bool summary; // "Include summary activity sheets", as the free-text document was first printed
    } documents[] = {{kDocInvoice, bill, billPrinted, true},
                     {kDocInvoice, freeText, freeTextPrinted, true},
                     {kDocInvoice, contract, contractPrinted, true},
                     {kDocCreditNote, credit, creditPrinted, true},
                     {kDocCreditNote, freeTextCredit, freeTextCreditPrinted, false}};
    for (const auto& d : documents) {
        DocumentReprint reprint(*data);
        QList<ReprintDocument> listed = reprint.LoadDocuments(d.docType, kBillDate, kBillDate);
        for (ReprintDocument& r : listed)
            r.reprint = r.billNo == d.number;
        maker::ScriptedTaskMessages no;
        ASSERT_TRUE(reprint.Reprint(d.docType, listed, bdWindow, d.summary, ports(bdWindow))) << d.number.toStdString();
        ASSERT_FALSE(previews.documents.isEmpty());
        EXPECT_EQ(previews.documents.takeLast(), d.printed) << d.number.toStdString();
    }
}

// Every list a practice chases money with says what each document asks of the customer, to the cent:
// the fees due (its total, what is outstanding and the amount due), the fees overdue, the unpaid
// documents (its rows added up, and the printed report's total) and, before it was closed, the
// invoice summary. Documents of two tax rates and an exempt line, a discount, a correction, a
// written-down total, contract-paid hours, two identical lines, a line credited before the bill was
// closed and a part credited after it.
TEST_F(DocumentTotalsTest, EveryListOfWhatIsOwedSaysWhatEachDocumentAsks)
{
    insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    struct Owed {
        const char* name;
        QString number;
        double owed;    // signed: a credit note is owed to the customer
        double summary; // as the invoice summary listed it
    };
    QList<Owed> documents;
    // What the document asks: its printed total unless given (what is left of it after a credit).
    const auto listed = [&](const char* name, const QString& number, std::optional<double> owed = std::nullopt) {
        const Printed printed = PrintedTotals(previews.documents.takeLast());
        documents.append({name, number, owed.value_or(printed.total), summaryRow(number).total()});
    };

    addEntry("C1", {{"QTY", 1.15}, {"RATE", 103.33}});                  // 118.83 less 11.88 at 15 %
    addEntry("C1", {{"QTY", 0.75}, {"RATE", 850.50}, {"TAXCODE", 3}});  // 637.88 less 63.79 at 14.5 %
    disbursement("C1", 33.33);                                           // 33.33 less 3.33, zero rated
    addEntry("C1", {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -40.0}});   // -40.00 less -4.00 at 15 %
    listed("two rates, a discount and a correction", billRun("C1", 10), 675.04 + 93.88);
    addEntry("C3");
    addEntry("C3", {{"TAXCODE", 3}});
    disbursement("C3");
    listed("written down to 250.00", writeDown("C3", 250, wdHours));
    addEntry("C2", {{"CONTRACTTIME", 1}, {"QTY", 7.0}});
    addEntry("C2", {{"QTY", 1.0}});
    listed("contract-paid hours", billRun("C2", 0), 115.00);
    addEntry("C2", {{"QTY", 1.25}, {"RATE", 123.45}});
    listed("1.25 x 123.45 less 12.5 %", billRun("C2", 12.5), 135.02 + 20.25);
    addEntry("C3");
    addEntry("C3");
    listed("two identical lines", billRun("C3", 0), 460.00);
    addEntry("C1");
    disbursement("C1", 50);
    const QString partlyBefore = billRun("C1", 0);
    reverse(partlyBefore, bdWindow, {0});
    listed("a fee credited before the bill was closed", partlyBefore, 50.00);
    closeAll();
    addEntry("C2");
    disbursement("C2");
    const QString partlyAfter = billRun("C2", 0);
    listed("a bill credited in part after it was closed", partlyAfter, 330.00);
    closeAll();
    listed("the credit note of that part", reverse(partlyAfter, bdWindow, {1}), -100.00);
    closeAll();

    // The fees due and overdue, one row per document, and the unpaid documents' rows.
    OwedLists lists;
    ASSERT_NO_FATAL_FAILURE(ReadOwedLists(data->zynDB, kBillDate, report, pdf, previews, lists));
    const QStringList printed = previews.documents.takeLast();
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(platform::report::RenderPageImage(report.PreparedPages(), 0, 100).save(QDir::currentPath() + "/screenshots/NotPaid.png"));
    const qsizetype reportTotal = printed.indexOf("Report total");
    ASSERT_GE(reportTotal, 0) << printed.join(" | ").toStdString();
    const double printedTotal = PrintedNumber(printed.value(reportTotal + 1)) + PrintedNumber(printed.value(reportTotal + 2));

    double owedInAll = 0;
    for (const Owed& d : documents) {
        const QString number = d.number.trimmed();
        const QString owed = QString::number(d.owed, 'f', 2);
        owedInAll += d.owed;
        EXPECT_EQ(QString::number(d.summary, 'f', 2), owed) << d.name << " in the summary";
        EXPECT_EQ(lists.feesDue[number], owed + '|' + owed + '|' + owed) << d.name << ": total, outstanding and due in the fees due";
        EXPECT_EQ(lists.feesOverdue[number], owed + '|' + owed) << d.name << ": total and outstanding in the fees overdue";
        EXPECT_EQ(lists.unpaid[number], owed) << d.name << " in the unpaid documents";
    }
    EXPECT_EQ(QString::number(printedTotal, 'f', 2), QString::number(owedInAll, 'f', 2)) << printed.join(" | ").toStdString();
}

// A ledger rounds a document its own way, and the totals it holds may differ from the printed ones
// by a cent: the unpaid documents' rows of a document add up to what the ledger holds, also when the
// document's first row is a not-chargeable line, which the list does not show (the credit note of a
// bill's lines lists them by the day they were worked).
TEST_F(DocumentTotalsTest, TheUnpaidRowsAddUpToTheLedgersTotalWhenTheFirstRowIsNotListed)
{
    addEntry("C1", {{"BILLTYPE", 2}, {"WORKDATE", QDate(2026, 3, 1)}}); // not chargeable, worked first
    addEntry("C1", {{"QTY", 1.0}, {"RATE", 33.33}});                     // 33.33, tax 5.00
    addEntry("C1");                                                        // 200.00, tax 30.00
    // Posted at the totals the ledger holds: the credit note's tax a cent less than it prints.
    const auto post = [&](const QString& number, double goods, double tax) {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        MarkDocumentPosted(tr, number, number, goods, tax);
        tr.Commit();
    };
    const QString bill = billRun("C1", 0);
    post(bill, 233.33, 35.00);
    const QString credit = reverse(bill, bdWindow, {0, 1});
    ASSERT_EQ(scalar("SELECT FIRST 1 B.BILLTYPE FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID WHERE D.BILLNO = '" + credit
                     + "' ORDER BY D.ID"),
              "2");
    post(credit, 33.33, 4.99);

    RangeInputs in;
    in.empStart = in.empEnd = "E1";
    in.accountEnd = "ZZZZZZ";
    RangeReportRun notPaid(RangeReportKind::NotPaid, data->zynDB, report, pdf, previews);
    ASSERT_TRUE(notPaid.Generate(in, 0));
    std::map<QString, QString> unpaid = UnpaidByDocument(report);
    EXPECT_EQ(unpaid[bill.trimmed()], "268.33");
    EXPECT_EQ(unpaid[credit.trimmed()], "-38.32");
}
