/*
 * Runs the code and rate master tables against a fresh Firebird company database for each test. A
 * test seeds rows with run(), drives a MasterTable built from a spec through Open, Append,
 * SetField on data() and Save or DeleteAsked, and then reads the tables back with column() or
 * scalar(). Those two open their own read transactions, so they see only what has been committed.
 * Answers have to be queued with messages.answer() before the call that asks, and shown() returns
 * the message texts in the order they appeared.
 */
#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/timecapture/LedgerCodes.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"

using namespace desktop;

class Codes : public CompanyData {};

TEST_F(Codes, LedgerCodesInUseByActivitiesOrExpensesAreNotDeleted)
{
    run("INSERT INTO ACCPRODUCT (ITEMCODE) VALUES ('100')");
    run("INSERT INTO ACCPRODUCT (ITEMCODE) VALUES ('200')");
    run("INSERT INTO ACCPRODUCT (ITEMCODE) VALUES ('300')");
    run("INSERT INTO ACCGLCODES (GLCODE) VALUES ('100')");
    run("INSERT INTO ACCGLCODES (GLCODE) VALUES ('200')");
    // Link kind 1 points at an item code and kind 2 at a GL code. So item '100' is used by A and
    // E, item '200' by F, GL code '200' by G, and nothing uses item '300' or GL code '100'.
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTLINKTO, ACTLINKCODE) VALUES ('A', 1, '100')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPLINKTO, EXPLINKCODE) VALUES ('E', 1, '100')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPLINKTO, EXPLINKCODE) VALUES ('F', 1, '200')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPLINKTO, EXPLINKCODE) VALUES ('G', 2, '200')");

    // Item '100' is used by an activity and by an expense code; the activity is the use that gets
    // reported.
    const struct {
        MasterTableSpec spec;
        QString code;
        QString refusal; // empty: deleted
    } cases[] = {
        {ItemCodesSpec(false), "100", "Item code has been assigned to at least one activity"},
        {ItemCodesSpec(false), "200", "Item code has been assigned to at least one expense code"},
        {ItemCodesSpec(false), "300", ""},
        {GLCodesSpec(false), "100", ""}, // the same number as an item code does not count
        {GLCodesSpec(false), "200", "GL code has been assigned to at least one expense code"},
    };
    for (const auto& c : cases) {
        MasterTable table(c.spec);
        table.Open();
        // DeleteAsked() works on the current row, so the cursor must stand on the code under test
        // first.
        ASSERT_TRUE(table.data().Locate({c.spec.keyField}, {c.code}));
        // Yes is queued even where a refusal is expected, so a row that survives does so because
        // of its link and not because the question was declined.
        messages.answer(maker::mrYes);
        EXPECT_EQ(table.DeleteAsked(), c.refusal.isEmpty()) << c.code.toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(shown().last(), c.refusal);
        }
    }
    EXPECT_EQ(column("SELECT ITEMCODE FROM ACCPRODUCT ORDER BY 1"), QStringList({"100", "200"}));
    EXPECT_EQ(column("SELECT GLCODE FROM ACCGLCODES"), QStringList({"200"}));

    // F11 removes every item code, used or not, after asking.
    MasterTable items(ItemCodesSpec(false));
    items.Open();
    // Answers are used up in order: No goes to the first call, which must leave the codes alone,
    // and Yes to the second.
    messages.answer(maker::mrNo).answer(maker::mrYes);
    EXPECT_FALSE(RemoveAllCodes(items, LedgerCodeKind::Items));
    EXPECT_TRUE(RemoveAllCodes(items, LedgerCodeKind::Items));
    EXPECT_EQ(shown().last(), "Remove all of the selected products. Are you sure ");
    // The open dataset has to be empty too, not just the table behind it.
    EXPECT_EQ(items.data().RecordCount(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCPRODUCT"), "0");
}

TEST_F(Codes, RetrievalAsksFirst)
{
    MasterTable gl(GLCodesSpec(false));
    gl.Open();
    messages.answer(maker::mrNo).answer(maker::mrYes);
    // The result tells whether the user agreed, not whether codes arrived: the second call returns
    // true while ACCGLCODES stays empty.
    EXPECT_FALSE(RetrieveCodes(gl, LedgerCodeKind::GLCodes));
    EXPECT_EQ(shown().last(), "This will retrieve/update GL Codes from your accounts system\r\rDo you wish to continue");
    EXPECT_TRUE(RetrieveCodes(gl, LedgerCodeKind::GLCodes)); // no ledger link: nothing is fetched
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCGLCODES"), "0");
}

TEST_F(Codes, CodesAddedWithoutALedgerLinkAreInternal)
{
    // The flag given to the spec decides INTERNAL on a new row: code 1 is added with false and
    // gets 1, code 2 with true and gets 0.
    for (bool link : {false, true}) {
        MasterTable table(TaxCodesSpec(link));
        table.Open();
        table.Append();
        table.data().SetField("TAXCODE", link ? 2 : 1);
        ASSERT_TRUE(table.Save());
    }
    // Joining with a null gives null in SQL, so an INTERNAL left unset would fail this comparison
    // as well.
    EXPECT_EQ(column("SELECT TAXCODE || ':' || INTERNAL FROM ACCTAXCODES ORDER BY TAXCODE"), QStringList({"1:1", "2:0"}));
}

TEST_F(Codes, ClosingTaxCodesWantsExactlyOneDefault)
{
    MasterTable table(TaxCodesSpec(false));
    run("INSERT INTO ACCTAXCODES (TAXCODE, DEFAULTTAX) VALUES (1, 0)");
    run("INSERT INTO ACCTAXCODES (TAXCODE, DEFAULTTAX) VALUES (2, NULL)");
    for (const auto& [defaults, warned] : {std::pair{0, true}, {1, false}, {2, true}}) {
        // Codes up to the wanted count become defaults: 0 marks none, 1 marks code 1, 2 marks
        // both.
        run(QString("UPDATE ACCTAXCODES SET DEFAULTTAX = IIF(TAXCODE <= %1, 1, 0)").arg(defaults));
        table.Open();
        // shown() keeps growing over the rounds, so only the messages added by this check are
        // counted.
        const qsizetype before = shown().size();
        EXPECT_EQ(CheckDefaultTaxCode(table.data()), defaults);
        EXPECT_EQ(shown().size() - before, warned ? 1 : 0);
        if (warned) {
            EXPECT_EQ(shown().last(), "May be set one of the tax rates as a default tax code");
        }
        table.Close();
    }
}

TEST_F(Codes, TermNarrativesAndTitles)
{
    // Type 1 counts from the invoice date and its text ends in a space; types 2 and 0 both read as
    // end of month.
    EXPECT_EQ(TermNarrative(2.5, 30, 2), "2.5% if paid within 30 days(s) from end of the month");
    EXPECT_EQ(TermNarrative(2.5, 30, 1), "2.5% if paid within 30 days(s) from date of invoice ");
    EXPECT_EQ(TermNarrative(5, 7, 0), "5% if paid within 7 days(s) from end of the month");

    MasterTable terms(TermCodesSpec());
    terms.Open();
    for (const auto& [type, days] : {std::pair{1, 30}, {2, 10}, {3, 5}}) {
        terms.Append();
        terms.data().SetField("TERMTYPE", type);
        terms.data().SetField("TERMDAYS", days);
        terms.data().SetField("TERMPERCENT", 2.5);
        ASSERT_TRUE(terms.Save());
    }
    // The list writes the percentage with three decimals, unlike TermNarrative(). Type 3 has no
    // description, which COALESCE turns into '-' so that the row still shows up in the comparison.
    EXPECT_EQ(column("SELECT COALESCE(DESCRIPTION, '-') FROM (" + TermListSQL() + ")"),
              QStringList({"-", "2.500% if paid in 10 day(s) from end of month", "2.500% if paid in 30 day(s) from date of invoice"}));
    messages.answer(maker::mrYes);
    EXPECT_TRUE(terms.DeleteAsked());
    EXPECT_EQ(shown().last(), "Delete the selected terms code. Are you sure");
}

TEST_F(Codes, ActivityAndExpenseCodesLinkToLedgerCodes)
{
    run("INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION) VALUES ('I1', 'Item one')");
    run("INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION) VALUES ('G1', 'GL one')");
    run("INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION, BLOCKED) VALUES ('G2', 'GL two', 1)");
    // Adding to or subtracting from a Firebird date counts in days: code 1 is valid from yesterday
    // to tomorrow, while code 2 ran out yesterday.
    run("INSERT INTO ACCTAXCODES (TAXCODE, TAXSTART, TAXEND) VALUES (1, CURRENT_DATE - 1, CURRENT_DATE + 1)");
    run("INSERT INTO ACCTAXCODES (TAXCODE, TAXSTART, TAXEND) VALUES (2, CURRENT_DATE - 10, CURRENT_DATE - 1)");

    MasterTable activities(ActivityCodesSpec());
    activities.Open();
    activities.Append();
    activities.data().SetField("ACTIVITYCODE", "consult");
    ASSERT_TRUE(activities.Save());
    // The code typed in lower case is stored in capitals, and a new activity links to item codes
    // (1) unless told otherwise.
    EXPECT_EQ(scalar("SELECT ACTIVITYCODE || ':' || ACTLINKTO FROM ACTIVITY"), "CONSULT:1");

    EXPECT_EQ(column(LinkCodeListSQL(1)), QStringList({"I1"}));
    // The blocked G2 is not offered for choosing, yet its description is still found below, so a
    // link made earlier keeps its text.
    EXPECT_EQ(column(LinkCodeListSQL(2)), QStringList({"G1"}));
    EXPECT_EQ(LinkCodeDescription(1, "I1"), "Item one");
    EXPECT_EQ(LinkCodeDescription(2, "I1"), "");
    EXPECT_EQ(LinkCodeDescription(2, "G2"), "GL two");
    EXPECT_EQ(column("SELECT TAXCODE FROM ACCTAXCODES WHERE TAXSTART <= CURRENT_DATE AND TAXEND >= CURRENT_DATE"),
              QStringList({"1"}));

    MasterTable expenses(ExpenseCodesSpec());
    expenses.Open();
    expenses.Append();
    expenses.data().SetField("EXPCODE", "KM");
    expenses.data().SetField("EXPLINKTO", 2);
    expenses.data().SetField("EXPLINKCODE", "G1");
    ASSERT_TRUE(expenses.Save());
    // Neither the link title nor its description is typed here: kind 2 gives "GL Code" and G1
    // gives "GL one" once the row is read again.
    expenses.data().Refresh();
    EXPECT_EQ(expenses.data().FieldByName("EXPLINKTITLE").AsString(), "GL Code");
    EXPECT_EQ(expenses.data().FieldByName("EXPLINKDESCR").AsString(), "GL one");
}

TEST_F(Codes, RatesWithoutTheirCodeAreDeletedAgain)
{
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, UOM) VALUES ('CONSULT', 'Consulting', 'HRS')");
    run("INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (1, 1, 30, 2.5)");
    MasterTable rates(ActivityRatesSpec());
    rates.Open();
    rates.Append();
    rates.data().SetField("RATEID", "STD");
    // Save() reports success although the row is gone afterwards: a rate group alone, without an
    // activity code, does not keep a rate.
    ASSERT_TRUE(rates.Save());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACTIVITYRATE"), "0");
    rates.Append();
    rates.data().SetField("ACTIVITYCODE", "CONSULT");
    rates.data().SetField("TERMCODE", 1);
    ASSERT_TRUE(rates.Save()); // no rate group: kept
    rates.data().Refresh();
    EXPECT_EQ(rates.data().FieldByName("TERMTITLE").AsString(), "2.500% if paid in 30 day(s) from date of invoice"); // three decimals
    EXPECT_EQ(rates.data().FieldByName("UOM").AsString(), "HRS");
    // Amounts that were never entered are stored as zero. One null among them would make the whole
    // joined text null.
    EXPECT_EQ(column("SELECT RATE || '|' || OTRATE || '|' || CHARGEUNIT || '|' || MINCHARGE FROM ACTIVITYRATE"),
              QStringList({"0.00|0.00|0.00|0.00"}));

    MasterTable groups(RateCodesSpec());
    run("INSERT INTO RATECODE (RATEID) VALUES ('STD')");
    // This customer rate puts the group in use, which would have stopped the deletion of a ledger
    // code.
    run("INSERT INTO CUSTOMERRATE (RATEID) VALUES ('STD')");
    groups.Open();
    messages.answer(maker::mrYes);
    EXPECT_TRUE(groups.DeleteAsked()) << "a group in use is deleted all the same";
}
