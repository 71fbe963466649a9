/*
 * Checks what the readers answer from companies of the different Pastel versions, from closed
 * files and from damaged ones. A seek or GetFirst makes a record current in a table shared by the
 * whole process, and the Read functions then answer from that record, so the order of the calls
 * matters. When a seek fails or a file is closed, the readers answer defaults such as an empty
 * text or 0. Most tests open a company through the fixture and walk through the version groups,
 * with expectations that branch where the layouts differ.
 */
#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/SharedReaders.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include <QFile>

#include <sqlite3.h>

using namespace pastel;
using namespace pastel::testing;

namespace {

class PastelReaders : public PastelTest {
protected:
    // Opens the company as the server does: detection first, then the files.
    QString Open(int version)
    {
        // The tests open one version after another in a single process; the tables of the last one
        // must not answer for the next.
        ResetPastelState();
        const QString folder = Company(version, QString("v%1").arg(version));
        const DetectedVersion found = GetPastelDataVersion(folder);
        // Set before any file is opened, in the order the server follows.
        Pastel().PastelDataVersion = found.version;
        const auto v = int16_t(found.version);
        // The chain stops at the first file that does not open, so the files after it stay closed
        // too and later failures in the test may only be a result of that.
        EXPECT_TRUE(OpenAccMasd(folder, v) && OpenAccDeliv(folder, v) && OpenAccMasc(folder, v) && OpenAccMas(folder, v) &&
                    OpenAccPrd(folder, v) && OpenAccPrmTx(folder, v) && OpenAccTDesc(folder, v) && OpenAccSale(folder, v) &&
                    OpenAccPrmSt(folder, v) && OpenAccUser(folder, v) && OpenAccHist(folder, v) && OpenAccOI(folder, v) &&
                    OpenAccPrmDc(folder, v))
            << "version " << version;
        // Version 1 is not expected to have a store file; its stock is read from the product
        // itself.
        if (version != 1) {
            EXPECT_TRUE(OpenAccStore(folder, v));
        }
        return folder;
    }
};

} // namespace

TEST_F(PastelReaders, CustomersAndContactsInEveryGroup)
{
    for (const int version : kGroupVersions) {
        SCOPED_TRACE(version);
        Open(version);
        // Makes the customer current for all the reads down to the next customer seek.
        ASSERT_EQ(SeekCustomer(standard::Customer + "   "), 0) << "trailing blanks find the same record";
        EXPECT_EQ(ReadCustomerAccount(), standard::Customer);
        EXPECT_EQ(ReadCustomerName().trimmed(), standard::CustomerName);
        EXPECT_EQ(ReadCustomerAddressLine(1), "  12 Main Road") << "inner and leading blanks stay";
        EXPECT_EQ(ReadCustomerAddressLine(3), "Cape Town");
        EXPECT_EQ(ReadCustomerTaxRef(), "4123456789");
        EXPECT_EQ(ReadDebtorCategory(), 3);
        EXPECT_EQ(ReadCustomerSettlementTerms(), 2);
        EXPECT_EQ(ReadCustomerCurrency(), 1);
        EXPECT_EQ(ReadCustomerIncExc(), "E");
        EXPECT_EQ(ReadCustomerUserField(1), "Western Cape");
        EXPECT_EQ(ReadCustomerUserField(2), "Retail");
        EXPECT_FALSE(ReadCustomerBlocked());
        // Lines and user fields count from 1 to 5. 0 and 6 are the nearest numbers outside, -1 and
        // 200 lie further off; all answer an empty text and must not reach into neighbouring
        // fields.
        for (const int n : {0, -1, 6, 200}) {
            EXPECT_EQ(ReadCustomerAddressLine(n), QString()) << n;
            EXPECT_EQ(ReadCustomerUserField(n), QString()) << n;
            EXPECT_EQ(ReadDeliveryLine(n), QString()) << n;
        }

        ASSERT_EQ(SeekDelivery(standard::Customer, ""), 0) << "an empty code finds the blank-coded contact";
        EXPECT_EQ(ReadContactName(), "Main Contact");
        EXPECT_EQ(ReadContactPhone(), "021 555 0100");
        EXPECT_EQ(ReadContactSalesCode(), standard::SalesCode);
        EXPECT_EQ(ReadDeliveryLine(2), "V&A Waterfront");
        // The field holds 200 characters from version 8 and 50 before, so the same address comes
        // back cut to the width of the layout.
        EXPECT_EQ(ReadContactEmail(), standard::LongEmail.left(version >= 8 ? 200 : 50));
        EXPECT_EQ(ReadDocContact(), version >= 8 ? "Doc Person" : "");
        EXPECT_EQ(ReadStatEmail(), version >= 8 ? "statements@abacus.co.za" : "");

        EXPECT_EQ(SeekCustomer("ABC0019999"), 0) << "cut to six characters: the customer it stands on";
        EXPECT_EQ(SeekCustomer(standard::BlockedCustomer), 0);
        EXPECT_TRUE(ReadCustomerBlocked());
        // The failed seek also takes away the current customer: the name that follows is empty and
        // not that of the blocked customer found just before.
        EXPECT_EQ(SeekCustomer("NOPE01"), 4);
        EXPECT_EQ(ReadCustomerName(), QString()) << "a failed read answers empty texts";
        // Status 0 here does not mean that a customer was found. A caller that may pass a blank
        // account has to look at what the readers answer as well.
        EXPECT_EQ(SeekCustomer(""), 0) << "blank account after a failed read: no read";
        EXPECT_EQ(ReadCustomerAccount(), QString());
        // This customer has no contact, and the contact found earlier must not be left standing in
        // its place.
        EXPECT_EQ(SeekDelivery(standard::BlockedCustomer, ""), 4);
        EXPECT_EQ(ReadContactName(), QString());
    }
}

// No company is opened here, so each answer is the fallback of its function. The fallbacks differ:
// a seek gives 4 as for a missing key, most readers give 0 or an empty text, and a few have a
// value of their own.
TEST_F(PastelReaders, ClosedFilesAnswerDefaults)
{
    EXPECT_EQ(SeekCustomer(standard::Customer), 4);
    EXPECT_EQ(SeekDelivery(standard::Customer, ""), 4);
    EXPECT_EQ(ReadCustomerName(), QString());
    EXPECT_EQ(TaxRateOfCode(1), 0);
    EXPECT_EQ(ReadTaxTitle(1), QString());
    EXPECT_FALSE(ReadTaxStartDate(1).isValid());
    EXPECT_EQ(SeekProduct(standard::Item), 4);
    EXPECT_EQ(ReadQuantityOnHand(), 0);
    // 2 is the fallback; with the files open the same call gives 3.
    EXPECT_EQ(InventoryDecimals(0), 2);
    // Not 0, because 0 is a real user type: user 2 of the standard company has it.
    EXPECT_EQ(ReadUserType(1), -1);
    EXPECT_FALSE(DocumentExistsAnyType("INV00001", 3));
    EXPECT_EQ(NextLineLinkNumber(), 99);
    EXPECT_EQ(OpenItemAllocated("D", standard::Customer, "INV00001"), 0);
    EXPECT_EQ(ReadUserDefinedLabel(1), QString());
}

// Cuts every stored record of the file short of its keys, as a damaged disk would, behind the
// record manager's back.
void CutRecords(const QString& folder, PastelFile file)
{
    // The data files of these tests are SQLite databases, so a second connection can change the
    // rows directly.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + PastelFileName(file)).constData(), &db), SQLITE_OK);
    // substr counts from 1, so the first three bytes stay. A six-character account no longer fits
    // in them.
    const int rc = sqlite3_exec(db, "UPDATE records SET data = substr(data, 1, 3)", nullptr, nullptr, nullptr);
    // Closed before the result is checked, because a failing ASSERT returns at once and would
    // leave the connection open.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

// The files are cut after they were opened, so the damage meets the reads and not the opening. It
// gives status 2, apart from the 4 of a missing key, while the readers fall back to the same
// defaults as for closed files.
TEST_F(PastelReaders, DamagedFilesAnswerAStatusAndTheirReadersDefaults)
{
    const QString folder = Open(8);
    CutRecords(folder, PastelFile::AccMasd);
    CutRecords(folder, PastelFile::AccOI);
    EXPECT_EQ(SeekCustomer(standard::Customer), 2);
    EXPECT_EQ(ReadCustomerName(), QString());
    EXPECT_EQ(ReadCustomerAccount(), QString());
    EXPECT_EQ(OpenItemAllocated("D", standard::Customer, "INV00001"), 0);
    EXPECT_EQ(OpenItemAllocatedByKind("D", standard::Customer, "INV00001"), 0);
    // Only two files were cut; damage in one must not spoil the reads of another.
    EXPECT_EQ(SeekSupplier(standard::Supplier), 0) << "the whole files still read";
    EXPECT_EQ(ReadSupplierName().trimmed(), standard::SupplierName);
}

TEST_F(PastelReaders, TaxAccountsItemsSuppliersAndSalesCodes)
{
    for (const int version : kGroupVersions) {
        SCOPED_TRACE(version);
        Open(version);
        EXPECT_EQ(TaxRateOfCode(1), 15.0) << "exactly 15, not 15.000000000000002";
        EXPECT_EQ(TaxRateOfCode(2), 14.5);
        // Codes run from 1 to 99: 0 and 100 are the first on either side, and 32767 is the largest
        // int16.
        for (const int code : {0, 100, -1, 32767})
            EXPECT_EQ(TaxRateOfCode(code), 0) << code;
        // The titles are read from the current record of this file, so it has to be loaded first;
        // the tax code then picks the title inside it.
        ASSERT_EQ(TableOf(PastelFile::AccTDesc)->GetFirst(), 0);
        EXPECT_EQ(ReadTaxTitle(1).trimmed(), "Standard Rate");
        EXPECT_EQ(ReadTaxTitle(99).trimmed(), "Exempt");
        EXPECT_EQ(ReadTaxTitle(100), QString());
        EXPECT_EQ(ReadTaxStartDate(2), QDate(2002, 3, 1));
        EXPECT_EQ(ReadTaxEndDate(1), QDate(2999, 12, 31));
        // An empty date comes back as a valid day, the first of January 1980. Only a code out of
        // range, as in the next line, gives an invalid date.
        EXPECT_EQ(ReadTaxStartDate(5), QDate(1980, 1, 1)) << "an empty date";
        EXPECT_FALSE(ReadTaxEndDate(0).isValid());

        // Account numbers have six digits in version 1 and seven in the later ones.
        const QString sales = version == 1 ? "100000" : "1000000";
        ASSERT_EQ(SeekGLAccount(version == 1 ? "100000" : "1000000"), 0);
        EXPECT_EQ(ReadGLCode(), sales);
        EXPECT_EQ(ReadGLTitle(), "Sales");
        EXPECT_EQ(ReadGLFinancialCode(), 1);
        EXPECT_EQ(SeekGLAccount(version == 1 ? "900000" : "9000000"), 0);
        EXPECT_TRUE(ReadGLBlocked());

        // A blank product is reported as not found, unlike a blank customer account, whose seek
        // answers 0.
        EXPECT_EQ(SeekProduct("   "), 4);
        ASSERT_EQ(SeekProduct(standard::Item), 0);
        EXPECT_EQ(ReadProductCode().trimmed(), standard::Item);
        EXPECT_EQ(ReadProductDescription(), "Blue Widget");
        EXPECT_EQ(ReadProductBarcode(), "6001234567890");
        EXPECT_EQ(ReadProductUnit(), "EACH");
        EXPECT_EQ(ReadProductDiscountType(), 2);
        EXPECT_FALSE(ReadProductBlocked());
        // In version 1 the product's seek is enough for prices and quantity. From version 2 they
        // belong to a store, so SeekStock has to follow, and seeking another store changes what
        // the same readers answer.
        if (version == 1) {
            EXPECT_DOUBLE_EQ(ReadSellingPriceExcl(1), 100);
            EXPECT_DOUBLE_EQ(ReadSellingPriceIncl(1), 115);
            EXPECT_EQ(ReadSellingPriceExcl(4), 0) << "three levels in version 1";
            EXPECT_DOUBLE_EQ(ReadQuantityOnHand(), 12);
        } else {
            ASSERT_EQ(SeekStock(standard::Item, ""), 0) << "a blank store is the main store";
            EXPECT_DOUBLE_EQ(ReadSellingPriceExcl(1), 100);
            EXPECT_DOUBLE_EQ(ReadSellingPriceExcl(4), 90);
            // 11.75 in the main store. The branch below has the same three movements on a start of
            // 4 and so gives 5.75.
            EXPECT_DOUBLE_EQ(ReadQuantityOnHand(), 10 + 0.5 + 2.5 - 1.25);
            ASSERT_EQ(SeekStock(standard::Item, standard::SecondStore), 0);
            EXPECT_DOUBLE_EQ(ReadSellingPriceIncl(1), 138);
            EXPECT_DOUBLE_EQ(ReadQuantityOnHand(), 4 + 0.5 + 2.5 - 1.25);
            // Level 5 is already too high in version 2, while the later layouts are tried with 11.
            EXPECT_EQ(ReadSellingPriceExcl(version == 2 ? 5 : 11), 0) << "beyond the stored levels";
            EXPECT_EQ(ReadSellingPriceExcl(0), 0);
            EXPECT_EQ(SeekStock(standard::Item, "009"), 4);
        }

        ASSERT_EQ(SeekSupplier(standard::Supplier), 0);
        EXPECT_EQ(ReadSupplierName(), standard::SupplierName);
        EXPECT_EQ(ReadSupplierContact(), "Sam Supplier");
        EXPECT_EQ(ReadSupplierAddressLine(2), "Midrand");
        EXPECT_EQ(ReadSupplierAddressLine(6), QString());
        // As with customers, the failed seek leaves no supplier to read from.
        EXPECT_EQ(SeekSupplier("NONE"), 4);
        EXPECT_EQ(ReadSupplierName(), QString());

        ASSERT_EQ(SeekSalesCode(standard::SalesCode), 0);
        EXPECT_EQ(ReadSalesCodeDescription(), "Sales Rep One");
    }
}

// Versions 3 and 4 lie on either side of the change. The same stock record, with a store and a
// quantity of 7 but no product code, counts as 7 in version 3 and as nothing in version 4.
TEST_F(PastelReaders, StockOfABlankProductIsNothingFromVersion4)
{
    for (const int version : {3, 4}) {
        ResetPastelState();
        const QString folder = home.filePath(QString("blank%1").arg(version)) + "/";
        // Built without the standard records, so the one added here is the record that GetFirst
        // finds.
        CompanyBuilder builder(folder, version);
        builder.Add(PastelFile::AccStkSt, [](PastelRecord& r) {
            r.setText("StoreCode", "001");
            r.setFloat64("OpenQty", 7);
        });
        builder.Write();
        // Opens the stock file along with the products, which the GetFirst below relies on.
        ASSERT_TRUE(OpenAccPrd(folder, int16_t(version)));
        TableOf(PastelFile::AccStkSt)->GetFirst();
        EXPECT_DOUBLE_EQ(ReadQuantityOnHand(), version >= 4 ? 0 : 7) << version;
    }
}

TEST_F(PastelReaders, CalculationsAndSharedReaders)
{
    for (const int version : kGroupVersions) {
        SCOPED_TRACE(version);
        Open(version);
        EXPECT_DOUBLE_EQ(TaxOnAmount(1, -100), -15.0);
        // 15 % of 33.33 is 4.9995, so the result is rounded to cents. The line above shows that
        // the sign of the amount is kept.
        EXPECT_DOUBLE_EQ(TaxOnAmount(1, 33.33), 5.0);
        // 115 / 1.15 = 100: the tax is taken out of the amount, not 15 % off it, which would give
        // 97.75.
        EXPECT_DOUBLE_EQ(AmountExclusiveOfTax(1, 115), 100.0);
        EXPECT_DOUBLE_EQ(AmountExclusiveOfTax(1, -115), -100.0);
        EXPECT_DOUBLE_EQ(AmountExclusiveOfTax(3, 115), 115.0) << "no rate: the amount";
        EXPECT_EQ(TaxOnAmount(0, 100), 0);

        EXPECT_EQ(InventoryDecimals(0), 3);
        EXPECT_EQ(InventoryDecimals(1), 2);
        EXPECT_EQ(InventoryDecimals(2), 4);
        EXPECT_EQ(InventoryDecimals(7), 0);
        EXPECT_EQ(DocumentTypeDescription(3).trimmed(), "Tax Invoice");
        // 103 shares the description of 3. It comes back at its full width of 16, hence the
        // trimmed() above.
        EXPECT_EQ(DocumentTypeDescription(103), DocumentTypeDescription(3));
        EXPECT_EQ(DocumentTypeDescription(3).size(), 16);
        EXPECT_EQ(DocumentTypeDescription(12), QString());
        EXPECT_TRUE(SharedNumbering());

        EXPECT_EQ(ReadUserType(1), 1);
        EXPECT_EQ(ReadUserType(2), 0);
        EXPECT_EQ(ReadUserType(9), -1);
        // DefaultStoreCode answers for the current user, so the seek decides whose store it is.
        ASSERT_EQ(SeekPastelUser(1), 0);
        const QString store = DefaultStoreCode();
        // Nothing in version 1, which has no stores; the main store in versions 2 and 3; the
        // user's own store from version 4.
        EXPECT_EQ(store, version == 1 ? "" : version <= 3 ? "001" : "002");
        ASSERT_EQ(SeekPastelUser(2), 0);
        EXPECT_EQ(DefaultStoreCode(), version == 1 ? "" : "001") << "a user without a store: the main store";

        ASSERT_EQ(SeekDocumentHeader("INV00001", 3), 0);
        EXPECT_EQ(ReadHeaderDocNo(), "INV00001");
        EXPECT_EQ(ReadHeaderAccount(), standard::Customer);
        EXPECT_EQ(ReadHeaderDocType(), 3);
        EXPECT_EQ(ReadHeaderDate(), QDate(2021, 3, 15));
        EXPECT_EQ(ReadHeaderReference(), "Order INV00001");
        EXPECT_DOUBLE_EQ(ReadHeaderAmount1(), 1000.01);
        // 1150.00575: this amount is stored as it was given, without rounding to cents.
        EXPECT_DOUBLE_EQ(ReadHeaderAmount3(), 1000.005 * 1.15);
        EXPECT_TRUE(DocumentHeaderExists("INV00002", 103));
        EXPECT_TRUE(DocumentExistsAnyType("INV00002", 3)) << "type 3 also finds 103";
        EXPECT_TRUE(DocumentExistsAnyType("INV00001", 103)) << "type 103 also finds 3";
        EXPECT_TRUE(DocumentExistsAnyType("INV00002", 303)) << "303 counts as 103";
        EXPECT_FALSE(DocumentExistsAnyType("CRN00001", 3));

        // The allocated amount keeps its negative sign.
        EXPECT_DOUBLE_EQ(OpenItemAllocated("D", standard::Customer, "INV00001"), -550.5);
        EXPECT_EQ(ReadUserDefinedLabel(1), "Region");
        EXPECT_EQ(ReadUserDefinedLabel(5), "Size");
        EXPECT_EQ(ReadUserDefinedLabel(6), QString());
        // Version 1 has no open store file to read from.
        if (version >= 2) {
            TableOf(PastelFile::AccStore)->GetFirst();
            EXPECT_EQ(ReadStoreCode(), standard::SecondStore);
            EXPECT_EQ(ReadStoreDescription(), "Branch Store");
            EXPECT_FALSE(ReadStoreBlocked());
        }
    }
    // These take all they need from their arguments, so they stand outside the loop over the
    // versions.
    EXPECT_EQ(PercentOfAmount(-2, 1000, 500, 200), 0);
    EXPECT_EQ(PercentOfAmount(1, 0, 0, 200), 0);
    EXPECT_DOUBLE_EQ(PercentOfAmount(1, 1000, 500, 200), 20 + 0.2 * 5);
    // The part after the semicolon is for negative numbers and repeats the first with a minus
    // sign.
    EXPECT_EQ(NumberDisplayFormat(3), ",0.000;-,0.000");
    EXPECT_EQ(NumberDisplayFormat(0), ",0;-,0");
}
