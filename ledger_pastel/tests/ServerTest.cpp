// The Pastel server through its library, created as the desktop creates it.
#include "PastelServerFixture.h"

#include "ledger/IzynPastelFinder.h"

#include "platform/com/BStr.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/Variant.h"
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <gtest/gtest.h>

// Drives one object from its empty state through three company folders. The order of the steps
// matters, because the company name and data version belong to the process and later expectations
// build on what earlier calls stored.
TEST_F(PastelServer, ANewObjectAndItsCompanyFolder)
{
    ComPtr<IzynTBPastel> pastel = Create();
    ASSERT_TRUE(pastel);
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCompanyTitle), QString()) << "no detection yet in this library";
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCompanyData), QString());
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::getCompanyPath), QString());
    EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::get_getStatusCode), 0);

    // The path is stored as given and trimmed only when read back, so both path members must
    // answer the same text without the outer spaces.
    SetPath(pastel.get(), "  /srv/pastel/Abacus/  ");
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCompanyData), "/srv/pastel/Abacus/");
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::getCompanyPath), "/srv/pastel/Abacus/");

    SetPath(pastel.get(), home.filePath("nowhere") + "/");
    // Asking for the version also stores the company name found with it, so this call has to
    // precede the title check below.
    EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::get_DataVersion), -1);
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCompanyTitle), "Error opening Pastel Data");
    EXPECT_FALSE(Opened(pastel.get(), &IzynTBPastel::OpenCustomerMaster));
    // OpenCustomerMaster detects again, gets -1, fails to open the customer file and copies the
    // last file status into the status code.
    EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::get_getStatusCode), -1) << "no layout for version -1";

    // Closed groups answer their defaults; closing twice does nothing.
    VARIANT_BOOL flag = 0;
    // The flag is not examined here; what counts is that closing files that are not open still
    // returns S_OK, also the second time.
    EXPECT_EQ(pastel->CloseCustomerMaster(&flag), S_OK);
    EXPECT_EQ(pastel->CloseCustomerMaster(&flag), S_OK);
    // -1 means there is no file object to work on, which keeps it apart from Btrieve's own
    // statuses such as 4 (key not found) and 9 (end of file).
    EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::getCustomerFirst), -1);
    EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), -1);
    EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindNominalCode, "1000000"), -1);
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerName), QString());
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getSupplierName), QString());
    // Seeded with 7 so that the 0 below proves the member wrote its answer.
    double rate = 7;
    EXPECT_EQ(pastel->get_getTaxPercentage(1, &rate), S_OK);
    EXPECT_EQ(rate, 0);
    // OLE dates count days from 30 December 1899. 1 January 1970 is day 25569, and the ten years
    // to 1980 with leap days in 1972 and 1976 add 3652, giving 29221.
    DATE date = 0;
    EXPECT_EQ(pastel->getTaxStartDate(1, &date), S_OK);
    EXPECT_DOUBLE_EQ(date, 29221) << "1 January 1980";
    EXPECT_EQ(pastel->getTaxEndDate(1, &date), S_OK);
    EXPECT_DOUBLE_EQ(date, 401768) << "31 December 2999";
    // Starts as true, so a member that left it untouched would fail the check.
    VARIANT_BOOL blocked = VARIANT_TRUE;
    EXPECT_EQ(pastel->get_getCustomerBlocked(&blocked), S_OK);
    EXPECT_EQ(blocked, VARIANT_FALSE);

    // The marker file alone makes the folder count as a payroll data set: version 99 with a fixed
    // title, and no master files needed.
    const QString payroll = home.filePath("payroll") + "/";
    QDir().mkpath(payroll);
    pastel::testing::WriteMarkerFile(payroll, "Payusers.dat");
    SetPath(pastel.get(), payroll);
    EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::get_DataVersion), 99);
    EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCompanyTitle), "Payroll Data set");
}

// Late-bound clients store these numbers, so an identifier must not move when members are added or
// reordered. The arrays list the names in slot order.
TEST_F(PastelServer, DispatchIdentifiersFollowTheSlots)
{
    const char* members[] = {
        "OpenCustomerMaster", "CloseCustomerMaster", "getCustomerFirst", "getCustomerNext", "CompanyPath",
        "getCustomerAccount", "getCustomerName", "LocateCustomerContact", "getCustomerAddress", "getCustomerDelivery",
        "getCustomerContact", "getCustomerPhone", "getCustomerFax", "getCustomerEmail", "getCustomerCell", "OpenTaxTable",
        "CloseTaxTable", "getTaxPercentage", "getTaxTitle", "OpenNominalMaster", "CloseNominalMaster", "getNominalFirst",
        "getNominalNext", "getNominalCode", "getNominalTitle", "FindNominalCode", "FindCustomerAccount",
        "getCustomerContactID", "getContactNext", "getContactAccount", "OpenProductMaster", "CloseProductMaster",
        "getProductFirst", "getProductNext", "FindProductCode", "getProductCode", "getProductDetails",
        "getCustomerBlocked", "getProductBlocked", "getNominalBlocked", "getTaxStartDate", "getTaxEndDate",
        "getCompanyTitle", "getCompanyData", "postCustomer", "setCustomerName", "getStatusCode", "setCustomerPostal",
        "setCustomerDelivery", "setCustomerCell", "setCustomerContact", "setCustomerEmail", "setCustomerFax",
        "setCustomerPhone", "getCustomerSalesCode", "CreateDocumentHeader", "CreateDocumentLine", "DocumentLineNo",
        "DocumentTotal", "DocumentHCTotal", "DocumentHCTax", "DocumentNo", "getCustomerVATNo", "getOpenItemAlloc",
        "DataVersion", "getCompanyPath", "getDocumentNo", "PostedDocumentExists", "DocumentExists", "getErrorMsg",
        "getCustomerDocContact", "getCustomerDocEmail", "getCustomerStatContact", "getCustomerStatEmail",
        "OpenSupplierMaster", "CloseSupplierMaster", "FindSupplierCode", "getSupplierName",
    };
    // Ties the array to the bound of the loop below; a name dropped or added by mistake stops the
    // test here.
    ASSERT_EQ(std::size(members), 78u);
    ComPtr<IzynTBPastel> pastel = Create();
    for (int s = 0; s < 78; ++s) {
        // The identifier is 201 plus the slot, except that slots 44 and 45 are crossed.
        // CompanyPath in slot 4 is 205, whereas postCustomer in slot 44 is 246 and setCustomerName
        // in slot 45 is 245.
        const DISPID expected = s == 44 ? 246 : s == 45 ? 245 : 201 + s;
        EXPECT_EQ(IdOf(pastel.get(), members[s]), expected) << members[s];
    }
    EXPECT_EQ(IdOf(pastel.get(), "POSTCUSTOMER"), 246) << "names without regard to case";

    ComPtr<IzynPastelFinder> finder = CreateLedgerObject<IzynPastelFinder>(CLSID_zynPastelFinder, IID_IzynPastelFinder);
    const char* finderSlots[] = {"LoadFields", "incExclPrice", "incInclPrice", "StoragePath", "exclBlocked", "FindType",
                                 "LoadAll", "AccountNo", "ExcZeroDocument", "SuppressMoney", "DocumentType",
                                 "DocumentType01", "IncludeStock", "StockStore", "Ordertype", "FinancialCode", "Segment",
                                 "SegStart", "SegLength", "ShowCreate", "ItemDescOrder", "CreateFinder", "FinderResult",
                                 "FinderDisplay", "FinderClose"};
    // The finder has no crossed pair: CreateFinder in slot 21 is 222 and FinderResult in slot 22
    // is 223.
    for (int s = 0; s < 25; ++s)
        EXPECT_EQ(IdOf(finder.get(), finderSlots[s]), 201 + s) << finderSlots[s];

    // Late and early binding reach the same member: slot 44 and id 246 are postCustomer.
    short status = 0;
    // The call itself succeeds and reports the refusal through its status, so HRESULT and status
    // are checked separately.
    EXPECT_EQ(pastel->postCustomer(&status), S_OK);
    EXPECT_EQ(status, -1) << "no customer file open";
    EXPECT_EQ(CallMethod(pastel.get(), 246).toInt(), -1);
}

// Mixes identifiers and direct interface calls on one object, which shows that both routes move
// and read the same current record.
TEST_F(PastelServer, WalksCustomersAndContactsLateAndEarlyBound)
{
    // The versions lie on both sides of the layout change at 8, which the e-mail expectations
    // further down depend on.
    for (const int version : {1, 7, 8, 20}) {
        SCOPED_TRACE(version);
        const QString folder = Company(version, QString("v%1").arg(version));
        ComPtr<IzynTBPastel> pastel = Create();
        PutProperty(pastel.get(), 205, Variant(folder));
        ASSERT_EQ(GetProperty(pastel.get(), 244).toText(), folder);
        // On failure the message includes the status code (247), since the boolean alone does not
        // tell why the open failed.
        ASSERT_TRUE(CallMethod(pastel.get(), 201).toBool()) << "OpenCustomerMaster " << GetProperty(pastel.get(), 247).toInt();
        // The title is available now because opening the customer master ran the detection.
        EXPECT_EQ(GetProperty(pastel.get(), 243).toText(), standard::CompanyName);

        QStringList accounts;
        // The usual client loop: position on the first record, read while the status is 0, then
        // move on. It ends at the first status other than 0.
        for (int s = CallMethod(pastel.get(), 203).toInt(); s == 0; s = CallMethod(pastel.get(), 204).toInt())
            accounts << GetProperty(pastel.get(), 206).toText();
        EXPECT_EQ(accounts, QStringList({standard::Customer, standard::BlockedCustomer}));
        // Moving again after the loop has ended still answers end of file and does not wrap round
        // to the first customer.
        EXPECT_EQ(CallMethod(pastel.get(), 204).toInt(), 9) << "past the end";

        // Trailing spaces in the code asked for must not spoil the match.
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer + "  "), 0);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerName), standard::CustomerName);
        EXPECT_EQ(GetProperty(pastel.get(), 209, {Variant(std::int32_t(1))}).toText(), "12 Main Road");
        // Numbers outside the address lines give an empty text, not an error. 0 and 6 are near
        // misses, -1 is negative and 32767 is the largest value a short can hold.
        for (const int n : {0, 6, -1, 32767})
            EXPECT_EQ(GetProperty(pastel.get(), 209, {Variant(std::int32_t(n))}).toText(), QString()) << n;
        EXPECT_EQ(CallMethod(pastel.get(), 263).toText(), "4123456789");

        // Seeded with -7, which is neither success nor the -1 for a closed file, so the 0 checked
        // below must come from the call.
        short status = -7;
        // A blank contact code is a real key: it finds the customer's main contact, whose own code
        // is empty.
        Variant account(standard::Customer), blank{QString()};
        ASSERT_EQ(pastel->LocateCustomerContact(account.value(), blank.value(), &status), S_OK);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerContact), "Main Contact");
        // The stored field is shorter in older layouts, so the same long address comes back cut to
        // 50 characters before version 8 and to 200 from version 8 on.
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerEmail), standard::LongEmail.left(version >= 8 ? 200 : 50));
        // Older versions have no separate document address and must answer an empty text.
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerDocEmail), version >= 8 ? "docs@abacus.co.za" : "");
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerSalesCode), standard::SalesCode);
        EXPECT_EQ(GetProperty(pastel.get(), 210, {Variant(std::int32_t(2))}).toText(), "V&A Waterfront");
        QStringList codes;
        // The contact file runs on into other customers, so the walk needs two stops: a status
        // other than 0, or a contact whose account differs. The located contact is read before the
        // first move, hence do-while.
        do {
            codes << Text(pastel.get(), &IzynTBPastel::get_getCustomerContactID);
        } while (Status(pastel.get(), &IzynTBPastel::getContactNext) == 0 &&
                 Text(pastel.get(), &IzynTBPastel::getContactAccount) == standard::Customer);
        EXPECT_EQ(codes, QStringList({"", "001"}));

        // Status 4 is Btrieve's key not found. The failed seek must also drop the previous record,
        // or the name read next would belong to the wrong customer.
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindCustomerAccount, "NOSUCH"), 4);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getCustomerName), QString()) << "after a failed find";
        // Closes the customer files before the next version's company is opened, and checks that
        // the flag arrives as a boolean variant.
        EXPECT_EQ(CallMethod(pastel.get(), 202).type(), VT_BOOL);
    }
}

// Runs the smaller masters through open, seek, read and close for three versions.
TEST_F(PastelServer, TaxAccountsItemsAndSuppliers)
{
    for (const int version : {1, 2, 8}) {
        SCOPED_TRACE(version);
        const QString folder = Company(version, QString("v%1").arg(version));
        ComPtr<IzynTBPastel> pastel = Create();
        SetPath(pastel.get(), folder);
        // Has to come first: only opening the customer master detects again when a version is
        // already known. Without it the second pass would read version 2 files with the version 1
        // layout.
        ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenCustomerMaster));
        ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenTaxTable));
        // Seeded with -1, so that a rate never written could not pass for a real one.
        double direct = -1;
        EXPECT_EQ(pastel->get_getTaxPercentage(2, &direct), S_OK);
        EXPECT_DOUBLE_EQ(direct, 14.5);
        EXPECT_DOUBLE_EQ(GetProperty(pastel.get(), 218, {Variant(std::int32_t(2))}).toDouble(), 14.5);
        // Codes on either side of the valid range give a rate of 0, not an error.
        for (const int code : {0, 100})
            EXPECT_EQ(GetProperty(pastel.get(), 218, {Variant(std::int32_t(code))}).toDouble(), 0) << code;
        EXPECT_EQ(GetProperty(pastel.get(), 219, {Variant(std::int32_t(1))}).toText(), "Standard Rate");
        EXPECT_EQ(GetProperty(pastel.get(), 219, {Variant(std::int32_t(100))}).toText(), QString());
        DATE start = 0;
        EXPECT_EQ(pastel->getTaxStartDate(2, &start), S_OK);
        // 1 January 2002 is day 37257; the 59 days of January and February bring 1 March to 37316.
        EXPECT_DOUBLE_EQ(start, 37316) << "1 March 2002";

        ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenNominalMaster));
        // Account codes have six characters in version 1 and seven in the later versions used
        // here, so the same bank account needs a different key.
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindNominalCode, version == 1 ? "840000" : "8400000"), 0);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getNominalTitle), "Bank");

        ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenProductMaster));
        // A blank code must answer not found and not land on some item.
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindProductCode, "  "), 4);
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindProductCode, standard::Item), 0);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getProductDetails), "Blue Widget");
        // The company holds a single item, so the record after it is the end of the file.
        EXPECT_EQ(Status(pastel.get(), &IzynTBPastel::getProductNext), 9);

        ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenSupplierMaster));
        EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindSupplierCode, standard::Supplier), 0);
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getSupplierName), standard::SupplierName);
        VARIANT_BOOL flag = 0;
        EXPECT_EQ(pastel->CloseSupplierMaster(&flag), S_OK);
        // Closing takes the current record away, and the name goes back to the empty default.
        EXPECT_EQ(Text(pastel.get(), &IzynTBPastel::get_getSupplierName), QString());
        EXPECT_EQ(pastel->CloseTaxTable(), S_OK);
        EXPECT_EQ(pastel->CloseNominalMaster(), S_OK);
        EXPECT_EQ(pastel->CloseProductMaster(), S_OK);
        EXPECT_EQ(pastel->CloseCustomerMaster(&flag), S_OK);
    }
}

// The data version is process-wide: a second company of another version is read with the first
// one's layout until its customer master is opened.
TEST_F(PastelServer, AnotherCompanyKeepsTheVersionUntilItsCustomersOpen)
{
    const QString a = Company(8, "A"), b = Company(1, "B");
    ComPtr<IzynTBPastel> first = Create(), second = Create();
    SetPath(first.get(), a);
    SetPath(second.get(), b);
    // With no version known yet, opening the ledger accounts detects A's version 8 for the whole
    // process; the next open finds it set and keeps it for B.
    ASSERT_TRUE(Opened(first.get(), &IzynTBPastel::OpenNominalMaster));
    ASSERT_TRUE(Opened(second.get(), &IzynTBPastel::OpenNominalMaster));
    EXPECT_EQ(Status(second.get(), &IzynTBPastel::get_DataVersion), 1) << "detection without taking the version";
    EXPECT_EQ(Find(second.get(), &IzynTBPastel::FindNominalCode, "100000"), 0);
    // The title starts one character later in A's layout than in B's record, so "Sales" loses its
    // first letter.
    EXPECT_EQ(Text(second.get(), &IzynTBPastel::get_getNominalTitle), "ales") << "B's record in A's layout";
    EXPECT_EQ(Text(first.get(), &IzynTBPastel::get_getNominalTitle), "ales") << "the objects share the open files";

    // Opening the customer master detects without condition and switches the process to version 1.
    // The account file is then opened again so that it gets B's layout.
    ASSERT_TRUE(Opened(second.get(), &IzynTBPastel::OpenCustomerMaster));
    ASSERT_TRUE(Opened(second.get(), &IzynTBPastel::OpenNominalMaster));
    EXPECT_EQ(Find(second.get(), &IzynTBPastel::FindNominalCode, "100000"), 0);
    EXPECT_EQ(Text(second.get(), &IzynTBPastel::get_getNominalTitle), "Sales");
}

// An exception inside a member must not cross the interface. Early-bound callers see E_FAIL;
// late-bound callers see DISP_E_EXCEPTION with the text.
TEST_F(PastelServer, EscapingErrorsBecomeFailuresWithTheirText)
{
    const QString folder = Company(8, "c");
    ComPtr<IzynTBPastel> pastel = Create();
    SetPath(pastel.get(), folder);
    ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenCustomerMaster));
    // A code the code page cannot hold: the customer seek answers 99, the contact seek fails.
    EXPECT_EQ(Find(pastel.get(), &IzynTBPastel::FindCustomerAccount, QString::fromUtf8("\u4e2d001")), 99);
    short status = 5;
    Variant account(QString::fromUtf8("\u4e2d001")), code{QString()};
    EXPECT_EQ(pastel->LocateCustomerContact(account.value(), code.value(), &status), E_FAIL);
    try {
        CallMethod(pastel.get(), 208, {Variant(QString::fromUtf8("\u4e2d001")), Variant(QString())});
        // FAIL returns from the test and does not throw, so the handler below cannot hide it.
        FAIL() << "the contact seek answered";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
        EXPECT_FALSE(e.message().isEmpty());
    }
    try {
        // 227 is FindCustomerAccount, which needs a code; the call is refused for its argument
        // count before any seek takes place.
        CallMethod(pastel.get(), 227);
        FAIL() << "a call without its argument answered";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), DISP_E_BADPARAMCOUNT);
    }
}

TEST_F(PastelServer, FinderPicksThroughTheInterface)
{
    const QString folder = Company(8, "f");
    ComPtr<IzynTBPastel> pastel = Create();
    SetPath(pastel.get(), folder);
    ASSERT_TRUE(Opened(pastel.get(), &IzynTBPastel::OpenProductMaster));

    ComPtr<IzynPastelFinder> finder = CreateLedgerObject<IzynPastelFinder>(CLSID_zynPastelFinder, IID_IzynPastelFinder);
    // The options live in the window, so a setter has nothing to write to until CreateFinder has
    // run.
    EXPECT_EQ(finder->put_FindType(7), E_FAIL) << "a setter before CreateFinder";
    EXPECT_EQ(finder->FinderDisplay(), S_OK) << "nothing to show";

    // QApplication keeps references to argc and argv, so they are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "zyntbaccounts_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_EQ(CallMethod(finder.get(), 222).type(), VT_EMPTY);
    // Selects what is listed (206, FindType) and its order (215, Ordertype); both need the window
    // created just above.
    PutProperty(finder.get(), 206, Variant(std::int32_t(7)));
    PutProperty(finder.get(), 215, Variant(std::int32_t(1)));
    // FinderDisplay blocks until the dialog closes, so the clicks have to be arranged beforehand
    // and run from inside its event loop.
    testing_support::WhenModal<QDialog>(&app, [](QDialog* window) {
        auto* grid = window->findChild<QTableView*>("grdFinder");
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window->grab().save(QDir::currentPath() + "/screenshots/pastel_finder_items.png");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The single click selects the row and the double click picks it, which closes the dialog.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    ASSERT_EQ(finder->FinderDisplay(), S_OK);
    // The window is already gone here; the answer comes from the pick kept apart from it.
    EXPECT_EQ(GetProperty(finder.get(), 223).toText(), "6001234567890") << "bar-code order answers the bar code";
    EXPECT_EQ(finder->FinderClose(), S_OK) << "the window freed itself already";
    // The options went with the window, so setters fail again until the next CreateFinder.
    EXPECT_EQ(finder->put_FindType(7), E_FAIL);
}
