/*
 * Checks the money side of a document: goods and tax totals, the amount due under payment terms
 * with its last day, and the lookup of tax codes. The fixture stores tax codes, terms, customers
 * and one activity rate; each test then adds entries to documents and compares results computed
 * from the database. The totals and the amount due follow different rules for corrections and
 * terms, so their expected values are kept in separate tables. Amounts are compared to within
 * 1e-9, so a rounding done at the wrong step shows up as a wrong cent.
 */
#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/Rating.h"

#include "RatingFixture.h"

using namespace desktop;

namespace {

class DocumentAmounts : public RatingFixture {
protected:
    void SetUp() override
    {
        RatingFixture::SetUp();
        // The validity ranges of the three codes adjoin without overlapping. Codes 1 and 3 share
        // the rate of 15 %, so the date alone decides between them.
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXRATE", 15.0}, {"EXTCODE", "VAT15"}, {"TAXSTART", QDate(2018, 4, 1)},
                               {"TAXEND", QDate(2026, 12, 31)}, {"DEFAULTTAX", 1}});
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXRATE", 14.0}, {"TAXSTART", QDate(2000, 1, 1)}, {"TAXEND", QDate(2018, 3, 31)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2027, 1, 1)}, {"TAXEND", QDate(2999, 12, 31)}});
        // Both terms run 30 days, but type 1 counts from the document's date and type 2 from the
        // end of its month. Term 1 takes off 5 %, term 2 nothing.
        insert("TERMCODES", {{"ID", 1}, {"TERMTYPE", 1}, {"TERMDAYS", 30}, {"TERMPERCENT", 5.0}});
        insert("TERMCODES", {{"ID", 2}, {"TERMTYPE", 2}, {"TERMDAYS", 30}, {"TERMPERCENT", 0.0}});
        addCustomer("PLAIN", {{"RATEID", "G1"}});
        addCustomer("TERMS1", {{"RATEID", "G1"}, {"TERMCODE", 1}});
        addCustomer("TERMS2", {{"RATEID", "G1"}, {"TERMCODE", 2}});
        // Ties term 2 to activity ACT in group G1, so a customer without a term of its own can
        // still get one through the activity.
        insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "ACT"}, {"TERMCODE", 2}});
    }

    // One entry on document billNo.
    void line(const QString& billNo, const QString& account, const QVariantMap& entry, double discount = 0,
              const QDate& billDate = QDate(2026, 3, 10))
    {
        // A billed, chargeable entry with tax code 1 is the default; the values in entry replace
        // or extend it, so each call names just what differs. Calling again with the same billNo
        // adds another line to that document.
        QVariantMap row{{"ACCOUNTNR", account}, {"BILLED", 1}, {"BILLTYPE", 1}, {"TAXCODE", 1}, {"RATEID", "X"}};
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            row[it.key()] = it.value();
        // The entry is stored first because the document row refers to it by its id.
        const qint64 id = addEntry(row);
        insert("BILLINGDOCS", {{"BILLID", id}, {"BILLNO", billNo}, {"INVOICENR", billNo}, {"BILLDATE", billDate},
                               {"BILLDISCOUNT", discount}});
    }
};

} // namespace

TEST_F(DocumentAmounts, TotalsOfBillableLinesAfterTheDiscount)
{
    // The discount is a percentage: 10 x 100 less 10 % is 900, and 15 % tax on that is 135.
    line("D1", "PLAIN", {{"QTY", 10.0}, {"RATE", 100.0}}, 10);
    line("D2", "PLAIN", {{"QTY", 1.0}, {"RATE", 1000.0}});
    line("D2", "PLAIN", {{"QTY", 1.0}, {"RATE", 500.0}, {"BILLTYPE", 2}});                // not chargeable
    line("D2", "PLAIN", {{"QTY", 1.0}, {"RATE", 500.0}, {"BILLTYPE", 4}});                // correction
    line("D2", "PLAIN", {{"QTY", 1.0}, {"RATE", 500.0}, {"CONTRACTTIME", 1}});            // paid by the contract fee
    line("D2", "PLAIN", {{"QTY", 1.0}, {"RATE", 500.0}, {"BILLED", 0}});                  // not billed
    // Each line's tax is rounded before adding: 0.33 + 0.33 = 0.66, whereas 15 % of the sum 4.44
    // would give 0.67.
    line("D3", "PLAIN", {{"QTY", 1.0}, {"RATE", 2.22}});                                  // tax 0.333 per line
    line("D3", "PLAIN", {{"QTY", 1.0}, {"RATE", 2.22}});
    line("D4", "PLAIN", {{"QTY", 1.0}, {"RATE", 100.0}, {"TAXCODE", 99}});                // unknown tax code: no tax
    // 87.54375 becomes 87.54, and its tax of about 13.131 becomes 13.13.
    line("D5", "PLAIN", {{"QTY", 3.0}, {"RATE", 33.35}}, 12.5);                           // 100.05 less 12.50625

    struct Case {
        const char* bill;
        double goods, tax;
    } cases[] = {
        {"D1", 900.00, 135.00}, {"D2", 1000.00, 150.00}, {"D3", 4.44, 0.66}, {"D4", 100.00, 0.00},
        {"D5", 87.54, 13.13},   {"NONE", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that both results are written even for a document without lines,
        // which must give 0.
        double goods = -1, tax = -1;
        GetBillTotals(c.bill, goods, tax);
        EXPECT_NEAR(goods, c.goods, 1e-9) << c.bill;
        EXPECT_NEAR(tax, c.tax, 1e-9) << c.bill;
    }
}

TEST_F(DocumentAmounts, AReadThatFailsHalfWayIsRaisedInsteadOfGivingAPartTotal)
{
    // A good line goes in beside the failing one, so a read that merely stopped early could return
    // 100 as if it were the total.
    line("D6", "PLAIN", {{"QTY", 1.0}, {"RATE", 100.0}});
    line("D6", "PLAIN", {{"QTY", 1e9}, {"RATE", 1e9}}); // QTY x RATE overflows in the database
    double goods = -1, tax = -1, due = -1;
    QDate lastDay;
    EXPECT_THROW(GetBillTotals("D6", goods, tax), std::exception);
    EXPECT_THROW(GetBillDueTotal("D6", due, lastDay), std::exception);
}

TEST_F(DocumentAmounts, DueTotalAndTheLastDayOfTheTerms)
{
    // The stored TERMSPAYMENT of 950 replaces the line's 1000 as the amount due before tax.
    line("T1", "TERMS1", {{"QTY", 1.0}, {"RATE", 1000.0}, {"TERMSPAYMENT", 950.0}});
    line("T2", "TERMS2", {{"QTY", 1.0}, {"RATE", 1000.0}});
    // 1000 less 10 % is 900, with tax 1035. PLAIN has no term, so the date comes from term 2 of
    // the activity.
    line("T3", "PLAIN", {{"QTY", 1.0}, {"RATE", 1000.0}, {"RATEID", "ACT"}}, 10); // the activity's term
    line("T4", "PLAIN", {{"QTY", 1.0}, {"RATE", 200.0}, {"TERMSPAYMENT", 0.4}});   // rounds to 0: the line value
    // Not chargeable, so it adds nothing to the 230 due, yet its term sets the last day: 20 March
    // + 30 days is 19 April.
    line("T4", "TERMS1", {{"QTY", 1.0}, {"RATE", 50.0}, {"BILLTYPE", 2}}, 0, QDate(2026, 3, 20)); // terms, no amount
    line("T5", "TERMS1", {{"QTY", 1.0}, {"RATE", 1000.0}, {"TERMSPAYMENT", 950.0}});
    // The ledger holds 1150.01. The terms take off 50 and its 15 % tax, 57.50 together, which
    // leaves 1092.51.
    exec("UPDATE BILLINGDOCS SET POSTED = 1, GOODSTOTAL = 1000.00, VATAMOUNT = 150.01 WHERE BILLNO = 'T5'"); // the ledger's cent
    line("T6", "PLAIN", {{"QTY", 1.0}, {"RATE", 1000.0}});
    // 1000 - 100 = 900, with tax 1035. GetBillTotals, in contrast, leaves lines of type 4 out.
    line("T6", "PLAIN", {{"QTY", 1.0}, {"RATE", -100.0}, {"BILLTYPE", 4}}); // a correction lowers what is due
    // Rounding at each step gives 135.02 plus 20.25 tax, 155.27. Rounding once at the end would
    // give 155.28.
    line("T7", "PLAIN", {{"QTY", 1.25}, {"RATE", 123.45}}, 12.5);           // 154.31 less 19.29, to cents

    // A last day of 1 January 1900 means that no term applies, as for T6, T7 and a document that
    // does not exist.
    struct Case {
        const char* bill;
        double due;
        QDate last;
    } cases[] = {
        {"T1", 1092.50, QDate(2026, 4, 9)},  // 950 + 15 %; 10 March + 30 days
        {"T2", 1150.00, QDate(2026, 4, 30)}, // end of March + 30 days
        {"T3", 1035.00, QDate(2026, 4, 30)},
        {"T4", 230.00, QDate(2026, 4, 19)},
        {"T5", 1092.51, QDate(2026, 4, 9)},  // posted: the ledger's total less what the terms take off
        {"T6", 1035.00, QDate(1900, 1, 1)},
        {"T7", 155.27, QDate(1900, 1, 1)},
        {"NONE", 0, QDate(1900, 1, 1)},
    };
    for (const Case& c : cases) {
        double due = -1;
        QDate last;
        GetBillDueTotal(c.bill, due, last);
        EXPECT_NEAR(due, c.due, 1e-9) << c.bill;
        EXPECT_EQ(last, c.last) << c.bill;
    }
}

TEST_F(DocumentAmounts, ASecondRateRowOfTheGroupNeitherRepeatsALineNorChangesItsTerm)
{
    // The group now holds a second row for the activity (an old one kept blocked beside it).
    insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "ACT"}, {"TERMCODE", 1}, {"BLOCKED", 1}});
    // Two rate rows now match this line's activity. Counting the line once per row would double
    // the amount to 2070, and taking the blocked row would give term 1 and 9 April.
    line("T3", "PLAIN", {{"QTY", 1.0}, {"RATE", 1000.0}, {"RATEID", "ACT"}}, 10);
    double due = -1;
    QDate last;
    GetBillDueTotal("T3", due, last);
    EXPECT_NEAR(due, 1035.00, 1e-9) << "one line, not two";
    EXPECT_EQ(last, QDate(2026, 4, 30)) << "the term of the row the rating uses (end of month)";
    // The blocked row's term 1 would take 5 % off and give 950.
    EXPECT_NEAR(CalcTermsPayment("ACT", "PLAIN", 1000.0), 1000.0, 1e-9) << "the rating's row: term 2, 0 %";
    double goods = -1, tax = -1;
    GetBillTotals("T3", goods, tax);
    EXPECT_NEAR(goods, 900.00, 1e-9);
    EXPECT_NEAR(tax, 135.00, 1e-9);
}

TEST_F(DocumentAmounts, TaxCodeLookups)
{
    EXPECT_DOUBLE_EQ(CalcTaxAmount(1, 100.0), 15.0);
    EXPECT_NEAR(CalcTaxAmount(1, 33.33), 5.00, 1e-9); // 4.9995 to cents
    EXPECT_NEAR(CalcTaxAmount(1, 10.01), 1.50, 1e-9);
    // A negative amount rounds to the same size as its positive twin, so a reversal cancels the
    // tax exactly.
    EXPECT_NEAR(CalcTaxAmount(1, -33.33), -5.00, 1e-9);
    // An unknown tax code yields no tax and, below, an empty external code; neither raises an
    // error.
    EXPECT_DOUBLE_EQ(CalcTaxAmount(99, 100.0), 0.0);
    EXPECT_EQ(GetTaxExtCode(1), "VAT15");
    EXPECT_EQ(GetTaxExtCode(99), "");

    // Date and rate must both match. 15 % moves from code 1 to code 3 overnight at the end of
    // 2026, 14 % finds nothing the day after code 2 ends, and 16 % exists in no code; 0 stands for
    // not found.
    struct Case {
        QDate date;
        double rate;
        int code;
    } cases[] = {
        {QDate(2026, 12, 31), 15.0, 1}, // the last day of its validity
        {QDate(2027, 1, 1), 15.0, 3},   {QDate(2018, 3, 31), 14.0, 2}, {QDate(2018, 4, 1), 14.0, 0}, {QDate(2026, 1, 1), 16.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTaxCodeByRate(c.date, c.rate), c.code) << c.date.toString().toStdString();

    EXPECT_DOUBLE_EQ(GetDefaultTaxRate(), 15.0);
    // With no code marked as the default, the rate falls back to 0.
    exec("UPDATE ACCTAXCODES SET DEFAULTTAX = 0");
    EXPECT_DOUBLE_EQ(GetDefaultTaxRate(), 0.0);
}
