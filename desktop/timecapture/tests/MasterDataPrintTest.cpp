// The prints of the master-data windows: the shipped templates prepared over the windows' data.
#include "desktop/timecapture/CustomerList.h"
#include "desktop/timecapture/Customers.h"
#include "desktop/timecapture/Projects.h"
#include "platform/report/Dataset.h"
#include "platform/report/Report.h"

#include "MasterDataFixture.h"

#include <QApplication>

using namespace desktop;

namespace {

// Prepares the report templates over rows read through the customer list, customer and project
// data classes, and checks the text that lands on the pages. A test copies rows into memory
// tables, loads a template into the fixture's one report, registers the tables under dataset
// names, and then calls printed, which prepares the pages and joins their texts. Tables are
// registered by address, so they must stay alive until the last prepare that reads them. Extra
// rows are seeded with run, which commits them over a separate connection before the data classes
// read.
class MasterDataPrint : public timecapture_tests::MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID, BLOCKED) VALUES ('ACME', 'Acme Ltd', 'STD', 0)");
        // BETA is blocked and ACME is not; the first test expects both names, so blocked customers
        // belong in the full list.
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID, BLOCKED) VALUES ('BETA', 'Beta Bakery', 'STD', 1)");
    }
    // Every text of every prepared page.
    QString printed(platform::report::Report& report)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(report.Prepare());
        QStringList texts;
        for (int p = 0; p < report.PreparedPages().PageCount(); ++p)
            texts << report.PreparedPages().PageTexts(p);
        return texts.join('\n');
    }

    static std::unique_ptr<QApplication> makeApp()
    {
        // QApplication takes argc by reference and goes on using argv, so these must outlive it;
        // static storage sees to that.
        static int argc = 1;
        static char name[] = "desktop_timecapture_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }
    // Declared before report, so it is built first and destroyed after it.
    std::unique_ptr<QApplication> app = makeApp();
    platform::report::Report report;
};

} // namespace

TEST_F(MasterDataPrint, TheCustomerListPrintsAllRowsOrOnlyTheFilteredOnes)
{
    CustomerList list(data);
    list.Open();
    platform::report::MemoryTable all;
    CopyToMemoryTable(list.List, all);
    LoadMasterReport(report, "Customer List", "customerlist.fr3", "Customer List");
    report.RegisterDataset("dbCustomerList", &all);
    QString text = printed(report);
    EXPECT_TRUE(text.contains("Customer List"));
    EXPECT_TRUE(text.contains("Acme Ltd") && text.contains("Beta Bakery"));

    platform::report::MemoryTable filtered;
    // Each inner list is one row, its texts in the order of the field names.
    CustomerList::CopyFilteredRows({"ACCOUNTNR", "NAME"}, {{"BETA", "Beta Bakery"}}, filtered);
    // The same dataset name is registered again, so the next prepare reads the filtered table and
    // Acme Ltd must vanish.
    report.RegisterDataset("dbCustomerList", &filtered);
    text = printed(report);
    EXPECT_TRUE(text.contains("Beta Bakery"));
    EXPECT_FALSE(text.contains("Acme Ltd"));
}

TEST_F(MasterDataPrint, CustomerDetailsGiveTheTemplateEveryDatasetWithTheTaxCodesValidToday)
{
    run("INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE, TAXSTART, TAXEND) VALUES (1, 'VAT', 15, '2018-04-01', '2999-12-31')");
    // This code ended on 2018-03-31 while the first runs to 2999-12-31, so one row is left for
    // today.
    run("INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE, TAXSTART, TAXEND) VALUES (2, 'Old VAT', 14, '2000-01-01', '2018-03-31')");
    Customers customers(data);
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    const QList<Customers::PrintDataset> print = customers.ReadDetailsPrint();
    QStringList names;
    // Points into print, which owns the rows and must therefore stay in scope until the last
    // check.
    platform::report::MemoryTable* taxCodes = nullptr;
    for (const Customers::PrintDataset& d : print) {
        names << d.name;
        if (d.name == "dbTaxCodes")
            taxCodes = d.rows.get();
    }
    // The list comparison also fixes the order of the datasets, not just their names.
    EXPECT_EQ(names, QStringList({"dbCustomer", "dbDelivery", "dbCustomerRates", "dbContracts", "dbContractCode",
                                  "dbContractHeader", "dbContractLines", "dbTSEntry", "dbTaxCodes"}));
    ASSERT_NE(taxCodes, nullptr);
    ASSERT_EQ(taxCodes->RowCount(), 1);
    ASSERT_TRUE(taxCodes->First());
    EXPECT_EQ(taxCodes->Value(taxCodes->FieldIndex("TAXDESCR")).toString(), "VAT");
}

TEST_F(MasterDataPrint, CustomerDetailsAndTheReprintOfADocument)
{
    Customers customers(data);
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    ASSERT_TRUE(customers.PrepareDetailsPrint());
    platform::report::MemoryTable customer;
    CopyToMemoryTable(customers.Customer, customer);
    LoadMasterReport(report, "Customer Details", "customerdetails.fr3", "Customer Details");
    report.RegisterDataset("dbCustomer", &customer);
    EXPECT_TRUE(printed(report).contains("Acme Ltd"));

    run("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, RATETYPE, WORKDATE, BILLTYPE, BILLED, QTY, RATE, BRFDESCR) "
        "VALUES (11, 'ACME', 'E7', 'CONS', 1, '2026-03-01', 1, 1, 2, 100, 'Year-end advice')");
    // BILLID 11 ties the document number to the billing row above; ReadDocument then finds that
    // row by the number.
    run("INSERT INTO BILLINGDOCS (BILLID, BILLNO, BILLDATE, DOCTYPE) VALUES (11, 'BI000009', '2026-03-31', 103)");
    platform::report::MemoryTable lines, notes, docCustomer;
    customers.ReadDocument("BI000009", lines, notes, docCustomer);
    ASSERT_EQ(lines.RowCount(), 1);
    // 103 is the DOCTYPE stored with the document above.
    const auto choice = Customers::ReprintTemplate(103, 0);
    LoadMasterReport(report, choice.reportId, choice.file, choice.reportId);
    report.RegisterDataset("dbBillings", &lines);
    report.RegisterDataset("dbBillNotes", &notes);
    report.RegisterDataset("dbCustomer", &docCustomer);
    const QString text = printed(report);
    EXPECT_TRUE(text.contains("Year-end advice"));
    EXPECT_TRUE(text.contains("BI000009"));

    // a line of an unbilled entry prints a document without lines
    customers.ReadDocument("", lines, notes, docCustomer);
    // The report still has these same tables registered, so refilling them is enough for the
    // second print.
    EXPECT_EQ(lines.RowCount(), 0);
    EXPECT_FALSE(printed(report).contains("Year-end advice"));
}

TEST_F(MasterDataPrint, ProjectDetailsSayWhetherTheyShowATemplate)
{
    run("INSERT INTO PROJECTTEMPLATE (ID, ACCOUNTNR, PROJECTTITLE) VALUES (500, 'TEMP', 'Annual audit')");
    run("INSERT INTO PROJECTTEMPLATESTAGE (ID, PROJECTID, STAGECODE, STAGETITLE) VALUES (501, 500, 'S1', 'Planning')");
    Projects projects(data);
    // The first pass opens template 500 and the second makes a project from it, so title and stage
    // agree and the heading tells the two apart.
    for (bool templateMode : {true, false}) {
        projects.SetTemplateMode(templateMode);
        if (templateMode)
            projects.OpenProject(500);
        else
            ASSERT_TRUE(projects.CreateFromTemplate(500));
        platform::report::MemoryTable project, stages;
        CopyToMemoryTable(projects.Project(), project);
        CopyToMemoryTable(projects.Stages(), stages);
        // The mode reaches the template as the text True or False, not as a boolean.
        LoadMasterReport(report, "Project Details", "projectdetails.fr3", "Project Details",
                         {{"Template", templateMode ? "True" : "False"}});
        report.RegisterDataset("dbProjects", &project);
        report.RegisterDataset("dbProjectStage", &stages);
        const QString text = printed(report);
        EXPECT_TRUE(text.contains("Annual audit"));
        EXPECT_TRUE(text.contains("Planning"));
        EXPECT_EQ(text.contains("Project Template"), templateMode);
        // Closes this pass's rows before the next pass switches the mode.
        projects.CloseAll();
    }
}
