/*
 * Declares the call contract of a ledger server whose object keeps its place between calls. A
 * client opens a group of files, moves to a record with a First, Next, Find or Locate member, and
 * then reads that record through getters that take no key. The document members work differently:
 * they take account, document number and type as arguments. Since calls go through the virtual
 * table, the declaration order is part of the binary contract between desktop and server, and both
 * must be built from the same order.
 */
#pragma once
// The Pastel ledger server's automation interface (libzyntbaccounts.so, class zynTBPastel).
// Members in slot order after the seven slots of IDispatch; slot s has dispatch identifier 201 + s,
// except slot 44 (postCustomer, 246) and slot 45 (setCustomerName, 245).
//
// Conventions of every member: it returns S_OK when it finishes, also when the ledger operation
// failed (that travels in the out value); a failure result carries an error that escaped.
// Positioning members give the Btrieve status (0 found, 4 not found, 9 end of file) or -1 when
// their file is not open; text getters give trimmed text, empty when the file is not open or its
// last read failed; open members give VARIANT_TRUE when every file of their group opened.
#include "platform/com/Interfaces.h"

namespace ledger {

using platform::com::BSTR;
using platform::com::HRESULT;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;
using DATE = double;

// {3B186AB1-F0BF-47C6-9F4C-D0952500320C}
constexpr platform::com::GUID LIBID_zyntbaccounts = {0x3B186AB1, 0xF0BF, 0x47C6, {0x9F, 0x4C, 0xD0, 0x95, 0x25, 0x00, 0x32, 0x0C}};
// {5B9A319F-CAFB-4CA2-8ABE-4913864AEB89}
constexpr platform::com::IID IID_IzynTBPastel = {0x5B9A319F, 0xCAFB, 0x4CA2, {0x8A, 0xBE, 0x49, 0x13, 0x86, 0x4A, 0xEB, 0x89}};
// {CC861FF3-800F-4E67-9DD3-3C7B6281DBB2}
constexpr platform::com::CLSID CLSID_zynTBPastel = {0xCC861FF3, 0x800F, 0x4E67, {0x9D, 0xD3, 0x3C, 0x7B, 0x62, 0x81, 0xDB, 0xB2}};
// UTF-16 text, whereas the Palladium header keeps its program identifier as 8-bit characters, so
// code that handles both servers needs a conversion for one of them.
inline constexpr char16_t ProgID_zynTBPastel[] = u"zyntbaccounts.zynTBPastel";

// Slots here are counted after IDispatch, so the index in the whole virtual table is slot plus 7:
// OpenCustomerMaster is slot 0, index 7, identifier 201, and getErrorMsg is slot 69, index 76,
// identifier 270. A member inserted, removed or moved shifts those behind it, and a client built
// earlier would then call the wrong function with the wrong arguments. New members therefore go at
// the end.
class IzynTBPastel : public platform::com::IDispatch {
public:
    // One answer stands for the whole group of files, so VARIANT_FALSE does not tell which file
    // failed. Compare with VARIANT_FALSE rather than with 1, because VARIANT_TRUE is -1.
    virtual HRESULT OpenCustomerMaster(VARIANT_BOOL* statuscode) = 0;                           // 201
    // Reports an out value, as CloseSupplierMaster does; the tax, nominal and product close
    // members have none.
    virtual HRESULT CloseCustomerMaster(VARIANT_BOOL* statuscode) = 0;                          // 202
    // Starts a walk that getCustomerNext continues. Loop while the status is 0 and stop on
    // anything else: a loop that waits for 9 would not end when the file is closed, since that
    // gives -1 each time.
    virtual HRESULT getCustomerFirst(short* statuscode) = 0;                                    // 203
    virtual HRESULT getCustomerNext(short* statuscode) = 0;                                     // 204
    // Write side of the company path. Reading goes through getCompanyPath, a method with its own
    // identifier (266), so a late-bound client cannot use one name for both directions.
    virtual HRESULT put_CompanyPath(VARIANT value) = 0;                                         // 205
    // The caller owns the returned VARIANT and clears it, as for any COM out value. Empty text may
    // be a blank field, a closed file or a failed read, so check the status of the positioning
    // call before relying on it.
    virtual HRESULT get_getCustomerAccount(VARIANT* Value) = 0;                                 // 206
    virtual HRESULT get_getCustomerName(VARIANT* Value) = 0;                                    // 207
    // Takes both parts of the key, account and contact code, while FindCustomerAccount needs the
    // account alone. Both are VARIANTs, so swapping them still compiles.
    virtual HRESULT LocateCustomerContact(VARIANT Account, VARIANT ContactCode, short* statuscode) = 0; // 208
    // A property with an index: late-bound clients pass Addressnr as an argument of the property
    // get. The matching setter is a separate property, put_setCustomerPostal (248).
    virtual HRESULT get_getCustomerAddress(short Addressnr, VARIANT* Value) = 0;                // 209
    virtual HRESULT get_getCustomerDelivery(short Addressnr, VARIANT* Value) = 0;               // 210
    virtual HRESULT get_getCustomerContact(VARIANT* Value) = 0;                                 // 211
    virtual HRESULT get_getCustomerPhone(VARIANT* Value) = 0;                                   // 212
    virtual HRESULT get_getCustomerFax(VARIANT* Value) = 0;                                     // 213
    virtual HRESULT get_getCustomerEmail(VARIANT* Value) = 0;                                   // 214
    virtual HRESULT get_getCustomerCell(VARIANT* Value) = 0;                                    // 215
    virtual HRESULT OpenTaxTable(VARIANT_BOOL* statuscode) = 0;                                 // 216
    virtual HRESULT CloseTaxTable() = 0;                                                        // 217
    // TaxCode selects the entry on each call, which is why the tax table has no First, Next or
    // Find member.
    virtual HRESULT get_getTaxPercentage(short TaxCode, double* Value) = 0;                     // 218
    virtual HRESULT get_getTaxTitle(short TaxCode, VARIANT* Value) = 0;                         // 219
    virtual HRESULT OpenNominalMaster(VARIANT_BOOL* statuscode) = 0;                            // 220
    virtual HRESULT CloseNominalMaster() = 0;                                                   // 221
    virtual HRESULT getNominalFirst(short* statuscode) = 0;                                     // 222
    virtual HRESULT getNominalNext(short* statuscode) = 0;                                      // 223
    virtual HRESULT get_getNominalCode(VARIANT* Value) = 0;                                     // 224
    virtual HRESULT get_getNominalTitle(VARIANT* Value) = 0;                                    // 225
    // Moves the nominal position by key; the nominal getters take no code and so depend on this
    // call or on getNominalFirst and getNominalNext.
    virtual HRESULT FindNominalCode(VARIANT GLCode, short* statuscode) = 0;                     // 226
    virtual HRESULT FindCustomerAccount(VARIANT Code, short* statuscode) = 0;                   // 227
    virtual HRESULT get_getCustomerContactID(VARIANT* Value) = 0;                               // 228
    virtual HRESULT getContactNext(short* statuscode) = 0;                                      // 229
    virtual HRESULT getContactAccount(VARIANT* Value) = 0;                                      // 230
    virtual HRESULT OpenProductMaster(VARIANT_BOOL* statuscode) = 0;                            // 231
    virtual HRESULT CloseProductMaster() = 0;                                                   // 232
    virtual HRESULT getProductFirst(short* statuscode) = 0;                                     // 233
    virtual HRESULT getProductNext(short* statuscode) = 0;                                      // 234
    virtual HRESULT FindProductCode(VARIANT Productcode, short* statuscode) = 0;                // 235
    virtual HRESULT get_getProductCode(VARIANT* Value) = 0;                                     // 236
    virtual HRESULT get_getProductDetails(VARIANT* Value) = 0;                                  // 237
    virtual HRESULT get_getCustomerBlocked(VARIANT_BOOL* Value) = 0;                            // 238
    virtual HRESULT get_getProductBlocked(VARIANT_BOOL* Value) = 0;                             // 239
    virtual HRESULT get_getNominalBlocked(VARIANT_BOOL* Value) = 0;                             // 240
    // A plain OLE date in a double: 45717.0 is 1 March 2025 and 45717.5 is noon on that day.
    virtual HRESULT getTaxStartDate(short TaxCode, DATE* TaxDate) = 0;                          // 241
    virtual HRESULT getTaxEndDate(short TaxCode, DATE* TaxDate) = 0;                            // 242
    virtual HRESULT get_getCompanyTitle(VARIANT* Value) = 0;                                    // 243
    virtual HRESULT get_getCompanyData(VARIANT* Value) = 0;                                     // 244
    // Keep this declared before put_setCustomerName although its identifier is higher. Computing
    // 201 + 44 for this slot gives 245, which would reach setCustomerName instead of posting.
    virtual HRESULT postCustomer(short* statuscode) = 0;                                        // 246
    // The customer setters have no out value, so S_OK from one says nothing about the ledger; the
    // status of postCustomer is where a failed write can show.
    virtual HRESULT put_setCustomerName(VARIANT value) = 0;                                     // 245
    virtual HRESULT get_getStatusCode(short* Value) = 0;                                        // 247
    // In a late-bound property put the new value is the named argument DISPID_PROPERTYPUT and
    // AddressNo is the ordinary one.
    virtual HRESULT put_setCustomerPostal(short AddressNo, VARIANT value) = 0;                  // 248
    virtual HRESULT put_setCustomerDelivery(short AddressNo, VARIANT value) = 0;                // 249
    virtual HRESULT put_setCustomerCell(VARIANT value) = 0;                                     // 250
    virtual HRESULT put_setCustomerContact(VARIANT value) = 0;                                  // 251
    virtual HRESULT put_setCustomerEmail(VARIANT value) = 0;                                    // 252
    virtual HRESULT put_setCustomerFax(VARIANT value) = 0;                                      // 253
    virtual HRESULT put_setCustomerPhone(VARIANT value) = 0;                                    // 254
    virtual HRESULT get_getCustomerSalesCode(VARIANT* Value) = 0;                               // 255
    // Returns success but no document number, which the line, total and look-up members need as an
    // argument; get_DocumentNo (262) supplies a number without arguments. BillNo, CustomerRef and
    // SalesCode are all VARIANTs, so a wrong order is not caught by the compiler.
    virtual HRESULT CreateDocumentHeader(VARIANT Accountnr, DATE DocumentDate, short DocumentType, short UserID,
                                         VARIANT_BOOL UseBillNo, VARIANT BillNo, VARIANT CustomerRef, VARIANT SalesCode,
                                         VARIANT_BOOL* Value) = 0;                              // 256
    // DocumentNo stands between the date and the type here, so the argument list of
    // CreateDocumentHeader cannot simply be extended.
    virtual HRESULT CreateDocumentLine(VARIANT Accountnr, DATE DocumentDate, VARIANT DocumentNo, short DocumentType,
                                       short UserID, VARIANT DocumentLine, VARIANT SalesCode, VARIANT_BOOL* Value) = 0; // 257
    // The out value is a boolean, not a line number.
    virtual HRESULT DocumentLineNo(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Value) = 0;    // 258
    // Tells whether the document was updated; amounts come from DocumentHCTotal and DocumentHCTax.
    virtual HRESULT DocumentTotal(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* DocUpdated) = 0; // 259
    virtual HRESULT DocumentHCTotal(VARIANT DocumentNo, short DocumentType, double* Value) = 0;         // 260
    virtual HRESULT DocumentHCTax(VARIANT DocumentNo, short DocumentType, double* Value) = 0;           // 261
    virtual HRESULT get_DocumentNo(VARIANT* Value) = 0;                                         // 262
    virtual HRESULT getCustomerVATNo(VARIANT* Value) = 0;                                       // 263
    // DocumentType is an int here but a short in the other document members. The width belongs to
    // the signature, so both sides must keep it.
    virtual HRESULT get_getOpenItemAlloc(VARIANT DC, VARIANT AccountNo, VARIANT DocumentNo, int DocumentType,
                                         double* Allocated) = 0;                                // 264
    virtual HRESULT get_DataVersion(short* Value) = 0;                                          // 265
    virtual HRESULT getCompanyPath(VARIANT* CompanyPath) = 0;                                   // 266
    // Distinct from the property get_DocumentNo (262): this one takes a type and the Increment
    // flag. Pass VARIANT_TRUE, not a C++ true, which would arrive as 1.
    virtual HRESULT getDocumentNo(short DocumentType, VARIANT_BOOL Increment, VARIANT* DocumentNo) = 0; // 267
    virtual HRESULT PostedDocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* isPosted) = 0; // 268
    virtual HRESULT DocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Result) = 0;   // 269
    virtual HRESULT getErrorMsg(VARIANT* ErrMsg) = 0;                                           // 270
    virtual HRESULT get_getCustomerDocContact(VARIANT* Value) = 0;                              // 271
    virtual HRESULT get_getCustomerDocEmail(VARIANT* Value) = 0;                                // 272
    virtual HRESULT get_getCustomerStatContact(VARIANT* Value) = 0;                             // 273
    virtual HRESULT get_getCustomerStatEmail(VARIANT* Value) = 0;                               // 274
    virtual HRESULT OpenSupplierMaster(VARIANT_BOOL* statuscode) = 0;                           // 275
    virtual HRESULT CloseSupplierMaster(VARIANT_BOOL* statuscode) = 0;                          // 276
    virtual HRESULT FindSupplierCode(VARIANT Code, short* Status) = 0;                          // 277
    // Suppliers have no First or Next member, so FindSupplierCode is the way to position before
    // this read.
    virtual HRESULT get_getSupplierName(VARIANT* Name) = 0;                                     // 278
    // The document's lines in the order they were written, one text each (code, line type,
    // quantity, unit amount, the tax code the line took and description, separated by "|"), the
    // texts separated by carriage return and line feed; empty when the document has none. Fails with
    // the server's message when the document files cannot be opened.
    virtual HRESULT DocumentLines(VARIANT DocumentNo, short DocumentType, VARIANT* Lines) = 0;  // 279

protected:
    // Protected, so a client cannot delete the object through this interface and must call
    // Release. Not virtual, so it takes no slot in the table.
    ~IzynTBPastel() = default;
};

} // namespace ledger
