#pragma once
// Readers and calculations that documents and the record finder share: tax and rounding of
// document amounts, the inventory parameters, users, document headers, open items, stores,
// categories and the customer parameter labels.
#include <QDate>
#include <QString>

#include <cstdint>

namespace pastel {

// Tax on an amount at the rate of the code (RoundStepwise from 4 to 2 decimals, sign of the amount).
double TaxOnAmount(int taxCode, double amount);
// The amount less the tax it includes at the rate of the code.
double AmountExclusiveOfTax(int taxCode, double amount);
// The same two at a rate in percent already read.
double TaxAtRate(double rate, double amount);
double ExclusiveAtRate(double rate, double amount);
// The percents are 32-bit hundredths of a percent; 0 for line types -2 and -4 or both percents 0.
double PercentOfAmount(int lineType, int32_t percent1, int32_t percent2, double amount);
// ",0.000;-,0.000" for 3 decimals; ",0;-,0" for none.
QString NumberDisplayFormat(int decimals);

// Inventory parameters (each reads the record first). Kind 0 quantity, 1 selling, 2 cost
// decimals; 2 when the file is not open.
int InventoryDecimals(int kind);
// The 16-character description of document type 1 to 11 (above 100 less 100), untrimmed.
QString DocumentTypeDescription(int docType);
bool SharedNumbering();
// The store of new document lines: by version the parameters' default store or the current
// Pastel user's; "001" when that is empty (from version 2).
QString DefaultStoreCode();

int16_t SeekPastelUser(uint8_t userId);
int ReadUserType(uint8_t userId); // -1 without the user object or when the user is not found

int16_t ReadHeaderDocType();
QString ReadHeaderDocNo();
QString ReadHeaderAccount();
QDate ReadHeaderDate();
QString ReadHeaderReference();
double ReadHeaderAmount1();
double ReadHeaderAmount2();
double ReadHeaderAmount3();
bool ReadHeaderFlag();

int16_t SeekDocumentHeader(const QString& docNo, int16_t docType); // type 0: greater or equal
bool DocumentHeaderExists(const QString& docNo, int16_t docType);
bool DocumentExistsAnyType(const QString& docNo, int16_t docType);
int32_t NextLineLinkNumber();

QString ReadOpenItemDC();
QString ReadOpenItemKind();
QString ReadOpenItemAccount();
QString ReadOpenItemDocNo();
QString ReadOpenItemMatchDoc();
double ReadOpenItemAmount();
double OpenItemAllocated(const QString& dc, const QString& account, const QString& docNo);
double OpenItemAllocatedByKind(const QString& dc, const QString& account, const QString& docNo);

QString ReadStoreCode();
QString ReadStoreDescription();
bool ReadStoreBlocked();
QString ReadCategoryCode();
QString ReadCategoryDescription();

// Title n (1 to 5) of the customers' user-defined fields, from the customer parameters.
QString ReadUserDefinedLabel(int n);

} // namespace pastel
