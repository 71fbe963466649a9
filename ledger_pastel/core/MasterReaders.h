#pragma once
// Field readers and seeks over the tax tables, general-ledger accounts, items and their stock,
// suppliers and sales codes. Tax codes run from 1 to 99 and price levels from 1 to the count the
// layout holds; anything outside answers the default.
#include <QDate>
#include <QString>

#include <cstdint>

namespace pastel {

// The rate of the code in percent (stored in hundredths), rounded to 2 decimals; reads the tax
// record first. 0 without the tax object, for a code outside 1 to 99 or an unknown version.
double TaxRateOfCode(int taxCode);
QString ReadTaxTitle(int taxCode);      // of the tax description buffer, untrimmed
QDate ReadTaxStartDate(int taxCode);    // of the tax buffer; invalid when it cannot be read
QDate ReadTaxEndDate(int taxCode);

int16_t ReadGLFinancialCode();
QString ReadGLCode();
QString ReadGLTitle();
bool ReadGLBlocked();

QString ReadProductCode();
QString ReadProductDescription();
QString ReadProductBarcode();
QString ReadProductUnit();
int16_t ReadProductDiscountType();
bool ReadProductBlocked(); // reads the buffer whatever the last status
// Price level i: version 1 from the item record, later versions from the stock record.
double ReadSellingPriceExcl(int level);
double ReadSellingPriceIncl(int level);
// Quantity on hand of the item (version 1) or of the current stock record (later versions).
double ReadQuantityOnHand();

QString ReadSupplierAccount();
QString ReadSupplierName();
QString ReadSupplierContact();
QString ReadSupplierPhone();
QString ReadSupplierAddressLine(int n);
int16_t ReadSupplierCurrency();
int16_t ReadSupplierSettlementTerms();
bool ReadSupplierBlocked();
QString ReadSupplierIncExc();

QString ReadSalesCode();
QString ReadSalesCodeDescription();
bool ReadSalesCodeBlocked();

// Seeks: the Btrieve status; 4 without the file's object; 99 when the key cannot be built.
int16_t SeekGLAccount(const QString& code);
int16_t SeekProduct(const QString& code); // 4 without a read for a blank code
int16_t SeekStock(const QString& item, const QString& store); // blank store: the main store
int16_t SeekSupplier(const QString& code);
int16_t SeekSalesCode(const QString& code);

} // namespace pastel
