// The Palladium posting and transfer through the real ledger server, loaded and registered as the
// desktop meets it, into a Palladium company database in SQLite, from bills made by the bill run.
#include "desktop/billing/BillRun.h"
#include "desktop/billing/PalladiumPosting.h"
#include "desktop/billing/PalladiumTransfer.h"
#include "desktop/billing/views/BillingWindows.h"
#include "desktop/billing/views/ufrmPalInvoices.h"
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/core/MailQueue.h"
#include "desktop/reports/FeesDue.h"
#include "desktop/reports/RangeReportRun.h"
#include "desktop/reports/RangeReports.h"

#include "ledger_palladium/fixture/PalladiumFixture.h"
#include "maker/RegionalSettings.h"
#include "platform/com/Interfaces.h"
#include "platform/ini/IniFile.h"
#include "platform/odbc/ODBCConnection.h"
#include "testing/odbc/OdbcSandbox.h"
#include "testing/ui/EnterKey.h"

#include "BillingFixture.h"
#include "MonthOfBills.h"
#include "OutputRecorder.h"
#include "OwedLists.h"
#include "TransferProbe.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QRandomGenerator>
#include <QTest>

#include <dlfcn.h>

using namespace desktop;

namespace {

// Documents are dated on the last day of a month, so terms can be checked by hand: 10 days after
// 31 March is 10 April and 30 days after it is 30 April, the two dates expected in tblCustTrans.
const QDate kBillDate(2026, 3, 31);

// Joins the two sides of a transfer: the firm's own database comes from BillingFixture, the ledger
// from a PalladiumFixture, and the server library between them is loaded for each test. A test
// normally adds entries, calls billRun to make documents, calls transfer to list them, queues the
// answers to the expected questions, runs, and then compares both databases.
class PalladiumTransferTest : public BillingFixture {
protected:
    void SetUp() override
    {
        // Without a temporary home the paths set next would point at nothing usable, so the test
        // ends here.
        ASSERT_TRUE(home.isValid());
        // The XDG directories are redirected before anything else is set up, so that settings
        // looked up through them come from the temporary home and not from the account running the
        // tests. The ledger's ini file written below lies under this same data directory.
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        BillingFixture::SetUp();
        // Typed and printed values must not depend on the machine's locale. The window test types
        // 31/03/2026, which is a valid date only when the day is read first.
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        // The login name ends up in the ledger: the first test expects MARY as strUserName of the
        // journal.
        LoginUserID = QStringLiteral("MARY");
        registerServer();

        // The ledger's files must exist before the settings below can name them: TaxObjectFile
        // goes into the ini file and DatabaseFile into SYSTEMOPT.
        palladium = std::make_unique<palladium_testing::PalladiumFixture>(home.path());
        platform::ini::IniFile ini(home.filePath("data/ZYN Tolvan/ZYN719/zyntbpalladium.ini"));
        ini.WriteString("Palladium", "Driver", testing_support::OdbcSandbox::SQLiteDriver());
        ini.WriteString("Palladium", "TaxObjectFile", palladium->TaxObjectFile());
        // A posting that meets a lock gives up after one second, which keeps the tests that hold
        // the ledger on purpose short.
        ini.WriteInteger("Palladium", "LockTimeout", 1);
        ini.UpdateFile();
        // The ledger must know a customer before a document can be posted to it. The term has to
        // match a row of tblTerms, since the due dates are worked out from it. DELTA is left out
        // of the ledger on purpose, for the test of an unknown customer.
        palladium->Exec("INSERT INTO tblCustomers (strCustName, strCustDesc, uID, bitInactive, strCurrency, strTerm) "
                        "VALUES ('BETA', 'Beta', 'u-4', 0, 'ZAR', '30 Days'), ('GAMMA', 'Gamma', 'u-5', 0, 'ZAR', '30 Days')");

        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        // Points the firm's database at the ledger file made above. The user and password are
        // stored as StoreSecret returns them, the same form for both columns.
        platform::firebird::Query q(data->zynDB, tr,
                                    "UPDATE SYSTEMOPT SET ACCOUNTSLINK = 2, ACCOUNTSDB = :F, ACCOUNTSSERVER = 'localhost', "
                                    "ACCOUNTUSER = :U, ACCOUNTPWD = :P");
        q.SetParam("F", palladium->DatabaseFile());
        q.SetParam("U", StoreSecret("zyn"));
        q.SetParam("P", StoreSecret("secret"));
        q.ExecQuery();
        // Committed before any test body runs, because the transfers, some of them in another
        // process, read these settings through transactions of their own.
        tr.Commit();
        // EXTCODE is the link between the two sets of tax codes. Code 1 becomes the ledger's 01,
        // while codes 2 and 3 both become 00, so zero-rated and exempt entries give tax lines with
        // the same ledger code.
        run("UPDATE ACCTAXCODES SET EXTCODE = '01' WHERE TAXCODE = 1");
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"EXTCODE", "00"}, {"TAXDESCR", "Zero"}, {"TAXRATE", 0.0}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"EXTCODE", "00"}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}});
        // The firm's own record of each customer supplies the name and address on the ledger's
        // documents: ACME turns into "ACME Attorneys", seen later in the journal comment and at
        // the start of strSoldTo.
        for (const char* account : {"ACME", "BETA", "GAMMA", "NOTERMS", "YANK"})
            insert("ACCCUSTOMER", {{"ACCOUNTNR", account}, {"NAME", QString("%1 Attorneys").arg(account)},
                                   {"ADDRESS1", "1 Long Street"}});
    }
    void TearDown() override
    {
        // The base is torn down before the libraries are closed. An object from the server that
        // outlived its library would have its code unmapped, and releasing it would then crash.
        BillingFixture::TearDown();
        for (void* library : libraries)
            dlclose(library);
    }

    // A fresh copy of the server library, loaded and registered as installation registers it.
    void registerServer()
    {
        // The loader hands back the library already in memory when the same file is opened again.
        // A copy in this test's own home is a different file, so its static state starts fresh.
        // QFile::copy does not overwrite, so this can run only once per home.
        const QString copy = home.filePath("libzyntbpalladium.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYN_PALLADIUM_SERVER), copy));
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, instead of in
        // the middle of a posting. RTLD_LOCAL keeps the library's symbols from being used to
        // resolve those of libraries loaded later.
        void* library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // Remembered as soon as it is open, so that TearDown closes it even when the registration
        // below fails.
        libraries.push_back(library);
        auto registerFn = reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerFn, nullptr);
        ASSERT_EQ(registerFn(), platform::com::S_OK);
    }

    // The bill run over every account with unbilled entries; the numbers of its documents.
    QStringList billRun()
    {
        BillRun bills(*data);
        bills.billDate = kBillDate;
        bills.destination = bdPdfIndividual;
        bills.Load();
        // The bill run asks two questions and both get a yes. The check of pendingAnswers
        // afterwards proves that both were really asked, so no leftover answer can be taken by the
        // transfer's own question.
        messages.answer(maker::mrYes).answer(maker::mrYes);
        // The clock is fixed at nine o'clock on the bill date, which makes the run independent of
        // the real day. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(bills.Create({report, pdf, ui, [] { return QDateTime(kBillDate, QTime(9, 0)); }}));
        EXPECT_EQ(messages.pendingAnswers(), 0);
        // Reads the numbers of every document in the table, not just those of this run. A test
        // that bills twice has to take the earlier numbers out itself, as makeBills does.
        return column("SELECT DISTINCT BILLNO FROM BILLINGDOCS ORDER BY BILLNO");
    }

    // Gives a transfer ready to run, with its list already loaded. The list holds only documents
    // not yet posted, so calling this again after a run shows what is left. Run asks one question
    // before it posts, and the caller must queue the answer.
    std::unique_ptr<PalladiumTransfer> transfer()
    {
        auto t = std::make_unique<PalladiumTransfer>(*data, home.filePath("vozurev.ini"));
        t->documentDate = kBillDate;
        // 1000 is an account the ledger has and FEES a service item in it. Both are checked during
        // the run, and the tests of refused codes replace just these two values.
        t->glCode = "1000";
        t->itemCode = "FEES";
        t->narrative = "Fees";
        t->LoadDocuments();
        return t;
    }

    // The rows of a ledger query, each as its columns joined by "|".
    QStringList ledger(const QString& sql)
    {
        // Rows become plain text so that a whole result can be compared in one expectation. A NULL
        // turns into an empty string here. Amounts are formatted by printf inside the SQL, which
        // keeps the comparison free of the way a double is turned into text.
        QStringList rows;
        for (const auto& row : palladium->Rows(sql)) {
            QStringList columns;
            for (const QVariant& v : row)
                columns << v.toString();
            rows << columns.join('|');
        }
        return rows;
    }
    // The table name is joined into the statement because SQL does not allow a parameter in that
    // place.
    int ledgerCount(const QString& table) { return palladium->Value("SELECT COUNT(*) FROM " + table).toInt(); }

    // The contents of a message shown since the given count.
    QStringList contentsSince(int from) const
    {
        // The caller notes the size of asked() before acting and passes it here. With 2 messages
        // before and 5 after, the result holds those at indexes 2, 3 and 4. For a transfer, index
        // 0 is normally the question and index 1 the first thing said after it.
        QStringList texts;
        for (int i = from; i < messages.asked().size(); ++i)
            texts << messages.asked()[i].content;
        return texts;
    }

    // Declared first so that it is destroyed last among these members: the directory is deleted
    // only after the ledger fixture, whose files lie in it, is gone.
    QTemporaryDir home;
    std::vector<void*> libraries;
    std::unique_ptr<palladium_testing::PalladiumFixture> palladium;
    // Members are built in the order they are declared, so the application object exists before
    // the report and the PDF export and outlives both, as Qt's painting and font classes require.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};

// The tables a posting adds rows to. The balances in tblAccounts and tblCustomers are changed in
// place and are not covered, so a test that must prove nothing moved has to look at those
// separately.
const char* const kEveryLedgerTable[] = {"tblJournal", "tblJournalEnt", "tblInvTracking", "tblInvTrackingDT",
                                         "tblInvoiceDoc", "tblInvoiceDocDt", "tblTax", "tblTaxDT",
                                         "tblCustTrans", "tblCustTransDT"};

} // namespace

TEST_F(PalladiumTransferTest, ABillOfTheBillRunIsPostedRowByRowAndMarkedPosted)
{
    addEntry("ACME");                                                        // 200, tax 30
    addEntry("ACME", {{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.5}, {"RATE", 80.0}, {"TAXCODE", 2}}); // 120, no tax
    addEntry("ACME", {{"BILLTYPE", 2}, {"TAXCODE", 3}});                     // not chargeable: 0
    addEntry("ACME", {{"BILLTYPE", 3}, {"TAXCODE", 3}});                     // do not bill: never posted
    // The default entry is 2 units at 100 with 15% tax, so 200 and 30. The second is 1.5 units at
    // 80, which is 120 without tax. The bill is therefore 320 before tax and 350 with it, and
    // every figure below follows from these.
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 1);
    const QString bill = numbers[0];

    auto t = transfer();
    ASSERT_EQ(t->documents.size(), 1);
    EXPECT_EQ(t->documents[0].account, "ACME");
    EXPECT_EQ(t->documents[0].name, "ACME Attorneys");
    EXPECT_EQ(DocumentTypeText(t->documents[0].docType), "Invoice");
    const int before = int(messages.asked().size());
    // One yes for the question asked before the run. The completion notice is listed among the
    // messages too, which is why two contents are expected.
    messages.answer(maker::mrYes);
    QStringList progress;
    ASSERT_EQ(PalladiumTransfer::Outcome::Completed, t->Run([&](const QString& text) { progress << text; }));
    EXPECT_EQ(contentsSince(before),
              QStringList({"This will create the invoices within Palladium for the selected bill/summary documents\r\r"
                           "Do you wish to continue",
                           "Operation completed. Palladium Invoices created"}));
    // The last progress text is empty: it clears the status line once the run is over.
    EXPECT_EQ(progress, QStringList({"Creating invoice for bill nr " + bill, "Invoice added " + bill, ""}));

    // the journal: sales, tax and debtor lines of the taxed entry, sales and debtor of the untaxed one
    EXPECT_EQ(ledger("SELECT strUserName, substr(dteJournalDate, 1, 10), intModule, intEntryType, strSource, StrComment, "
                     "strCuVeGeInID FROM tblJournal"),
              QStringList({"MARY|2026-03-31|2|1|" + bill + "|ACME-ACME Attorneys-Fees|ACME"}));
    // Both sides add up to 350: debits 230 + 120, credits 200 + 30 + 120. An entry without tax
    // gets no tax line, and the entry of 0 gets no journal line at all, so three posted entries
    // give five lines and not nine.
    EXPECT_EQ(ledger("SELECT intLineNum, intGLNumber, printf('%.2f|%.2f|%.2f', decAmount, decDebits, decCredits), strComment, "
                     "strCurrency FROM tblJournalEnt ORDER BY intLineNum"),
              QStringList({"1|1000|200.00|0.00|200.00|" + bill + "-Fees|ZAR", "2|9500|30.00|0.00|30.00|" + bill + "|ZAR",
                           "3|8400|230.00|230.00|0.00|" + bill + "|ZAR", "4|1000|120.00|0.00|120.00|" + bill + "-Fees|ZAR",
                           "5|8400|120.00|120.00|0.00|" + bill + "|ZAR"}));
    // 1000 receives 200 + 120, 8400 receives 230 + 120 and 9500 the tax of 30. Account 5200 moves
    // by the same 320 as 1000, although no journal line names it.
    EXPECT_EQ(ledger("SELECT intGLNumber, printf('%.2f', decBalance) FROM tblAccounts ORDER BY intGLNumber"),
              QStringList({"1000|320.00", "5200|320.00", "8400|350.00", "9500|30.00"}));
    // stock tracking: a line for every entry, the not-chargeable one included
    EXPECT_EQ(ledger("SELECT strSource, strComment, lngJourID FROM tblInvTracking"), QStringList({bill + "|" + bill + "|1"}));
    // The quantity is one for each line whatever was worked: neither the 2 units nor the 1.5 reach
    // the ledger, only their value does. It is negative as a stock movement and positive as the
    // quantity that went out.
    EXPECT_EQ(ledger("SELECT strPartNumber, intLineNo, printf('%.2f|%.2f|%.2f', decQty, decQtyOut, decRevenue), bitService "
                     "FROM tblInvTrackingDT ORDER BY intLineNo"),
              QStringList({"FEES|1|-1.00|1.00|200.00|1", "FEES|2|-1.00|1.00|120.00|1", "FEES|3|-1.00|1.00|0.00|1"}));
    // the invoice under the bill's own number, with the customer's address and terms
    EXPECT_EQ(ledger("SELECT strInvDocID, strCustName, strReference, printf('%.2f|%.2f|%.2f', decSubTotal, decVAT, decTotal), "
                     "strNotes, strTerm, strCurrency, substr(dteJournalDate, 1, 10) FROM tblInvoiceDoc"),
              QStringList({bill + "|ACME|FEE INVOICE|320.00|30.00|350.00|Professional Services rendered:|30 Days|ZAR|2026-03-31"}));
    EXPECT_TRUE(palladium->Value("SELECT strSoldTo FROM tblInvoiceDoc").toString().startsWith("ACME Attorneys\r\n1 Long Street"));
    EXPECT_EQ(ledger("SELECT intLineNo, strPartNumber, strPartDesc, printf('%.2f|%.2f|%.2f', decLineTotExc, decLineTaxAmt, "
                     "decQty), strTaxCode FROM tblInvoiceDocDt ORDER BY intLineNo"),
              QStringList({"1|1000-|Fees|200.00|30.00|1.00|01", "2|1000-|Fees|120.00|0.00|1.00|00",
                           "3|1000-|Fees|0.00|0.00|1.00|00"}));
    // tax record
    EXPECT_EQ(ledger("SELECT strInvOrPayID, strVendCustName, printf('%.2f|%.2f|%.2f', decAMount, decVAT, decTotal) FROM tblTax"),
              QStringList({bill + "|ACME|320.00|30.00|350.00"}));
    // The tax is kept line by line with its rate: 15% of 200 is 30. The two lines without tax
    // share the ledger code 00 although their own tax codes differ, and they are the ones not
    // marked refundable.
    EXPECT_EQ(ledger("SELECT intLine, strTaxCode, strTaxName, printf('%.2f|%.2f|%.2f', decRate, decAmtSubTax, decTaxAmt), "
                     "bitRefundable FROM tblTaxDT ORDER BY intLine"),
              QStringList({"1|01|VAT|15.00|200.00|30.00|1", "2|00|ZERO|0.00|120.00|0.00|0", "3|00|ZERO|0.00|0.00|0.00|0"}));
    // the customer transaction with its terms' dates (30 days, settlement within 10) and its detail
    EXPECT_EQ(ledger("SELECT strCustName, strInvDocID, printf('%.2f', decInvAmount), substr(dtediscExpires, 1, 10), "
                     "substr(dteDueDate, 1, 10) FROM tblCustTrans"),
              QStringList({"ACME|" + bill + "|350.00|2026-04-10|2026-04-30"}));
    // There is one row in each table, so the join needs no condition. The comparison in the select
    // list yields 1 when the detail row carries the key of its transaction.
    EXPECT_EQ(ledger("SELECT T.lngCustTrID = D.lngCustTrID, printf('%.2f', D.decAmount), D.intTransType "
                     "FROM tblCustTransDT D, tblCustTrans T"),
              QStringList({"1|350.00|1"}));
    EXPECT_EQ(ledger("SELECT printf('%.2f', decBalDue) FROM tblCustomers WHERE strCustName = 'ACME'"), QStringList({"350.00"}));

    // every row of the document is marked with Palladium's figures
    EXPECT_EQ(column("SELECT DISTINCT INVOICENR || '|' || GOODSTOTAL || '|' || VATAMOUNT || '|' || POSTED FROM BILLINGDOCS"),
              QStringList({bill + "|320.00|30.00|1"}));
    EXPECT_EQ(t->firstInvoiceNr(), bill);
    EXPECT_EQ(t->lastInvoiceNr(), bill);
    const int previews = ui.previews;
    t->ShowCreatedInvoices(report, ui);
    EXPECT_EQ(ui.previews, previews + 1);
    // Reading the list again after the run must give nothing, because posted documents are left
    // out of it.
    t->LoadDocuments();
    EXPECT_TRUE(t->documents.isEmpty());
}

TEST_F(PalladiumTransferTest, CreditNotesAndFreeTextBillsTakeTheirSignsAndTheirNewTotal)
{
    // Expected rows for one kind of document. The journal has a line for sales, for tax and for
    // the debtor; the other texts hold the invoice line, the invoice header, and the customer's
    // amount with its transaction type.
    struct Case {
        const char* name;
        int docType;
        int invoiceType;
        QStringList journal;
        QString invoiceLines;
        QString header;
        QString customer;
    } cases[] = {
        {"credit note", kDocCreditNote, 1,
         {"1|1000|-200.00|200.00|0.00", "2|9500|-30.00|30.00|0.00", "3|8400|-230.00|0.00|230.00"},
         "1|-200.00|-30.00|-1.00", "-200.00|-30.00|-230.00", "-230.00|2"},
        {"free-text bill", kDocInvoice, 2,
         {"1|1000|500.00|0.00|500.00", "2|9500|75.00|0.00|75.00", "3|8400|575.00|575.00|0.00"},
         "1|500.00|75.00|1.00", "500.00|75.00|575.00", "575.00|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queries below do not filter by document, so the rows of the previous case would show
        // up in the results of the next.
        for (const char* table : kEveryLedgerTable)
            palladium->Exec(QString("DELETE FROM ") + table);
        // two entries worth 200 and 120; a free-text document is worth its NEWTOTAL of 500 instead
        PalladiumEntry first{"CN000001", "ACME", 1, 2, 100, 0, 1, false, c.invoiceType, 500};
        // Both entries carry a new total of 500, but it counts only for invoice type 2. There the
        // 200 and 120 are set aside and one line of 500 with 75 tax is posted, not one per entry.
        // The credit note ignores the 500 and posts its own 200 with the sign turned.
        PalladiumEntry second{"CN000001", "ACME", 1, 1.5, 80, 0, 1, false, c.invoiceType, 500};
        const QList<PalladiumEntry> entries = c.invoiceType == 2 ? QList<PalladiumEntry>{first, second}
                                                                  : QList<PalladiumEntry>{first};
        // Calls the posting directly, without a list, a question or a bill run, so the numbers and
        // entries can be chosen freely.
        const PalladiumPosted posted = PalladiumPostDocument(entries, "1000", "REF", kBillDate, c.docType, "FEES", "Fees");
        ASSERT_EQ(posted.outcome, PalladiumPosted::Outcome::Posted) << messages.asked().last().content.toStdString();
        const QString number = posted.documentNo;
        EXPECT_EQ(number, "CN000001");
        EXPECT_DOUBLE_EQ(posted.totals.goods, c.docType == kDocInvoice ? 500.0 : -200.0);
        EXPECT_DOUBLE_EQ(posted.totals.tax, c.docType == kDocInvoice ? 75.0 : -30.0);
        EXPECT_EQ(ledger("SELECT intLineNum, intGLNumber, printf('%.2f|%.2f|%.2f', decAmount, decDebits, decCredits) "
                         "FROM tblJournalEnt ORDER BY intLineNum"),
                  c.journal);
        EXPECT_EQ(ledger("SELECT intLineNo, printf('%.2f|%.2f|%.2f', decLineTotExc, decLineTaxAmt, decQty) FROM tblInvoiceDocDt"),
                  QStringList({c.invoiceLines}));
        EXPECT_EQ(ledger("SELECT printf('%.2f|%.2f|%.2f', decSubTotal, decVAT, decTotal) FROM tblInvoiceDoc"),
                  QStringList({c.header}));
        EXPECT_EQ(ledger("SELECT printf('%.2f', decAmount) || '|' || intTransType FROM tblCustTransDT"), QStringList({c.customer}));
        // The total read back from the ledger is the amount before tax: 500, not 575. It keeps the
        // ledger's sign, so a credit note comes back as -200.
        EXPECT_DOUBLE_EQ(PalladiumDocumentTotal(number), c.docType == kDocInvoice ? 500.0 : -200.0);
        EXPECT_DOUBLE_EQ(PalladiumDocumentVat(number), c.docType == kDocInvoice ? 75.0 : -30.0);
    }
}

TEST_F(PalladiumTransferTest, AFailureInTheMiddleOfFiveDocumentsThenASecondRunPostsEachOnce)
{
    for (const char* account : {"ACME", "BETA", "GAMMA", "NOTERMS", "YANK"})
        addEntry(account);
    // One bill per account with one entry each, so every count of documents below is also a count
    // of rows in BILLINGDOCS.
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 5);
    // Palladium refuses the third document's header
    palladium->Exec("CREATE TRIGGER refuse BEFORE INSERT ON tblInvoiceDoc WHEN NEW.strInvDocID = '" + numbers[2] +
                    "' BEGIN SELECT RAISE(ABORT, 'document refused by the ledger'); END");

    auto t = transfer();
    ASSERT_EQ(t->documents.size(), 5);
    int before = int(messages.asked().size());
    messages.answer(maker::mrYes);
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
    const QStringList said = contentsSince(before);
    // Three messages: the question, the ledger's own error text, and the closing message that the
    // run stopped.
    ASSERT_EQ(said.size(), 3);
    EXPECT_TRUE(said[1].startsWith("ERROR: Creating Invoice Document Header ") &&
                said[1].contains("document refused by the ledger"))
        << said[1].toStdString();
    EXPECT_TRUE(said[2].startsWith("ERROR: Creating invoices in Palladium, Please check Palladium and adjust as required\r\r"
                                   "Failed to add invoice header to Palladium Accounting"))
        << said[2].toStdString();
    // the two posted before it are in the ledger and marked; nothing of the third stayed
    EXPECT_EQ(ledger("SELECT strInvDocID FROM tblInvoiceDoc ORDER BY strInvDocID"), numbers.mid(0, 2));
    // Each document has its own transaction. The refusal of the third undoes only what that
    // document had already written and leaves the first two as they were.
    EXPECT_EQ(ledgerCount("tblJournal"), 2);
    EXPECT_EQ(ledgerCount("tblCustTrans"), 2);
    EXPECT_EQ(column("SELECT BILLNO FROM BILLINGDOCS WHERE POSTED = 1 ORDER BY BILLNO"), numbers.mid(0, 2));

    // the second run lists only the three not posted, and posts them
    palladium->Exec("DROP TRIGGER refuse");
    // The same transfer object is used again, so the first and last numbers checked below also
    // prove that they are set anew by each run.
    t->LoadDocuments();
    QStringList listed;
    for (const auto& d : t->documents)
        listed << d.billNo;
    EXPECT_EQ(listed, numbers.mid(2));
    messages.answer(maker::mrYes);
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Completed);
    EXPECT_EQ(t->firstInvoiceNr(), numbers[2]);
    EXPECT_EQ(t->lastInvoiceNr(), numbers[4]);
    EXPECT_EQ(ledger("SELECT strInvDocID || ':' || COUNT(*) FROM tblInvoiceDoc GROUP BY strInvDocID ORDER BY strInvDocID"),
              QStringList({numbers[0] + ":1", numbers[1] + ":1", numbers[2] + ":1", numbers[3] + ":1", numbers[4] + ":1"}));
    // Tables with exactly one row per document. Five rows after two runs mean that none was lost
    // and none was sent twice.
    for (const char* table : {"tblJournal", "tblInvTracking", "tblTax", "tblCustTrans", "tblCustTransDT"})
        EXPECT_EQ(ledgerCount(table), 5) << table;
    EXPECT_EQ(column("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1 AND INVOICENR = BILLNO"), QStringList({"5"}));
}

// The run keeps its ledger connection between its documents without holding the ledger: another
// workstation posts a document while the run is between two of its own (it would wait out its lock
// time-out of 1 second and be refused if the run held the ledger), and the run's next document
// takes the keys after that workstation's.
TEST_F(PalladiumTransferTest, AnotherWorkstationPostsBetweenTheDocumentsOfARun)
{
    addEntry("ACME");
    addEntry("BETA");
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 2);
    auto t = transfer();
    bool posted = false;
    messages.answer(maker::mrYes);
    // This text is reported when the first document is already committed and the second has not
    // begun, which is the moment the ledger has to be free. For any other progress text the
    // callback does nothing.
    const auto progress = [&](const QString& text) {
        if (text != "Creating invoice for bill nr " + numbers[1])
            return;
        posted = PalladiumPostDocument({{"CN000009", "GAMMA", 1, 1, 100, 0, 1, false, 1, 0}}, "1000", "REF", kBillDate,
                                       kDocInvoice, "FEES", "Fees")
                     .outcome == PalladiumPosted::Outcome::Posted;
    };
    ASSERT_EQ(t->Run(progress), PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
    EXPECT_TRUE(posted);
    // The run's second document gets key 3 because the other posting took 2. Had the run chosen
    // its keys in advance, it would have tried to use 2 again.
    EXPECT_EQ(ledger("SELECT lngJourID || '|' || strSource FROM tblJournal ORDER BY lngJourID"),
              QStringList({"1|" + numbers[0], "2|CN000009", "3|" + numbers[1]}));
    EXPECT_EQ(ledger("SELECT lngCustTrID || '|' || strInvDocID FROM tblCustTrans ORDER BY lngCustTrID"),
              QStringList({"1|" + numbers[0], "2|CN000009", "3|" + numbers[1]}));
    EXPECT_EQ(column("SELECT DISTINCT INVOICENR || '|' || GOODSTOTAL || '|' || VATAMOUNT FROM BILLINGDOCS ORDER BY 1"),
              QStringList({numbers[0] + "|200.00|30.00", numbers[1] + "|200.00|30.00"}));
}

TEST_F(PalladiumTransferTest, ARefusedCustomerTransactionOrCommitLeavesNothingAndIsReported)
{
    // a reader of the ledger that keeps its lock, so that the posting cannot commit
    struct Reader {
        // The statement is declared after the connection it was made from, so it is destroyed
        // first.
        platform::odbc::TODBCConnection connection;
        std::unique_ptr<platform::odbc::TODBCStatement> statement;
    };
    struct Case {
        const char* name;
        // Sets up the refusal and returns a handle whose destruction lifts it. The caller only has
        // to keep the handle while the run is under way.
        std::function<std::shared_ptr<void>(palladium_testing::PalladiumFixture&)> refuse;
        QString message;
    } cases[] = {
        {"customer transaction",
         [](palladium_testing::PalladiumFixture& f) {
             f.Exec("CREATE TRIGGER refuse BEFORE INSERT ON tblCustTrans BEGIN SELECT RAISE(ABORT, 'no transactions'); END");
             // The pointer is null, but a shared_ptr built with a deleter calls it all the same
             // when the last owner goes. That is what drops the trigger.
             return std::shared_ptr<void>(nullptr, [&f](void*) { f.Exec("DROP TRIGGER refuse"); });
         },
         "Error: Adding Customer transaction"},
        {"commit",
         [](palladium_testing::PalladiumFixture& f) {
             auto reader = std::make_shared<Reader>();
             EXPECT_FALSE(reader->connection
                              .DriverConnect(testing_support::OdbcSandbox::SQLiteConnectString(f.DatabaseFile()))
                              .isEmpty());
             // With auto-commit off and a row fetched from an unfinished result, SQLite keeps its
             // shared lock. Another connection can still prepare its changes, but it cannot commit
             // them until this reader is gone.
             reader->connection.SetAutoCommit(false);
             reader->statement = std::make_unique<platform::odbc::TODBCStatement>(&reader->connection);
             reader->statement->ExecDirect("SELECT strCustName FROM tblCustomers");
             EXPECT_TRUE(reader->statement->Fetch());
             return std::shared_ptr<void>(reader);
         },
         "Failed to commit the Palladium transaction; the document was not posted"},
    };
    addEntry("ACME");
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = transfer();
        ASSERT_EQ(t->documents.size(), 1);
        const int before = int(messages.asked().size());
        messages.answer(maker::mrYes);
        {
            // The handle lives only inside this block, so the ledger is willing again before its
            // tables are counted and before the next case starts.
            const auto refusal = c.refuse(*palladium);
            EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
        }
        const QStringList said = contentsSince(before);
        ASSERT_EQ(said.size(), 3);
        EXPECT_TRUE(said[1].startsWith(c.message + " ")) << said[1].toStdString();
        for (const char* table : kEveryLedgerTable)
            EXPECT_EQ(ledgerCount(table), 0) << table;
        // The failed document stays unposted on this side too, and this is what lets each case,
        // and the run after them, list the same bill again.
        EXPECT_EQ(column("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1"), QStringList({"0"}));
    }
    // with the ledger willing again the document goes through once
    auto t = transfer();
    messages.answer(maker::mrYes);
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Completed);
    EXPECT_EQ(ledgerCount("tblCustTransDT"), 1);
    // A detail row must point at a real transaction. A key of 0, taken from a transaction that was
    // never written, would be counted here.
    EXPECT_EQ(palladium->Value("SELECT COUNT(*) FROM tblCustTransDT WHERE lngCustTrID < 1").toInt(), 0);
}

TEST_F(PalladiumTransferTest, AGLCodeOrItemCodeThatPalladiumDoesNotKnowStopsThePosting)
{
    addEntry("ACME");
    billRun();
    const struct {
        const char* glCode;
        const char* itemCode;
        QString message;
    } cases[] = {
        {"9999", "FEES", "The GL Code 9999 is not valid. Stopping Process "},
        {"1000", "PART", "Code must be a valid journal code, this does not appear to be the case "}, // a stock part
        {"1000", "", "Code must be a valid journal code, this does not appear to be the case "},
    };
    // All cases use the same bill: nothing is posted by any of them, so it is still in the list
    // each time.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.glCode + QString(" ") + c.itemCode).toStdString());
        auto t = transfer();
        t->glCode = c.glCode;
        t->itemCode = c.itemCode;
        messages.answer(maker::mrYes);
        const int before = int(messages.asked().size());
        EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
        // Index 0 is the question and index 1 the refusal. value returns an empty string when
        // there is no such message, so a missing refusal fails the comparison instead of reading
        // past the end.
        EXPECT_EQ(contentsSince(before).value(1), c.message);
        for (const char* table : kEveryLedgerTable)
            EXPECT_EQ(ledgerCount(table), 0) << table;
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1"), QStringList({"0"}));
}

// Everything a document needs of Palladium is asked before any of its rows is written; what is
// missing refuses the document with a message naming it, and nothing reaches the ledger.
TEST_F(PalladiumTransferTest, WhatPalladiumLacksForADocumentIsNamedBeforeAnythingIsPosted)
{
    // change takes away or spoils one thing the posting needs, and undo puts it back for the next
    // case. A missing account shows up as GL 0 in the message, one that does not exist with its
    // own number.
    struct Case {
        const char* name;
        const char* account;
        int taxCode;
        std::function<void()> change;
        std::function<void()> undo;
        QString message;
    } cases[] = {
        {"an empty Palladium tax code", "ACME", 4, [this] { insert("ACCTAXCODES", {{"TAXCODE", 4}, {"TAXDESCR", "New"}, {"TAXRATE", 15.0}}); },
         [this] { run("DELETE FROM ACCTAXCODES WHERE TAXCODE = 4"); }, "Tax code 4 has no Palladium tax code. Stopping Process"},
        {"a tax code Palladium does not know", "ACME", 4,
         [this] { insert("ACCTAXCODES", {{"TAXCODE", 4}, {"EXTCODE", "07"}, {"TAXDESCR", "Old"}, {"TAXRATE", 14.0}}); },
         [this] { run("DELETE FROM ACCTAXCODES WHERE TAXCODE = 4"); },
         "The Palladium tax code 07 of tax code 4 is not in Palladium. Stopping Process"},
        {"a tax code without a tax account", "ACME", 1, [this] { palladium->Exec("DELETE FROM tblTaxDef WHERE strTaxName = 'VAT'"); },
         [this] { palladium->Exec("INSERT INTO tblTaxDef VALUES ('VAT', 9500)"); },
         "The Palladium tax code 01 has no valid tax account (GL 0). Stopping Process "},
        {"a tax account that is no GL account", "ACME", 1, [this] { palladium->Exec("UPDATE tblTaxDef SET intSalesAcct = 9501"); },
         [this] { palladium->Exec("UPDATE tblTaxDef SET intSalesAcct = 9500 WHERE strTaxName = 'VAT'"); },
         "The Palladium tax code 01 has no valid tax account (GL 9501). Stopping Process "},
        {"a customer Palladium does not know", "DELTA", 1,
         [this] { insert("ACCCUSTOMER", {{"ACCOUNTNR", "DELTA"}, {"NAME", "Delta"}}); }, [] {},
         "The customer DELTA is not in Palladium. Stopping Process"},
        {"no debtors control account", "ACME", 1, [this] { palladium->Exec("UPDATE tblAccounts SET bitLinkAR = 0"); },
         [this] { palladium->Exec("UPDATE tblAccounts SET bitLinkAR = 1 WHERE intGLNumber = 8400"); },
         "Palladium has no valid debtors control account (GL 0). Stopping Process "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from no documents and no entries, so that the bill run makes exactly one document
        // for the account of this case. The unposted bill of the case before would otherwise be
        // transferred as well.
        run("DELETE FROM BILLINGDOCS");
        run("DELETE FROM BILLING");
        // The change comes before the entry and the bill run, since the entry may use a tax code
        // or a customer that exists only through it.
        c.change();
        addEntry(c.account, {{"TAXCODE", c.taxCode}});
        ASSERT_EQ(billRun().size(), 1);
        auto t = transfer();
        messages.answer(maker::mrYes);
        const int before = int(messages.asked().size());
        EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
        EXPECT_EQ(contentsSince(before).value(1), c.message) << contentsSince(before).join(" / ").toStdString();
        for (const char* table : kEveryLedgerTable)
            EXPECT_EQ(ledgerCount(table), 0) << table;
        // Balances are changed in place and not by adding rows, so the empty tables alone do not
        // prove that nothing was booked.
        EXPECT_EQ(ledger("SELECT intGLNumber || '|' || decBalance FROM tblAccounts WHERE decBalance <> 0"), QStringList());
        EXPECT_EQ(column("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1"), QStringList({"0"}));
        c.undo();
    }
}

// A document that Palladium committed but whose posted mark could not be written here is found in
// Palladium by the next run: marked posted with Palladium's totals, not sent a second time, and the
// run goes on with the documents after it.
TEST_F(PalladiumTransferTest, ADocumentWhoseMarkWasLostIsNotPostedASecondTime)
{
    for (const char* account : {"ACME", "BETA", "GAMMA"})
        addEntry(account);
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 3);
    // Only the mark of the first document is refused. The ledger commits it, the mark fails, and
    // the run stops there without sending the other two.
    refuseMarks({numbers[0]});
    auto t = transfer();
    messages.answer(maker::mrYes);
    int before = int(messages.asked().size());
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
    EXPECT_TRUE(contentsSince(before).value(1).contains("Document " + numbers[0] + " was posted to Palladium but could "
                                                         "not be marked posted here"))
        << contentsSince(before).join(" / ").toStdString();
    EXPECT_EQ(ledger("SELECT strInvDocID FROM tblInvoiceDoc"), QStringList({numbers[0]}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1"), QStringList({"0"}));
    allowMarks();

    t->LoadDocuments();
    // None is marked on this side, so all three are listed again, including the one the ledger
    // already holds.
    ASSERT_EQ(t->documents.size(), 3);
    messages.answer(maker::mrYes);
    before = int(messages.asked().size());
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Completed);
    const QStringList said = contentsSince(before);
    // The question, the completion, and a third message naming the documents that were found
    // already in the ledger.
    ASSERT_EQ(said.size(), 3) << said.join(" / ").toStdString();
    EXPECT_EQ(said[1], "Operation completed. Palladium Invoices created");
    EXPECT_TRUE(said[2].startsWith("These documents were already in Palladium") && said[2].contains(numbers[0]))
        << said[2].toStdString();
    EXPECT_EQ(t->alreadyInLedger(), QStringList({numbers[0]}));
    // The first number is that of the second bill, because the range covers only what this run
    // posted and not what it merely found.
    EXPECT_EQ(t->firstInvoiceNr(), numbers[1]);
    EXPECT_EQ(t->lastInvoiceNr(), numbers[2]);
    EXPECT_EQ(ledger("SELECT strInvDocID || ':' || COUNT(*) FROM tblInvoiceDoc GROUP BY strInvDocID ORDER BY strInvDocID"),
              QStringList({numbers[0] + ":1", numbers[1] + ":1", numbers[2] + ":1"}));
    for (const char* table : {"tblJournal", "tblCustTrans", "tblTax"})
        EXPECT_EQ(ledgerCount(table), 3) << table;
    // 230 is the bill once, 200 and 30 tax. Posting it a second time would have made it 460.
    EXPECT_EQ(ledger("SELECT printf('%.2f', decBalDue) FROM tblCustomers WHERE strCustName = 'ACME'"), QStringList({"230.00"}));
    EXPECT_EQ(column("SELECT DISTINCT BILLNO || '|' || POSTED || '|' || INVOICENR || '|' || GOODSTOTAL || '|' || VATAMOUNT "
                     "FROM BILLINGDOCS ORDER BY 1"),
              QStringList({numbers[0] + "|1|" + numbers[0] + "|200.00|30.00", numbers[1] + "|1|" + numbers[1] + "|200.00|30.00",
                           numbers[2] + "|1|" + numbers[2] + "|200.00|30.00"}));
}

// Documents of 0.00 whose posted marks were lost after Palladium committed them (a bill of
// not-chargeable entries only; fee lines that cancel) are known by their number: marked posted with
// Palladium's totals, not posted a second time, and the documents after them posted.
TEST_F(PalladiumTransferTest, ADocumentOfZeroWhoseMarkWasLostIsKnownByItsNumber)
{
    // Two ways to a total of zero: an entry that is not charged, and a fee of 100 met by a line of
    // -100. A total of 0.00 read from the ledger cannot tell a posted document from an absent one,
    // so these need another sign than their amount.
    addEntry("ACME", {{"BILLTYPE", 2}});
    addEntry("BETA", {{"QTY", 1.0}});
    addEntry("BETA", {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -100.0}});
    addEntry("GAMMA");
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 3);
    // Each call lists afresh and gives back the outcome together with the documents found already
    // posted, so one comparison covers both.
    const auto runOnce = [&] {
        auto t = transfer();
        messages.answer(maker::mrYes);
        const PalladiumTransfer::Outcome outcome = t->Run();
        return std::make_pair(outcome, t->alreadyInLedger());
    };

    // The first run posts the first bill, fails to mark it and stops. The second finds that bill
    // and marks it, posts the second bill, and fails on its mark. The third finds the second bill,
    // posts the third, and completes.
    refuseMarks({numbers[0], numbers[1]});
    EXPECT_EQ(runOnce().first, PalladiumTransfer::Outcome::Failed);
    allowMarks();
    refuseMarks({numbers[1]});
    EXPECT_EQ(runOnce(), std::make_pair(PalladiumTransfer::Outcome::Failed, QStringList{numbers[0]}));
    allowMarks();
    EXPECT_EQ(runOnce(), std::make_pair(PalladiumTransfer::Outcome::Completed, QStringList{numbers[1]}));

    EXPECT_EQ(ledger("SELECT strInvDocID || ':' || COUNT(*) FROM tblInvoiceDoc GROUP BY strInvDocID ORDER BY strInvDocID"),
              QStringList({numbers[0] + ":1", numbers[1] + ":1", numbers[2] + ":1"}));
    EXPECT_EQ(ledgerCount("tblJournal"), 3);
    EXPECT_EQ(column("SELECT DISTINCT BILLNO || '|' || POSTED || '|' || INVOICENR || '|' || GOODSTOTAL || '|' || VATAMOUNT "
                     "FROM BILLINGDOCS ORDER BY 1"),
              QStringList({numbers[0] + "|1|" + numbers[0] + "|0.00|0.00", numbers[1] + "|1|" + numbers[1] + "|0.00|0.00",
                           numbers[2] + "|1|" + numbers[2] + "|200.00|30.00"}));
}

// A month of documents as a practice makes them (bills of several tax rates, a discount, a correction,
// a written-down bill, a bill credited in part before its transfer, credit notes), transferred as they
// come: what Palladium holds of each (invoice and its lines, tax lines, journal, customer transaction)
// and the totals posted here are those of the printed document (of the invoice summary for the bill
// credited in part), to the cent, and no amount in Palladium has a fraction of a cent.
TEST_F(PalladiumTransferTest, AMonthOfDocumentsAgreesToTheCentInPrintListsAndPalladium)
{
    // Tax code 2 gets a second real rate here, set to 14.5% on both sides. Such a rate produces
    // fractions of a cent that have to be rounded: 14.5% of 80.10 is 11.6145.
    palladium->Exec("INSERT INTO tblTaxCodes VALUES ('02', 'Old rate', 0)");
    palladium->Exec("INSERT INTO tblTaxCodeExt VALUES ('02', 14.5, 'VAT', 1)");
    run("UPDATE ACCTAXCODES SET TAXRATE = 14.5, EXTCODE = '02' WHERE TAXCODE = 2");
    DocumentMaker make(*data, kBillDate);
    // The first callback adds an entry and the second transfers what is waiting. The transfers
    // take place while the documents are being made, so later documents are created after earlier
    // ones are already in the ledger.
    const QList<LedgerDocument> documents = MakeMonthOfDocuments(
        make, "ACME", [&](const QVariantMap& changes) { addEntry("ACME", changes); },
        [&] {
            auto t = transfer();
            messages.answer(maker::mrYes);
            ASSERT_EQ(t->Run(), PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
        });
    ASSERT_EQ(documents.size(), 5);

    // Amounts as Palladium keeps them (four decimals).
    const auto amount = [](qint64 cents) { return QString::number(double(cents) / 100, 'f', 4); };
    for (const LedgerDocument& d : documents) {
        SCOPED_TRACE(d.number.toStdString());
        // The expected amounts are kept without a sign. The ledger holds a credit note negative,
        // while the totals stored in BILLINGDOCS stay positive.
        const qint64 sign = d.docType == kDocCreditNote ? -1 : 1;
        const QString goods = amount(sign * d.goods), tax = amount(sign * d.tax), total = amount(sign * (d.goods + d.tax));
        EXPECT_EQ(column("SELECT DISTINCT GOODSTOTAL || '|' || VATAMOUNT FROM BILLINGDOCS WHERE BILLNO = '" + d.number + "'"),
                  QStringList({amount(d.goods).chopped(2) + "|" + amount(d.tax).chopped(2)}))
            << "posted totals, a credit note's without sign";
        const QString number = "'" + d.number + "'";
        EXPECT_EQ(ledger("SELECT printf('%.4f|%.4f|%.4f', decSubTotal, decVAT, decTotal) FROM tblInvoiceDoc WHERE strInvDocID = " +
                         number),
                  QStringList({goods + "|" + tax + "|" + total}))
            << "invoice";
        EXPECT_EQ(ledger("SELECT printf('%.4f|%.4f', SUM(decLineTotExc), SUM(decLineTaxAmt)) FROM tblInvoiceDocDt "
                         "WHERE strInvDocID = " + number),
                  QStringList({goods + "|" + tax}))
            << "invoice lines";
        EXPECT_EQ(ledger("SELECT printf('%.4f|%.4f', SUM(T.decAmtSubTax), SUM(T.decTaxAmt)) FROM tblTaxDT T JOIN tblTax H "
                         "ON H.lngTaxID = T.lngTaxID WHERE H.strDocNumber = " + number),
                  QStringList({goods + "|" + tax}))
            << "tax lines";
        // A document has one debtor line for every posted line, so the lines on 8400 are added up
        // before they are compared with the total.
        EXPECT_EQ(ledger("SELECT printf('%.4f', SUM(E.decAmount)) FROM tblJournalEnt E JOIN tblJournal J "
                         "ON J.lngJourID = E.lngJourID WHERE J.strSource = " + number + " AND E.intGLNumber = 8400"),
                  QStringList({total}))
            << "debtors control";
        EXPECT_EQ(ledger("SELECT printf('%.4f', D.decAmount) FROM tblCustTransDT D JOIN tblCustTrans C "
                         "ON C.lngCustTrID = D.lngCustTrID WHERE C.strInvDocID = " + number),
                  QStringList({total}))
            << "customer transaction";
        // Counts amounts that are not whole cents. 11.6145 times 100 is 1161.45, which is 0.45
        // from the nearest whole number and would be counted; the small tolerance lets through the
        // rounding of binary fractions.
        EXPECT_EQ(ledger("SELECT COUNT(*) FROM tblJournalEnt E JOIN tblJournal J ON J.lngJourID = E.lngJourID "
                         "WHERE J.strSource = " + number + " AND abs(E.decAmount * 100 - round(E.decAmount * 100)) > 1e-6"),
                  QStringList({"0"}))
            << "journal amounts in whole cents";
        // Debits and credits carry no sign, even for a credit note, where the sides are swapped
        // instead. Both sums must therefore equal the document's total with tax.
        EXPECT_EQ(ledger("SELECT printf('%.4f|%.4f', SUM(E.decDebits), SUM(E.decCredits)) FROM tblJournalEnt E "
                         "JOIN tblJournal J ON J.lngJourID = E.lngJourID WHERE J.strSource = " + number),
                  QStringList({amount(d.goods + d.tax) + "|" + amount(d.goods + d.tax)}))
            << "journal balanced";
    }
}

// The tests that run other workstations' transfers: each bill run bills ACME, BETA and GAMMA 200.00,
// tax 30.00 each.
class PalladiumWorkstationsTest : public PalladiumTransferTest {
protected:
    void SetUp() override
    {
        PalladiumTransferTest::SetUp();
        // The other workstation is a separate process that is given only the path of this ini file
        // and the date. Its GL code, item code and narrative must be saved here before it starts.
        transfer()->SaveSettings();
    }

    QStringList makeBills()
    {
        // billRun returns every document in the table, so the numbers that were there before are
        // noted and removed. In a second round it returns six, and the three new ones remain.
        const QStringList before = column("SELECT DISTINCT BILLNO FROM BILLINGDOCS ORDER BY BILLNO");
        for (const char* account : {"ACME", "BETA", "GAMMA"})
            addEntry(account);
        QStringList made = billRun();
        for (const QString& bill : before)
            made.removeAll(bill);
        return made;
    }

    std::unique_ptr<TransferProbe> otherWorkstation(const QString& user = testing_support::TempDatabase::user(),
                                                    const QString& role = QString())
    {
        // The other process works on the same firm database and the same ini file as this one.
        // User and role can be changed to test what a person with fewer rights is able to do.
        return std::make_unique<TransferProbe>("palladium", home.filePath("vozurev.ini"), kBillDate, company.path(), user,
                                               role);
    }

    // Runs the other workstation's transfer and stops it with SIGKILL after `steps` of its steps.
    void killAfter(int steps)
    {
        // Hands over a function that starts the process rather than a process already running, so
        // that it does not take steps before anyone is counting them.
        KillAfterSteps(data->zynDB, company.path(), steps, [this] { return otherWorkstation(); });
    }

    // Each bill once in every ledger table, its journal balanced, and posted here with its totals.
    void expectEachOnceAndWhole(const QStringList& bills)
    {
        // The list must hold every bill transferred so far in the test, not just the latest,
        // because the counts at the end are taken over the whole ledger.
        for (const QString& bill : bills) {
            SCOPED_TRACE(bill.toStdString());
            const QString number = "'" + bill + "'";
            EXPECT_EQ(ledger("SELECT printf('%.2f|%.2f', decSubTotal, decVAT) FROM tblInvoiceDoc WHERE strInvDocID = " + number),
                      QStringList{"200.00|30.00"});
            EXPECT_EQ(ledger("SELECT COUNT(*) FROM tblInvoiceDocDt WHERE strInvDocID = " + number), QStringList{"1"});
            EXPECT_EQ(ledger("SELECT COUNT(*) FROM tblCustTrans WHERE strInvDocID = " + number), QStringList{"1"});
            // Three lines for a bill with one taxed entry: sales 200, tax 30 and the debtor 230.
            // The two credits together equal the one debit.
            EXPECT_EQ(ledger("SELECT COUNT(*) || '|' || printf('%.2f|%.2f', SUM(E.decDebits), SUM(E.decCredits)) "
                             "FROM tblJournalEnt E JOIN tblJournal J ON J.lngJourID = E.lngJourID WHERE J.strSource = " + number),
                      QStringList{"3|230.00|230.00"});
            EXPECT_EQ(column("SELECT DISTINCT POSTED || '|' || INVOICENR || '|' || GOODSTOTAL || '|' || VATAMOUNT FROM "
                             "BILLINGDOCS WHERE BILLNO = " + number),
                      QStringList{"1|" + bill + "|200.00|30.00"});
        }
        EXPECT_EQ(ledgerCount("tblInvoiceDoc"), bills.size());
        EXPECT_EQ(ledgerCount("tblJournal"), bills.size());
        EXPECT_TRUE(column("SELECT BILLNO FROM BILLINGDOCS WHERE POSTED = 0").isEmpty());
    }
};

// Another workstation's transfer, stopped by SIGKILL at a random step of its run, again and again:
// nothing half-written in Palladium or here, nothing it left blocks the next run, and that run
// posts every document left, each once.
TEST_F(PalladiumWorkstationsTest, ATransferKilledAtARandomPointIsFinishedByTheNextRun)
{
    QStringList bills;
    for (int round = 0; round < 4; ++round) {
        // The bills of all rounds are collected, since the check at the end of each round covers
        // the earlier ones again.
        bills << makeBills();
        // The upper bound of bounded is excluded, so this gives 1 to 6 steps: two for each of the
        // three documents. With 6 the process is stopped after the last of them.
        const int steps = 1 + int(QRandomGenerator::global()->bounded(2 * 3));
        SCOPED_TRACE(QString("round %1, killed after %2 steps").arg(round).arg(steps).toStdString());
        killAfter(steps);
        // Each row must be either untouched or fully marked, never posted without a number or the
        // reverse. COALESCE is needed because joining a NULL would make the whole text NULL.
        for (const QString& state : column("SELECT BILLNO || '|' || POSTED || '|' || COALESCE(INVOICENR, '-') FROM BILLINGDOCS")) {
            const QString bill = state.section('|', 0, 0);
            EXPECT_TRUE(state == bill + "|0|-" || state == bill + "|1|" + bill) << state.toStdString();
        }
        auto t = transfer();
        if (!t->documents.isEmpty()) { // not when it was killed after its last document
            messages.answer(maker::mrYes);
            ASSERT_EQ(t->Run(), PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
        }
        expectEachOnceAndWhole(bills);
    }
}

// Two workstations transfer the same list at the same time: every document reaches Palladium once,
// and neither run reports a failure.
TEST_F(PalladiumWorkstationsTest, TwoWorkstationsTransferringAtOnceSendEachDocumentOnce)
{
    // Two bill runs make six documents, which gives the two transfers more time in which to
    // overlap.
    QStringList bills = makeBills();
    bills << makeBills();
    // This list is loaded before the other process starts. It therefore still names documents that
    // the other posts first, and the run has to notice this by itself.
    auto t = transfer(); // this workstation's window is open, its list loaded
    auto other = otherWorkstation();
    ASSERT_TRUE(other->waitForSteps(1)) << other->errors().toStdString();
    messages.answer(maker::mrYes);
    const PalladiumTransfer::Outcome mine = t->Run();
    // finish is called after the local run and yields 0 when the other transfer ended well.
    const int theirs = other->finish();
    EXPECT_EQ(mine, PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
    EXPECT_EQ(theirs, 0) << other->messages().join(" / ").toStdString() << other->errors().toStdString();
    expectEachOnceAndWhole(bills);
}

// A user who holds only the program's role transfers as the administrator does.
TEST_F(PalladiumWorkstationsTest, AnOrdinaryUserWithTheProgramsRoleTransfers)
{
    const QStringList bills = makeBills();
    {
        // The grant is committed and its transaction closed in this block, before the other
        // process logs in with the role.
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        GrantProgramRole(data->zynDB, tr, "ANNA");
        tr.Commit();
    }
    auto anna = otherWorkstation("ANNA", kProgramRole);
    EXPECT_EQ(anna->finish(), 0) << anna->messages().join(" / ").toStdString() << anna->errors().toStdString();
    expectEachOnceAndWhole(bills);
}

// The ledger commits a document, then is locked by another program while its totals are read back:
// the document is marked posted (it is in Palladium) with the totals it was posted with, never with
// zeros, and the user is told which document to check.
TEST_F(PalladiumTransferTest, TotalsThatCannotBeReadBackAreNotStoredAsZeros)
{
    addEntry("ACME");                                                             // 200, tax 30
    addEntry("ACME", {{"QTY", 1.0}, {"RATE", 80.0}, {"TAXCODE", 2}});             // 80, no tax
    addEntry("BETA");
    const QStringList numbers = billRun();
    ASSERT_EQ(numbers.size(), 2);
    // A connection of its own plays the other program, because a lock would not keep out the
    // connection that holds it.
    platform::odbc::TODBCConnection locker;
    ASSERT_FALSE(locker.DriverConnect(testing_support::OdbcSandbox::SQLiteConnectString(palladium->DatabaseFile())).isEmpty());
    platform::odbc::TODBCStatement lock(&locker);
    bool locked = false;
    // "Invoice added" is reported after the commit and before the totals are read back, so the
    // lock hits exactly that reading. It is released when the next document is announced, since
    // otherwise that one could not be posted. The flag keeps COMMIT from being sent when no
    // transaction is open, as at the first announcement.
    const auto progress = [&](const QString& text) {
        if (text == "Invoice added " + numbers[0]) {
            lock.ExecDirect("BEGIN EXCLUSIVE TRANSACTION");
            locked = true;
        } else if (locked && text.startsWith("Creating invoice for bill nr ")) {
            lock.ExecDirect("COMMIT");
            locked = false;
        }
    };
    auto t = transfer();
    messages.answer(maker::mrYes);
    const int before = int(messages.asked().size());
    ASSERT_EQ(t->Run(progress), PalladiumTransfer::Outcome::Completed) << contentsSince(before).join(" / ").toStdString();
    const QStringList said = contentsSince(before);
    ASSERT_EQ(said.size(), 3) << said.join(" / ").toStdString();
    EXPECT_TRUE(said[2].startsWith("Palladium holds these documents, but their totals could not be read back from it: " +
                                   numbers[0] + " (") &&
                said[2].contains("locked"))
        << said[2].toStdString();
    EXPECT_EQ(t->totalsNotRead().size(), 1);
    // 280 is 200 + 80, and the tax of 30 comes from the first entry alone. These are the figures
    // the document was posted with, used in place of those that could not be read.
    EXPECT_EQ(column("SELECT DISTINCT BILLNO || '|' || POSTED || '|' || GOODSTOTAL || '|' || VATAMOUNT FROM BILLINGDOCS "
                     "ORDER BY 1"),
              QStringList({numbers[0] + "|1|280.00|30.00", numbers[1] + "|1|200.00|30.00"}));
    EXPECT_EQ(ledger("SELECT strInvDocID || '|' || printf('%.2f|%.2f', decSubTotal, decVAT) FROM tblInvoiceDoc ORDER BY 1"),
              QStringList({numbers[0] + "|280.00|30.00", numbers[1] + "|200.00|30.00"}));
}

TEST_F(PalladiumTransferTest, ATextHoldingTheFieldSeparatorIsRefusedBeforeAnythingIsPosted)
{
    addEntry("ACME");
    billRun();
    struct Case {
        const char* name;
        // Applied after the list is loaded. The first three change a setting of the transfer; the
        // last changes the customer's name in the database.
        std::function<void(PalladiumTransfer&)> change;
        QString named;
    } cases[] = {
        {"narrative", [](PalladiumTransfer& t) { t.narrative = "Fees | more"; }, "Narrative for document(s)"},
        {"reference", [](PalladiumTransfer& t) { t.customerRef = "A|B"; }, "Default Customer Ref"},
        {"item code", [](PalladiumTransfer& t) { t.itemCode = "FE|ES"; }, "Journal code for document"},
        {"customer name", [this](PalladiumTransfer&) { run("UPDATE ACCCUSTOMER SET NAME = 'Acme | Sons' WHERE ACCOUNTNR = 'ACME'"); },
         "name of customer ACME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = transfer();
        c.change(*t);
        // No answer is queued here: the refusal has to come before the question, and the run
        // returns NotRun rather than Failed.
        const int before = int(messages.asked().size());
        EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::NotRun);
        const QStringList said = contentsSince(before);
        ASSERT_EQ(said.size(), 1); // refused before the question
        EXPECT_TRUE(said[0].contains(c.named) && said[0].contains("\"|\"")) << said[0].toStdString();
        // Puts the name back after each case; for the cases that did not change it this makes no
        // difference.
        run("UPDATE ACCCUSTOMER SET NAME = 'ACME Attorneys' WHERE ACCOUNTNR = 'ACME'");
    }
    for (const char* table : kEveryLedgerTable)
        EXPECT_EQ(ledgerCount(table), 0) << table;
    // a ledger text is refused too, inside the posting, whose transaction is then rolled back
    palladium->Exec("UPDATE tblTerms SET strTerm = '30|Days' WHERE strTerm = '30 Days'");
    // The term is renamed in both tables so that the customer's term is still found, and the
    // separator is the only thing wrong. Because this text comes from the ledger, it is met only
    // during the posting, after the question.
    palladium->Exec("UPDATE tblCustomers SET strTerm = '30|Days' WHERE strCustName = 'ACME'");
    auto t = transfer();
    messages.answer(maker::mrYes);
    const int before = int(messages.asked().size());
    EXPECT_EQ(t->Run(), PalladiumTransfer::Outcome::Failed);
    EXPECT_TRUE(contentsSince(before).value(1).contains("Palladium terms of customer ACME")) << contentsSince(before).join("/").toStdString();
    for (const char* table : kEveryLedgerTable)
        EXPECT_EQ(ledgerCount(table), 0) << table;
}

TEST_F(PalladiumTransferTest, TheWindowIsDrivenByKeyboardAndKeepsItsTexts)
{
    addEntry("ACME");
    addEntry("BETA");
    const QStringList numbers = billRun();
    {
        // The item code is saved in advance, so the window opens with it filled in while the GL
        // code is still empty. The block ends before the window reads the file.
        platform::ini::IniFile ini(home.filePath("vozurev.ini"));
        ini.WriteString("PalladiumInvoice", "ItemCode", "FEES");
        ini.UpdateFile();
    }
    const int previews = ui.previews;
    TfrmPalInvoices window(nullptr, report, &ui, home.filePath("vozurev.ini"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The list is filled after the window is shown, so the test waits for both rows, at most five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cxGridInvoice->rowCount() == 2; }, 5000));
    EXPECT_EQ(window.edtCustomerRef->text(), "FEE INVOICE");
    EXPECT_EQ(window.edtPartNr->text(), "FEES");
    EXPECT_EQ(window.cxGridInvoice->item(1, TfrmPalInvoices::colName)->text(), "BETA Attorneys");
    EXPECT_EQ(window.cxGridInvoice->item(0, TfrmPalInvoices::colDocType)->text(), "Invoice");

    // no GL code yet
    int before = int(messages.asked().size());
    window.btnCreate->click();
    EXPECT_EQ(contentsSince(before), QStringList({"Please enter a valid GL Code to continue"}));

    // a date that does not exist is refused, naming the field, and nothing runs
    window.edtInvoiceDate->setFocus();
    window.edtInvoiceDate->selectAll();
    QTest::keyClicks(window.edtInvoiceDate, "31/02/2026");
    // Leaving the date field and filling in a known GL code makes the date the only thing that can
    // stop the run.
    window.edtGLCode->setFocus();
    window.edtGLCode->setText("1000");
    before = int(messages.asked().size());
    window.btnCreate->click();
    ASSERT_FALSE(contentsSince(before).isEmpty());
    ASSERT_EQ(messages.asked().size(), before + 1);
    EXPECT_TRUE(messages.asked().last().instruction.contains("Document date")) << messages.asked().last().instruction.toStdString();
    EXPECT_EQ(ledgerCount("tblJournal"), 0);

    // typed by keyboard: the date, Enter to the GL code, lower case that becomes upper case
    window.edtInvoiceDate->setFocus();
    window.edtInvoiceDate->selectAll();
    QTest::keyClicks(window.edtInvoiceDate, "31/03/2026");
    QTest::keyClick(window.edtInvoiceDate, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), window.edtInvoiceDate);
    window.edtGLCode->setFocus();
    QTest::keyClick(window.edtGLCode, Qt::Key_Delete);
    EXPECT_EQ(window.edtGLCode->text(), "");
    QTest::keyClicks(window.edtGLCode, "1000");
    window.edtNarrative->setFocus();
    QTest::keyClicks(window.edtNarrative, "Fees");
    window.edtPartNr->setFocus();
    window.edtPartNr->selectAll();
    QTest::keyClicks(window.edtPartNr, "fees");
    EXPECT_EQ(window.edtPartNr->text(), "FEES");
    EXPECT_FALSE(testing_support::EnterMovesOn(window.cxGridInvoice)) << "in the list Enter stays with the ticks";

    // F5 looks the GL code up in the finder
    insert("ACCGLCODES", {{"GLCODE", "2000"}, {"GLDESCRIPTION", "Other fees"}});
    // The finder is modal and keeps the key press from returning, so the handler that picks its
    // row has to be in place before F5 is sent.
    testing_support::WhenModal<TfrmFinder>(&window, [](TfrmFinder* finder) { finder->UseSelected(); });
    window.edtGLCode->setFocus();
    QTest::keyClick(window.edtGLCode, Qt::Key_F5);
    EXPECT_EQ(window.edtGLCode->text(), "2000");
    // 2000 exists only in the firm's own list of GL codes and is not an account in the ledger, so
    // the transfer further down would be refused with it.
    window.edtGLCode->setText("1000");

    // nothing ticked
    for (int row = 0; row < 2; ++row)
        window.cxGridInvoice->item(row, TfrmPalInvoices::colTransfer)->setCheckState(Qt::Unchecked);
    before = int(messages.asked().size());
    window.btnCreate->click();
    EXPECT_EQ(contentsSince(before), QStringList({"Please select some Documents to transfer."}));

    // only the second document
    window.cxGridInvoice->item(1, TfrmPalInvoices::colTransfer)->setCheckState(Qt::Checked);
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window.grab().save(QDir::currentPath() + "/screenshots/frmPalInvoices.png");
    messages.answer(maker::mrYes);
    window.btnCreate->click();
    // Only the ticked bill reaches the ledger. The other is the single row left when the list is
    // read again.
    EXPECT_EQ(ledger("SELECT strInvDocID, strCustName FROM tblInvoiceDoc"), QStringList({numbers[1] + "|BETA"}));
    EXPECT_EQ(ui.previews, previews + 1);
    EXPECT_EQ(window.cxGridInvoice->rowCount(), 1); // the list is read again
    EXPECT_TRUE(window.lblstatus->text().isEmpty());
    EXPECT_TRUE(window.btnCreate->isEnabled());

    // Esc closes it and the texts are kept
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Opened again after the window is closed, so the values come from what was written on
    // closing.
    const platform::ini::IniFile ini(home.filePath("vozurev.ini"));
    EXPECT_EQ(ini.ReadString("PalladiumInvoice", "GLCode", ""), "1000");
    EXPECT_EQ(ini.ReadString("PalladiumInvoice", "Narrative", ""), "Fees");
    EXPECT_EQ(ini.ReadString("PalladiumInvoice", "CustomerRef", ""), "FEE INVOICE");
}

TEST(PalladiumWindows, TheMainWindowsActionOpensTheTransferWindow)
{
    // The action can be found only once the billing windows are registered. No database or ledger
    // is needed, so this test does without the fixture.
    RegisterBillingWindows();
    const ActionSpec* spec = FindAction("Process_palInvoice");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->caption, "Transfer documents to Palladium Enterprise...");
    EXPECT_EQ(spec->window, "TfrmPalInvoices");
    EXPECT_EQ(spec->kind, ActionKind::Modal);
    EXPECT_TRUE(DesktopWindows().contains("Process_palInvoice"));
}

// A bill posted to Palladium and the credit note of part of it, posted too (Palladium holds the credit
// note's totals negative): every list of what is owed gives the bill as owed by the customer and the
// credit note as owed to the customer, as for the other ledger; the credit note's mail text gives its
// amount as its document does.
TEST_F(PalladiumTransferTest, APostedCreditNoteIsOwedToTheCustomerInEveryList)
{
    addEntry("ACME");                                              // 200, tax 30
    addEntry("ACME", {{"QTY", 1.0}, {"RATE", 80.0}});             // 80, tax 12
    const QStringList bills = billRun();
    ASSERT_EQ(bills.size(), 1);
    const QString bill = bills[0];
    // Used twice: first for the bill, then for the credit note. The second call lists only the
    // credit note because the bill is marked by then.
    const auto transferAll = [&] {
        auto t = transfer();
        messages.answer(maker::mrYes);
        return t->Run();
    };
    ASSERT_EQ(transferAll(), PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
    BillReversal undo(*data);
    undo.undoDate = kBillDate;
    undo.destination = bdWindow;
    undo.Load(bill);
    ASSERT_EQ(undo.lines.size(), 2);
    // Chooses the line of 80 for reversal and leaves the one of 200. Comparing doubles directly
    // works here because 80 is held exactly.
    for (ReversalLine& line : undo.lines)
        line.undo = line.rate == 80.0;
    {
        // The reversal gets its own script of answers for its three questions. It ends with this
        // block, and the transfers around it are answered by the fixture's messages.
        maker::ScriptedTaskMessages yes;
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        ASSERT_TRUE(undo.Undo({report, pdf, ui, {}}));
    }
    const QString credit = undo.creditNumber().trimmed();
    ASSERT_EQ(transferAll(), PalladiumTransfer::Outcome::Completed) << messages.asked().last().content.toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS WHERE BILLNO = '" + credit + "' AND POSTED = 1"), "1");

    // The bill is 280 with 42 tax, so 322. The credit note covers 80 with 12 tax, so 92, and is
    // negative because it is owed to the customer.
    const std::map<QString, QString> owed{{bill, "322.00"}, {credit, "-92.00"}};
    OwedLists lists;
    // An ASSERT inside the helper ends only the helper. This wrapper ends the test as well, so
    // lists that were only partly read are not compared.
    ASSERT_NO_FATAL_FAILURE(ReadOwedLists(data->zynDB, kBillDate, report, pdf, ui, lists));
    for (const auto& [number, amount] : owed) {
        SCOPED_TRACE(number.toStdString());
        // Looking up a number that is not in the map gives an empty text, so a document missing
        // from a list fails the comparison and is named by the trace.
        EXPECT_EQ(lists.feesDue[number], amount + "|" + amount + "|" + amount) << "total, outstanding and due in the fees due";
        EXPECT_EQ(lists.feesOverdue[number], amount + "|" + amount) << "total and outstanding in the fees overdue";
        EXPECT_EQ(lists.unpaid[number], amount) << "in the unpaid documents";
    }
    QString subject, body;
    run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (2, 'Credit note %BILLNO%', 'Credited %BILLTOTAL%')");
    // The document's number is passed only as the name of its PDF. The text gives 92.00 without a
    // sign, unlike the lists above.
    BuildEmailMessage(2, subject, body, "x@acme.test", credit + ".pdf");
    EXPECT_EQ(body, "Credited 92.00");
}
