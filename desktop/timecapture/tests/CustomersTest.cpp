/*
 * Covers the customer record with its rates, delivery addresses, activity view and reprints, and
 * also the customer list and ledger retrieval. OpenCustomer() makes an account current, the
 * append, save and delete calls work on that account, and CloseCustomer() writes what is pending
 * or returns false and keeps it. Tests use run() to change the database behind the open datasets,
 * and value() and count() to see what was really stored. Opening another account first has to get
 * rid of pending edits, so a failed save blocks that too.
 */
#include "desktop/timecapture/CustomerList.h"
#include "desktop/timecapture/Customers.h"
#include "desktop/core/LedgerLink.h"
#include "platform/report/Dataset.h"

#include "MasterDataFixture.h"

using namespace desktop;
using timecapture_tests::MasterDataTest;

namespace {

class CustomersTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // The rate group starts out as something other than STD, so the tests can tell when
        // closing the customer fills it in.
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID, INTERNAL) VALUES ('ACME', 'Acme Ltd', '', 0)");
        run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, UOM, BLOCKED) VALUES ('CONS', 'Consulting', 'HRS', 0)");
        // A blocked activity, there to prove that the code list leaves it out.
        run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, UOM, BLOCKED) VALUES ('OLD', 'Old work', 'HRS', 1)");
        run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, UOM, BLOCKED) VALUES ('KM', 'Travel', 'KM', 0)");
    }
    Customers customers{data};
};

} // namespace

TEST_F(CustomersTest, AMissingAccountOpensAsNewInternalCustomerAndIsWrittenOnClose)
{
    ASSERT_TRUE(customers.OpenCustomer("NEW01"));
    // Opening an unknown account only prepares a row in memory; the table stays unchanged until
    // the customer is closed.
    EXPECT_EQ(customers.Customer.state(), platform::firebird::Dataset::State::Insert);
    EXPECT_EQ(customers.Customer.FieldByName("ACCOUNTNR").AsString(), "NEW01");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NEW01'"), 0);

    ASSERT_TRUE(customers.CloseCustomer());
    // Neither value was entered by the test: a customer created this way is marked internal and
    // put into the STD rate group.
    EXPECT_EQ(value("SELECT INTERNAL FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NEW01'").toInt(), 1);
    EXPECT_EQ(value("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NEW01'").toString(), "STD");
}

TEST_F(CustomersTest, ClosingAViewedCustomerWritesOnlyTheDefaultRateGroup)
{
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    // another workstation changes the name while this one only looks
    run("UPDATE ACCCUSTOMER SET NAME = 'Acme Holdings' WHERE ACCOUNTNR = 'ACME'");
    // The dataset still holds the old name 'Acme Ltd'. Writing the whole row back would undo the
    // other workstation's change, so only the rate group may be written.
    ASSERT_TRUE(customers.CloseCustomer());
    EXPECT_EQ(value("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), "Acme Holdings");
    EXPECT_EQ(value("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), "STD");

    // with its rate group set, a viewed customer is not written at all
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    run("UPDATE ACCCUSTOMER SET NAME = 'Acme Group' WHERE ACCOUNTNR = 'ACME'");
    // Here the loaded name is 'Acme Holdings'; a write on closing would bring it back over 'Acme
    // Group'.
    ASSERT_TRUE(customers.CloseCustomer());
    EXPECT_EQ(value("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), "Acme Group");
}

TEST_F(CustomersTest, AFailedSaveOnCloseIsShownAndKeepsTheEdit)
{
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    customers.AppendRate();
    customers.Rates.SetField("RATEID", QString(20, 'X')); // longer than the column
    // The pending rate row cannot be stored, so closing fails. The warning is shown, and the row
    // stays in insert state with the typed text.
    EXPECT_FALSE(customers.CloseCustomer());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
    EXPECT_EQ(customers.Rates.state(), platform::firebird::Dataset::State::Insert);
    EXPECT_EQ(customers.Rates.FieldByName("RATEID").AsString(), QString(20, 'X'));

    // opening another account is refused as well, and the typed row stays
    EXPECT_FALSE(customers.OpenCustomer("NEW01"));
    EXPECT_EQ(customers.CurrentAccount(), "ACME");
    // The same row is corrected in place, with no second append; a code that fits lets the close
    // go through.
    customers.Rates.SetField("RATEID", "CONS");
    EXPECT_TRUE(customers.CloseCustomer());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMERRATE WHERE ACCOUNTNR = 'ACME' AND RATEID = 'CONS'"), 1);
}

TEST_F(CustomersTest, AnAccountLongerThanItsColumnIsRefusedWithAMessage)
{
    // The limit is 15 characters: 16 are refused before the customer dataset is opened, and
    // exactly 15 are accepted below.
    EXPECT_FALSE(customers.OpenCustomer(QString(16, 'A')));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction,
              "The text for \"Customer Account\" is too long: at most 15 characters fit, and it has 16.");
    EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
    EXPECT_FALSE(customers.Customer.Active());
    EXPECT_TRUE(customers.OpenCustomer(QString(15, 'A')));
}

TEST_F(CustomersTest, NewAccountInputIsTrimmedAsTypedAndNoOrBlankGivesNothing)
{
    // Only surrounding blanks are removed, and the letters keep their case, as "acme01" shows.
    // mrNo discards the input, whereas mrNone counts as accepting it, just like mrYes.
    const struct {
        int button;
        QString typed;
        QString account;
    } cases[] = {
        {maker::mrYes, "  AB1 ", "AB1"},
        {maker::mrYes, " acme01", "acme01"},
        {maker::mrNo, "AB1", ""},
        {maker::mrYes, "   ", ""},
        {maker::mrNone, "X2", "X2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Customers::AccountFromInput(c.button, c.typed), c.account) << c.typed.toStdString();
}

TEST_F(CustomersTest, CustomerRateRowsStartForAnyEmployeeAndPostOnChoosingACode)
{
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, CRMID, ENABLED) VALUES (7, 'E7', 'Eve', 'EVE', 1)");
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    customers.AppendRate();
    // A new rate row applies to any employee, written as -1, until one is chosen.
    EXPECT_EQ(customers.Rates.FieldByName("EMPID").AsInteger(), -1);
    EXPECT_EQ(customers.Rates.FieldByName("ACCOUNTNR").AsString(), "ACME");
    // The ID is already there before the row is posted.
    EXPECT_GT(customers.Rates.FieldByName("ID").AsInt64(), 0);
    // The rate type has to be set before the code list is read: type 1 lists activities, so the
    // expense KM is missing as well as the blocked OLD, and CONS is left alone.
    customers.Rates.SetField("RATETYPE", 1);

    PickList codes = customers.RateCodeList();
    ASSERT_EQ(codes.size(), 1); // the blocked code is not offered
    EXPECT_EQ(codes[0].key.toString(), "CONS");
    EXPECT_TRUE(customers.ChooseRateCode("CONS"));
    // Choosing the code posts the row by itself; SaveRate() has not been called at this point.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMERRATE WHERE ACCOUNTNR = 'ACME' AND EMPID = -1 AND RATEID = 'CONS'"), 1);

    // The unit and the description belong to the activity and were not entered on the rate, so the
    // row is read again before they are checked.
    customers.Rates.Refresh();
    EXPECT_EQ(customers.Rates.FieldByName("UOM").AsString(), "HRS");
    EXPECT_EQ(customers.Rates.FieldByName("RATEDESCRIPTION").AsString(), "Consulting");
    customers.Rates.Edit();
    customers.Rates.SetField("EMPID", QVariant()); // employee cleared
    EXPECT_TRUE(customers.SaveRate());
    // A cleared employee is stored as null here and is not turned back into the -1 of a new row.
    EXPECT_TRUE(value("SELECT EMPID FROM CUSTOMERRATE WHERE ACCOUNTNR = 'ACME'").isNull());

    EXPECT_EQ(customers.Employees().size(), 1);
    // Declining keeps the row, which is why the second call still has something to delete.
    messages.answer(maker::mrNo);
    EXPECT_FALSE(customers.DeleteRate());
    messages.answer(maker::mrYes);
    EXPECT_TRUE(customers.DeleteRate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMERRATE"), 0);
}

TEST_F(CustomersTest, AdditionalContactsBelongToTheAccountAndAreDeletedAfterTheQuestion)
{
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    customers.AppendDelivery();
    customers.Delivery.SetField("DELCODE", "HQ");
    customers.Delivery.SetField("NAME", "Head office");
    EXPECT_TRUE(customers.SaveDelivery());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY WHERE ACCOUNTNR = 'ACME' AND DELCODE = 'HQ'"), 1);

    // Both answers are queued ahead: No leaves the address in place for the second call, and Yes
    // removes it.
    messages.answer(maker::mrNo).answer(maker::mrYes);
    EXPECT_FALSE(customers.DeleteDelivery());
    EXPECT_TRUE(customers.DeleteDelivery());
    EXPECT_EQ(messages.asked()[0].instruction, "Delete the selected additional delivery address");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY"), 0);
}

TEST_F(CustomersTest, GroupAccountTakesOnlyAChoice)
{
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    customers.SetGroupAccount("");
    // An empty choice must not start an edit, because closing would then write a customer nobody
    // had changed.
    EXPECT_EQ(customers.Customer.state(), platform::firebird::Dataset::State::Browse);
    customers.SetGroupAccount("MAIN");
    // SetGroupAccount() only changes the open record; closing the customer is what stores the
    // group.
    ASSERT_TRUE(customers.CloseCustomer());
    EXPECT_EQ(value("SELECT GRPCODE FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), "MAIN");
}

TEST_F(CustomersTest, ActivityAmountsLeaveUndoneEntriesOutAndShowEachDocument)
{
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, CRMID, ENABLED) VALUES (7, 'E7', 'Eve', 'EVE', 1)");
    // Entry 1 is an ordinary billable one, entry 2 has bill type 2, entry 3 is undone, and entry 4
    // belongs to another account and must not appear.
    const char* entries[] = {
        // id, bill type, undone, qty, rate
        "INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLUNDONE, QTY, RATE) "
        "VALUES (1, 'ACME', 'E7', 'CONS', 1, '2026-03-01', 1, 0, 2, 100)",
        "INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLUNDONE, QTY, RATE) "
        "VALUES (2, 'ACME', 'E7', 'CONS', 1, '2026-03-02', 2, 0, 3, 100)",
        "INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLUNDONE, QTY, RATE) "
        "VALUES (3, 'ACME', 'E7', 'KM', 2, '2026-03-03', 1, 1, 50, 4)",
        "INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLUNDONE, QTY, RATE) "
        "VALUES (4, 'OTHER', 'E7', 'CONS', 1, '2026-03-03', 1, 0, 1, 100)",
    };
    for (const char* sql : entries)
        run(sql);
    // Entry 1 gets two documents, so the view shows it twice, once for each document number.
    run("INSERT INTO BILLINGDOCS (BILLID, BILLNO, DOCTYPE) VALUES (1, 'BI000001', 103)");
    run("INSERT INTO BILLINGDOCS (BILLID, BILLNO, DOCTYPE) VALUES (1, 'CF000001', 104)");

    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    auto& a = customers.Activity;
    // The line total is quantity times rate: entry 1 gives 2 * 100 = 200. Entry 2 keeps its total
    // of 300 but has an actual value of 0, as it is not chargeable. Entry 3 would come to 50 * 4 =
    // 200, but being undone it is listed with zero amounts and zero quantity.
    const struct {
        int id;
        QString docBillNo;
        double lineTotal, actual, adjQty;
        QString billType, rateType, description;
    } expected[] = {
        {1, "BI000001", 200, 200, 2, "Billable", "Activity", "Consulting"},
        {1, "CF000001", 200, 200, 2, "Billable", "Activity", "Consulting"},
        {2, "", 300, 0, 3, "Not Chargeable", "Activity", "Consulting"},
        {3, "", 0, 0, 0, "Billable", "Expense", "Travel"},
    };
    // Four rows come from three entries: 1 twice, 2 and 3 once each.
    ASSERT_EQ(a.RecordCount(), 4);
    QList<QString> seen;
    for (a.First(); !a.Eof(); a.Next()) {
        const int id = a.FieldByName("ID").AsInteger();
        const QString doc = a.FieldByName("DOCBILLNO").AsString();
        // The loop compares only rows that match an expected pair of ID and document, so the pairs
        // are collected here to prove at the end that each one turned up.
        seen << QString::number(id) + doc;
        for (const auto& e : expected)
            if (e.id == id && e.docBillNo == doc) {
                EXPECT_DOUBLE_EQ(a.FieldByName("LINETOTAL").AsDouble(), e.lineTotal) << id;
                EXPECT_DOUBLE_EQ(a.FieldByName("ACTUALVALUE").AsDouble(), e.actual) << id;
                EXPECT_DOUBLE_EQ(a.FieldByName("ADJQTY").AsDouble(), e.adjQty) << id;
                EXPECT_EQ(a.FieldByName("BILLTYPETXT").AsString(), e.billType);
                EXPECT_EQ(a.FieldByName("RATETYPETXT").AsString(), e.rateType);
                EXPECT_EQ(a.FieldByName("RATEDESCRIPTION").AsString(), e.description);
                EXPECT_EQ(a.FieldByName("FULLNAME").AsString(), "Eve");
            }
    }
    EXPECT_EQ(seen.size(), 4);
    EXPECT_TRUE(seen.contains("1BI000001") && seen.contains("1CF000001") && seen.contains("2") && seen.contains("3"));
}

TEST_F(CustomersTest, ReprintTakesTheTemplateOfTheDocumentAndReadsItsBilledLines)
{
    // The document type picks between the billing and the credit template, and invoice type 2 with
    // document type 103 switches to free text. Zero for both falls back to the billing document.
    const struct {
        int docType, invoiceType;
        QString reportId, file;
    } cases[] = {
        {103, 1, "Billing Document", "billdocument.fr3"},
        {104, 1, "Credit Document", "Creditdoc.fr3"},
        {103, 2, "Free Text Document", "billFreetxt.fr3"},
        {0, 0, "Billing Document", "billdocument.fr3"},
    };
    for (const auto& c : cases) {
        const Customers::Reprint r = Customers::ReprintTemplate(c.docType, c.invoiceType);
        EXPECT_EQ(r.reportId, c.reportId);
        EXPECT_EQ(r.file, c.file);
    }

    // Three billed entries go onto one document, with bill types 1, 2 and 3. Entry 11 comes to 10
    // * 4 = 40, entry 12 is printed with a value of 0, and entry 13 is left out. The expense has
    // the lowest ID, so listing entries by ID would put it first.
    run("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLED, QTY, RATE) "
        "VALUES (11, 'ACME', 'E7', 'KM', 2, '2026-03-01', 1, 1, 10, 4)");
    run("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLED, QTY, RATE) "
        "VALUES (12, 'ACME', 'E7', 'CONS', 1, '2026-03-01', 2, 1, 1, 100)");
    run("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLED, QTY, RATE) "
        "VALUES (13, 'ACME', 'E7', 'CONS', 1, '2026-03-01', 3, 1, 1, 100)");
    for (int id : {11, 12, 13})
        run("INSERT INTO BILLINGDOCS (BILLID, BILLNO, DOCTYPE) VALUES (:ID, 'BI000002', 103)", {{"ID", id}});

    platform::firebird::Query q(data.zynDB, data.TransRead, Customers::DocumentLinesSQL());
    q.SetParam("BILLNO", "BI000002");
    QStringList lines;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        lines << q.FieldByName("RATEID").AsString() + "/" + q.FieldByName("ACTUALVALUE").AsString() + "/" +
                     q.FieldByName("NAME").AsString();
    // do-not-bill entries stay off the document; activities come before expenses
    EXPECT_EQ(lines, QStringList({"CONS/0/Acme Ltd", "KM/40/Acme Ltd"}));
}

TEST_F(CustomersTest, ReprintListsALineOnceWhenItsGroupHoldsTwoRatesForTheActivity)
{
    // The customer has to be in STD, because the payment terms on a line are found through the
    // rates of the customer's group.
    run("UPDATE ACCCUSTOMER SET RATEID = 'STD' WHERE ACCOUNTNR = 'ACME'");
    run("INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (1, 1, 30, 2.5)");
    run("INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (2, 2, 60, 7.125)");
    // the rating takes the first row of the group; an old row stays behind it, blocked
    run("INSERT INTO ACTIVITYRATE (ID, RATEID, ACTIVITYCODE, RATE, TERMCODE) VALUES (1, 'STD', 'CONS', 100, 2)");
    // A second rate for the same group and activity, with other terms. Joining both rates would
    // print entry 21 twice, the second time with 2.5 percent and 30 days.
    run("INSERT INTO ACTIVITYRATE (ID, RATEID, ACTIVITYCODE, RATE, TERMCODE, BLOCKED) VALUES (2, 'STD', 'CONS', 90, 1, 1)");
    run("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLED, QTY, RATE) "
        "VALUES (21, 'ACME', 'E7', 'CONS', 1, '2026-03-01', 1, 1, 2, 100)");
    run("INSERT INTO BILLINGDOCS (BILLID, BILLNO, DOCTYPE) VALUES (21, 'BI000003', 103)");

    platform::firebird::Query q(data.zynDB, data.TransRead, Customers::DocumentLinesSQL());
    q.SetParam("BILLNO", "BI000003");
    QStringList lines;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        lines << q.FieldByName("ID").AsString() + "/" + q.FieldByName("CLIENTPERCENT").AsString() + "/" +
                     q.FieldByName("CLIENTDAYS").AsString() + "/" + q.FieldByName("CLIENTTYPE").AsString();
    // One line remains, with the terms of TERMCODE 2, the one on the unblocked rate: 7.125
    // percent, 60 days, type 2.
    EXPECT_EQ(lines, QStringList({"21/7.125/60/2"}));
}

// Uses TEST without the fixture, as these rules are plain functions on values and need no
// database.
TEST(CustomerListRules, FilteredRowsPrintInTheGridsOrderFieldByName)
{
    platform::report::MemoryTable table;
    // The source columns are in another order than the printed ones, include EXTRA, which is not
    // printed, and lack EMAIL, which is. Values must therefore be matched by field name: EXTRA is
    // dropped and EMAIL becomes null.
    const QStringList fields = {"NAME", "ACCOUNTNR", "EXTRA", "BLOCKED"};
    CustomerList::CopyFilteredRows(fields, {{"Zeta", "Z1", 5, 1}, {"Alpha", "A1", 6, 0}}, table);
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.FieldNames(), CustomerList::PrintFields());
    ASSERT_TRUE(table.First());
    // Zeta stays ahead of Alpha: the rows keep the order they were given in and are not sorted
    // again.
    EXPECT_EQ(table.Value(table.FieldIndex("ACCOUNTNR")).toString(), "Z1");
    EXPECT_EQ(table.Value(table.FieldIndex("BLOCKED")).toInt(), 1);
    EXPECT_TRUE(table.Value(table.FieldIndex("EMAIL")).isNull());
    EXPECT_EQ(table.FieldIndex("EXTRA"), -1);
    ASSERT_TRUE(table.Next());
    EXPECT_EQ(table.Value(table.FieldIndex("NAME")).toString(), "Alpha");

    EXPECT_EQ(CustomerList::RetrieveCaption(true), "Retrieve Accounts...");
    EXPECT_EQ(CustomerList::RetrieveCaption(false), "Create Customer");
}

TEST_F(CustomersTest, TheCustomerListReadsEveryAccountInOrder)
{
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('ABC', 'Abc', 'STD')");
    CustomerList list(data);
    list.Open();
    ASSERT_EQ(list.List.RecordCount(), 2);
    // ABC was inserted after ACME but comes first, so the list is ordered by account and not by
    // insertion.
    EXPECT_EQ(list.List.FieldByName("ACCOUNTNR").AsString(), "ABC");
    // This text was not entered with the customer; it goes with the rate group STD.
    EXPECT_EQ(list.List.FieldByName("DESCRIPTION").AsString(), "Standard");
}

TEST_F(CustomersTest, LedgerRetrievalWithoutLinkDoesNothingAndAMissingServerIsReported)
{
    // With no ledger link set, the call returns without even showing a message.
    RetrieveCustomers();
    EXPECT_TRUE(messages.asked().isEmpty());
    for (int link : {1, 2}) {
        run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = :L", {{"L", link}});
        RetrieveCustomers();
        // Each round adds one message and the list is not cleared in between, so the link number
        // is also the expected total: 1, then 2.
        ASSERT_EQ(messages.asked().size(), link);
        EXPECT_EQ(messages.asked().last().icon, maker::tiInformation);
        EXPECT_TRUE(messages.asked().last().content.contains(link == 1 ? "zyntbaccounts" : "zyntbpalladium"));
    }
    // The failed retrievals leave the customers as they were, with ACME as the only row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCCUSTOMER"), 1);
}
