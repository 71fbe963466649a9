/*
 * Declares the contract of a server that works on a company database instead of ledger files. A
 * client sets the connection values, opens a list, walks it with one shared pair of record members
 * and reads the current row through getters without a key. Documents are written through members
 * that take their data in VARIANTs, with start, commit and abort members to bracket them. Since
 * S_OK also accompanies a database failure, each caller has to look at the out value and then at
 * the kept message.
 */
#pragma once
// Izyntbpalladium: the Palladium ledger server's interface (libzyntbpalladium.so), shared by the
// desktop's ledger link and the server. Dual interface: IUnknown, IDispatch, then the members in
// the order of their dispatch identifiers 201 to 280 (a member's slot is its identifier minus 194).
//
// Types: texts are zero-terminated 8-bit strings in the workstation's code page; dates are OLE
// dates (days since 30 December 1899, the time as the fraction); booleans VARIANT_BOOL. Results
// are out-parameters. A member reports a database failure through its result and keeps the
// message for Get_sqlError; its HRESULT is S_OK. Get_sqlError gives the object's own copy, valid
// until the next call.
#include "platform/com/Interfaces.h"

#include <cstdint>

namespace ledger {

using platform::com::HRESULT;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;

// {8DACC843-3CE9-4640-A629-810E5BAD4150}
constexpr platform::com::GUID LIBID_zyntbpalladium = {0x8DACC843, 0x3CE9, 0x4640, {0xA6, 0x29, 0x81, 0x0E, 0x5B, 0xAD, 0x41, 0x50}};
// {C74E2E74-6883-40FA-A024-552E63BC6261}
constexpr platform::com::CLSID CLSID_zyntbpalladium = {0xC74E2E74, 0x6883, 0x40FA, {0xA0, 0x24, 0x55, 0x2E, 0x63, 0xBC, 0x62, 0x61}};
// {26C69980-5C10-4B36-BC2A-DB7EF8C63C35}
constexpr platform::com::IID IID_Izyntbpalladium = {0x26C69980, 0x5C10, 0x4B36, {0xBC, 0x2A, 0xDB, 0x7E, 0xF8, 0xC6, 0x3C, 0x35}};
// The program identifier: the library name, a point and the class name.
inline constexpr char ProgID_zyntbpalladium[] = "zyntbpalladium.zyntbpalladium";

// Slots are counted from the start of the virtual table, IDispatch included: identifier 201 is
// slot 7 and 280 is slot 86. The Pastel header counts from after IDispatch, so the two numberings
// differ by 7. Append new members at the end to keep existing slots and identifiers valid.
class Izyntbpalladium : public platform::com::IDispatch {
public:
    // Connection texts are 8-bit pointers, not BSTRs, so Unicode text must first be converted to
    // the workstation's code page. The setters have no out value and cannot report a bad setting
    // themselves.
    virtual HRESULT Set_sqlServer(const char* Value) = 0; // 201
    virtual HRESULT Set_sqlPortNo(std::int32_t Value) = 0; // 202
    virtual HRESULT Set_sqlUsername(const char* Value) = 0; // 203
    virtual HRESULT Set_sqlPassword(const char* Value) = 0; // 204
    virtual HRESULT Set_sqlCompanyDB(const char* Value) = 0; // 205
    virtual HRESULT Get_palDataversion(std::int32_t* Value) = 0; // 206
    // The caller must not free this text. Copy it before calling anything else on the object,
    // including palAbortTransaction: rolling back first and reading afterwards may lose the reason
    // for the failure.
    virtual HRESULT Get_sqlError(char** Value) = 0; // 207
    virtual HRESULT palOpenCustomerList(VARIANT_BOOL* aOpen) = 0; // 208
    virtual HRESULT palCloseCustomerList(VARIANT_BOOL* aClosed) = 0; // 209
    // The customer, GL, tax and stock lists share this member and palnextRecord, and neither takes
    // a list argument, so the list they move depends on earlier calls on the object. The result is
    // a boolean, unlike Pastel, where 0 means found: a test for 0 carried over from there would
    // take VARIANT_FALSE for success.
    virtual HRESULT palFirstRecord(VARIANT_BOOL* aStatuscode) = 0; // 210
    // A boolean cannot tell the end of the list from a database failure; Get_sqlError is the place
    // to look for the difference.
    virtual HRESULT palnextRecord(VARIANT_BOOL* aStatuscode) = 0; // 211
    virtual HRESULT Get_palCustomerAct(VARIANT* Value) = 0; // 212
    virtual HRESULT Get_palCustomerStreet1(VARIANT* Value) = 0; // 213
    virtual HRESULT Get_palCustomerStreet2(VARIANT* Value) = 0; // 214
    virtual HRESULT Get_palCustomerCity(VARIANT* Value) = 0; // 215
    virtual HRESULT Get_palCustomerProvince(VARIANT* Value) = 0; // 216
    virtual HRESULT Get_palCustomerPostal(VARIANT* Value) = 0; // 217
    virtual HRESULT Get_palCustomerPhone(VARIANT* Value) = 0; // 218
    virtual HRESULT Get_palCustomerCellPhone(VARIANT* Value) = 0; // 219
    virtual HRESULT Get_palCustomerFax(VARIANT* Value) = 0; // 220
    virtual HRESULT Get_palCustomerEmail(VARIANT* Value) = 0; // 221
    virtual HRESULT Get_palCustomerVAT(VARIANT* Value) = 0; // 222
    virtual HRESULT Get_palCustomerContact(VARIANT* Value) = 0; // 223
    virtual HRESULT Get_palCustomerName(VARIANT* Value) = 0; // 224
    virtual HRESULT Get_palCustomerCountry(VARIANT* Value) = 0; // 225
    virtual HRESULT Get_palCustomerEmailInv(VARIANT* Value) = 0; // 226
    virtual HRESULT Get_palCustomerEmailStat(VARIANT* Value) = 0; // 227
    virtual HRESULT Get_palCustomeruid(VARIANT* Value) = 0; // 228
    virtual HRESULT Get_palCustomerInactive(VARIANT_BOOL* Value) = 0; // 229
    virtual HRESULT palOpenGL(VARIANT_BOOL* aOpen) = 0; // 230
    virtual HRESULT palCloseGL(VARIANT_BOOL* aOpen) = 0; // 231
    virtual HRESULT Get_palGLAccount(VARIANT* Value) = 0; // 232
    virtual HRESULT Get_palGLDetails(VARIANT* Value) = 0; // 233
    virtual HRESULT Get_palGLInactive(VARIANT_BOOL* Value) = 0; // 234
    virtual HRESULT palOpenTax(VARIANT_BOOL* aStatus) = 0; // 235
    virtual HRESULT palCloseTax(VARIANT_BOOL* aStatus) = 0; // 236
    virtual HRESULT Get_palTaxCode(VARIANT* Value) = 0; // 237
    virtual HRESULT Get_palTaxDescription(VARIANT* Value) = 0; // 238
    // Takes no code and so reads the current tax row; palTaxCodeRate (272) gets a rate by code
    // without a walk.
    virtual HRESULT Get_palTaxRate(double* Value) = 0; // 239
    virtual HRESULT palOpenStock(VARIANT_BOOL* aStatus) = 0; // 240
    virtual HRESULT palCloseStock(VARIANT_BOOL* aStatus) = 0; // 241
    virtual HRESULT Get_palStockCode(VARIANT* Value) = 0; // 242
    virtual HRESULT Get_palStockDetails(VARIANT* Value) = 0; // 243
    virtual HRESULT Get_palStockInActive(VARIANT_BOOL* Value) = 0; // 244
    // Input VARIANTs are passed by const pointer here, where Pastel takes them by value: the
    // caller keeps ownership and must keep the VARIANT alive during the call. A double has no
    // value set aside for failure, so 0.0 alone does not prove an empty document.
    virtual HRESULT Get_palInvDocumentTotal(const VARIANT* CustomerDocNo, double* Value) = 0; // 245
    virtual HRESULT Get_palInvDocumentVat(const VARIANT* CustomerDocNo, double* Value) = 0; // 246
    // Pair each successful start with one commit or one abort, on error paths too. Check the out
    // value before writing, since S_OK does not mean that a transaction is open.
    virtual HRESULT palStartTransaction(VARIANT_BOOL* aValue) = 0; // 247
    // Treat the documents as stored only after this gives VARIANT_TRUE; a failed commit still
    // returns S_OK.
    virtual HRESULT palCommitTransaction(VARIANT_BOOL* aValue) = 0; // 248
    virtual HRESULT palAbortTransaction(VARIANT_BOOL* aValue) = 0; // 249
    virtual HRESULT Get_palNextInvoiceNo(VARIANT* Value) = 0; // 250
    virtual HRESULT Get_palNextCreditNo(VARIANT* Value) = 0; // 251
    // The header fields travel together in one VARIANT, so the compiler cannot check their number,
    // order or types.
    virtual HRESULT palInvoiceHeader(const VARIANT* aHeader, const VARIANT* aBillNo, VARIANT_BOOL aUseBillNo, VARIANT_BOOL* aValue) = 0; // 252
    virtual HRESULT Get_palEarliestTrans(double* Value) = 0; // 253
    // The customer is an 8-bit string here but a VARIANT in palCustomerTerms and
    // palCustomerDueDate.
    virtual HRESULT Get_palCustomerCurrency(const char* Customer, VARIANT* Value) = 0; // 254
    virtual HRESULT Get_palCurrencySymbol(const char* aSymbol, VARIANT* Value) = 0; // 255
    // Takes one field name and one value per call; despite the Get_ prefix, both are inputs.
    virtual HRESULT Get_palUpdateInvHeader(const VARIANT* fldName, const VARIANT* fldValue, VARIANT_BOOL* Value) = 0; // 256
    virtual HRESULT palInvoiceDetail(const VARIANT* aLine, VARIANT_BOOL* aValue) = 0; // 257
    virtual HRESULT Get_palInvTracking(const VARIANT* aLine, std::int32_t* Value) = 0; // 258
    // The only detail member with an identifier argument of its own; the journal, tax and customer
    // transaction details take just aLine.
    virtual HRESULT Get_palInvTrackingDT(std::int32_t lngID, const VARIANT* aLine, std::int32_t* Value) = 0; // 259
    virtual HRESULT Get_palJournal(const VARIANT* aLine, std::int32_t* Value) = 0; // 260
    // Answers with a boolean, while the neighbouring journal, tax and transaction members give a
    // 32-bit integer, so their results need different tests.
    virtual HRESULT Get_palJournalDetail(const VARIANT* aLine, VARIANT_BOOL* Value) = 0; // 261
    virtual HRESULT Get_palTaxHeader(const VARIANT* aLine, std::int32_t* Value) = 0; // 262
    virtual HRESULT Get_palTaxHeaderDT(const VARIANT* aLine, std::int32_t* Value) = 0; // 263
    virtual HRESULT Get_palCustTrans(const VARIANT* aLine, std::int32_t* Value) = 0; // 264
    virtual HRESULT Get_palCustTransDT(const VARIANT* aLine, std::int32_t* Value) = 0; // 265
    virtual HRESULT Get_palDocumentNo(VARIANT* Value) = 0; // 266
    virtual HRESULT Get_palHomeCurrency(VARIANT* Value) = 0; // 267
    virtual HRESULT Get_palDebtorControl(std::int32_t* Value) = 0; // 268
    virtual HRESULT palTaxControl(const VARIANT* aTaxCode, std::int32_t* aGLCode) = 0; // 269
    virtual HRESULT palTaxName(const VARIANT* TaxCode, VARIANT* TaxName) = 0; // 270
    // A 32-bit integer, not a VARIANT_BOOL: passing the address of a 16-bit boolean would let the
    // server write past it.
    virtual HRESULT palTaxRefundable(const VARIANT* TaxCode, std::int32_t* Refundable) = 0; // 271
    virtual HRESULT palTaxCodeRate(const VARIANT* TaxCode, double* TaxRate) = 0; // 272
    // Both dates are plain doubles, so nothing stops an amount from being passed by mistake.
    virtual HRESULT palCustomerDueDate(const VARIANT* Account, double DocDate, double* DueDate) = 0; // 273
    virtual HRESULT palCustomerTerms(const VARIANT* Accountno, VARIANT* Terms) = 0; // 274
    virtual HRESULT palCurrentEarnings(double aValue, VARIANT_BOOL* aUpdated) = 0; // 275
    virtual HRESULT palCustomerDiscDate(const VARIANT* Account, double DocDate, double* DiscDate) = 0; // 276
    // VARIANT_FALSE may also come from a failed query, so consult Get_sqlError before calling the
    // code invalid.
    virtual HRESULT palValidGL(const VARIANT* GLCode, VARIANT_BOOL* Valid) = 0; // 277
    virtual HRESULT palValidInventory(const VARIANT* ItemCode, std::int32_t ItemType, VARIANT_BOOL* Valid) = 0; // 278
    virtual HRESULT palDBList(VARIANT* dbNames) = 0; // 279
    // Whether an invoice or credit document of that number is in the company (a look-up: false when
    // it fails, with the failure in Get_sqlError, which it empties first).
    virtual HRESULT palInvDocumentExists(const VARIANT* CustomerDocNo, VARIANT_BOOL* Exists) = 0; // 280

protected:
    // Protected and not virtual: clients end their use with Release, and the table gains no slot.
    ~Izyntbpalladium() = default;
};

} // namespace ledger
