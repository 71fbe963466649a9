/*
 * Seeks position a Pastel file on a record, and the readers then pick fields out of that file's
 * record buffer, so a reader answers for whatever record the last operation on its file left
 * there. A caller therefore seeks the account, item, supplier or sales code first and reads
 * afterwards; TaxRateOfCode is the exception and fetches its record itself. Version 1 keeps prices
 * and quantities in the item record and later versions in the stock record, so the price and
 * quantity readers choose the file by the item file's data version.
 */
#include "ledger_pastel/core/MasterReaders.h"

#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/ReaderSupport.h"

#include <exception>

namespace pastel {

using namespace detail;

namespace {

bool ValidTaxCode(int code) { return code >= 1 && code <= 99; }

// The dates are arrays with four bytes per tax code, so code 3 is the third group of four. No
// record is fetched here: the date comes from what the tax buffer already holds, for instance
// after TaxRateOfCode. The code is checked first because it selects a position in the record.
QDate TaxDate(const char* field, int taxCode)
{
    PastelTable* t = Existing(PastelFile::AccPrmTx);
    if (!t || !ValidTaxCode(taxCode))
        return {};
    return PastelDateToDate(t->record().element(field, taxCode, 4));
}

PastelTable* Account() { return Checked(PastelFile::AccMas); }
PastelTable* Item() { return Checked(PastelFile::AccPrd); }
PastelTable* Supplier() { return Checked(PastelFile::AccMasc); }
PastelTable* Sale() { return Checked(PastelFile::AccSale); }

// A missing table gives 0, which a caller cannot tell from a stored 0.
int16_t Int16Of(PastelTable* table, const char* field) { return table ? table->record().int16(field) : 0; }

// Price level of the item (version 1) or of the stock record; 0 beyond the levels the field holds.
double Price(const char* itemField, const char* stockField, int level)
{
    PastelTable* item = TableOf(PastelFile::AccPrd);
    // Without an item table the choice falls to the stock record.
    const bool fromItem = item && item->dataVersion() == 1;
    PastelTable* table = fromItem ? Checked(PastelFile::AccPrd) : Checked(PastelFile::AccStkSt);
    const char* field = fromItem ? itemField : stockField;
    // Levels count from 1 and take 8 bytes each, so the end of the level must lie within the
    // field: in an 80-byte field level 10 ends at 80 and is read, while level 11 would need 88 and
    // gives 0. A layout without the field gives 0 too, and hasField has to be asked before
    // field().
    if (!table || !table->hasField(field) || level < 1 || level * 8 > table->layout()->field(field).width)
        return 0;
    return table->record().float64(field, level);
}

// Opening quantity, last year's movements and the 13 periods of this year.
double QuantitySum(PastelRecord r, const char* opening, const char* buyLast, const char* sellLast,
                   const char* adjustLast, const char* buyThis, const char* sellThis, const char* adjustThis)
{
    // Purchases add, sales subtract and adjustments carry their own sign: opening 100, bought 20,
    // sold 30 and adjusted by -5 last year start this year at 85.
    double sum = r.float64(opening) + r.float64(buyLast) - r.float64(sellLast) + r.float64(adjustLast);
    for (int p = 1; p <= 13; ++p)
        sum += r.float64(buyThis, p) - r.float64(sellThis, p) + r.float64(adjustThis, p);
    return sum;
}

// Turns an exception raised while a key is built or read into a status, so that the seeks report
// failure in one way. The value differs both from 0 for success and from 4 for not found.
template <typename Body>
int16_t Guarded(Body body)
{
    try {
        return body();
    } catch (const std::exception&) {
        return 99; // the status the ledger's callers know for a failed positioning
    }
}

} // namespace

double TaxRateOfCode(int taxCode)
{
    PastelTable* t = TableOf(PastelFile::AccPrmTx);
    if (!t || !ValidTaxCode(taxCode))
        return 0;
    // The rates of the codes sit side by side in one record, so the first record serves whatever
    // the code. The layout is tested afterwards, as an unknown version has none.
    t->GetFirst();
    if (!t->layout())
        return 0;
    // Dividing by 100.0 keeps the fraction: a stored 1550 gives 15.5, where integer division would
    // give 15.
    return SimpleRound(t->record().int16("TaxRate", taxCode) / 100.0, 2);
}

QString ReadTaxTitle(int taxCode)
{
    PastelTable* t = Existing(PastelFile::AccTDesc);
    if (!t || !ValidTaxCode(taxCode))
        return {};
    return t->record().elementText("TaxTitle", taxCode, 20);
}

QDate ReadTaxStartDate(int taxCode) { return TaxDate("TaxStartDate", taxCode); }
QDate ReadTaxEndDate(int taxCode) { return TaxDate("TaxEndDate", taxCode); }

int16_t ReadGLFinancialCode() { return Int16Of(Account(), "FinancialCategory"); }
QString ReadGLCode() { return TextField(Account(), {"AccountCode"}, Trim::Both); }
QString ReadGLTitle() { return TextField(Account(), {"Description"}, Trim::Both); }
bool ReadGLBlocked() { return FlagField(Account(), "Blocked"); }

// The two names are alternatives, as layouts spell the field differently. The code is returned
// untrimmed, unlike the description.
QString ReadProductCode() { return TextField(Item(), {"Code", "ItemCode"}, Trim::None); }
QString ReadProductDescription() { return TextField(Item(), {"Desc", "Description"}, Trim::Both); }
QString ReadProductBarcode() { return TextField(Item(), {"Barcode"}, Trim::Both); }
QString ReadProductUnit() { return TextField(Item(), {"UnitSize"}, Trim::Both); }
int16_t ReadProductDiscountType() { return Int16Of(Item(), "DiscountType"); }
bool ReadProductBlocked() { return FlagField(Existing(PastelFile::AccPrd), "Blocked"); }
double ReadSellingPriceExcl(int level) { return Price("SellExclusive", "SellExcl", level); }
double ReadSellingPriceIncl(int level) { return Price("SellInclusive", "SellIncl", level); }

double ReadQuantityOnHand()
{
    PastelTable* item = Existing(PastelFile::AccPrd);
    if (item && item->dataVersion() == 1)
        return QuantitySum(item->record(), "OpeningQuantity", "QuantityBuyLast", "QuantitySelllast", "QuantityAdjLast",
                           "QuantityBuyThis", "QuantitySellThis", "QuantityAdjThis");
    PastelTable* stock = Existing(PastelFile::AccStkSt);
    if (!stock)
        return 0;
    PastelRecord r = stock->record();
    // From version 4 a stock record with a blank product code counts as no stock, whatever its
    // quantity fields hold.
    if (stock->dataVersion() >= 4 && TrimPastel(r.text("ProductCode")).isEmpty())
        return 0;
    // Adding more than forty binary fractions can leave a residue such as 2.9999999996; four
    // decimals bring it back to 3.
    return SimpleRound(QuantitySum(r, "OpenQty", "QtyBuyLast", "QtySellLast", "QtyAdjustLast", "QtyBuyThis",
                                   "QtySellThis", "QtyAdjustThis"),
                       4);
}

QString ReadSupplierAccount() { return TextField(Supplier(), {"Number"}, Trim::None); }
QString ReadSupplierName() { return TextField(Supplier(), {"Desc"}, Trim::Both); }
QString ReadSupplierContact() { return TextField(Supplier(), {"Contact"}, Trim::Both); }
QString ReadSupplierPhone() { return TextField(Supplier(), {"Telephone"}, Trim::Both); }
QString ReadSupplierAddressLine(int n) { return LineOf(Supplier(), {"Address"}, n, 30, Trim::Both); }
int16_t ReadSupplierCurrency() { return Int16Of(Supplier(), "CurrencyCode"); }
int16_t ReadSupplierSettlementTerms() { return Int16Of(Supplier(), "SettleMentTerms"); }
bool ReadSupplierBlocked() { return FlagField(Supplier(), "Blocked"); }
QString ReadSupplierIncExc() { return TextField(Existing(PastelFile::AccMasc), {"IncExc"}, Trim::None); }

QString ReadSalesCode() { return TextField(Sale(), {"code"}, Trim::Both); }
QString ReadSalesCodeDescription() { return TextField(Sale(), {"Description"}, Trim::Both); }
bool ReadSalesCodeBlocked() { return FlagField(Sale(), "Blocked"); }

int16_t SeekGLAccount(const QString& code)
{
    PastelTable* t = TableOf(PastelFile::AccMas);
    if (!t)
        return 4;
    return Guarded([&] {
        t->SetKey(0);
        t->ClearKeyBuffer();
        // The account key is 6 characters long in version 1 and 7 in the others. The key buffer is
        // cleared first so that nothing of an earlier key stays beside the new text.
        PutKeyText(*t, code, 0, t->dataVersion() == 1 ? 6 : 7);
        return t->GetEqual();
    });
}

int16_t SeekProduct(const QString& code)
{
    PastelTable* t = TableOf(PastelFile::AccPrd);
    if (!t)
        return 4;
    return Guarded([&]() -> int16_t {
        // Clearing comes before the blank test, so in versions 1 to 4 even a blank code leaves no
        // earlier item in the buffer for the readers to report.
        if (VersionIn(*t, 1, 4))
            t->ClearRecord();
        t->SetKey(0);
        if (TrimPastel(code).isEmpty())
            return 4;
        t->ClearKeyBuffer();
        PutKeyText(*t, code, 0, 15);
        return t->GetEqual();
    });
}

int16_t SeekStock(const QString& item, const QString& store)
{
    PastelTable* t = TableOf(PastelFile::AccStkSt);
    // Without a stock file the item seek's status is the answer, and the store plays no part.
    if (!t)
        return SeekProduct(item);
    return Guarded([&] {
        // This key is the item code in bytes 0 to 14 followed by the store code in bytes 15 to 17.
        t->SetKey(1);
        t->ClearKeyBuffer();
        PutKeyText(*t, item, 0, 15);
        // A blank store is sought as three zero bytes instead of text, because blanks would make a
        // different key.
        if (TrimPastel(store).isEmpty())
            t->PutKeyInfo(QByteArray(3, '\0'), 15, 2);
        else
            PutKeyText(*t, store, 15, 3);
        return t->GetEqual();
    });
}

int16_t SeekSupplier(const QString& code)
{
    PastelTable* t = TableOf(PastelFile::AccMasc);
    if (!t)
        return 4;
    return Guarded([&] {
        // Versions 1 and 2 drop the old record before the seek, so that a failed one leaves no
        // earlier supplier behind.
        if (VersionIn(*t, 1, 2))
            t->ClearRecord();
        t->SetKey(0);
        t->ClearKeyBuffer();
        PutKeyText(*t, code, 0, 6);
        return t->GetEqual();
    });
}

int16_t SeekSalesCode(const QString& code)
{
    PastelTable* t = TableOf(PastelFile::AccSale);
    if (!t)
        return 4;
    return Guarded([&] {
        t->SetKey(0);
        t->ClearKeyBuffer();
        PutKeyText(*t, code, 0, 5);
        return t->GetEqual();
    });
}

} // namespace pastel
