// Late binding of IzynTBPastel: every member by name and dispatch identifier.
#include "ledger_pastel/DispatchTable.h"
#include "ledger_pastel/zynTBPastel.h"

namespace pastel {

namespace {

using P = TzynTBPastel;
using Member = DispatchMember<P>;
// Get accepts both flags because automation clients often cannot tell a property read from a call
// without arguments, and may send either or both. With the COM values 2 and 1 the mask is 3, while
// Put is 4 alone, so a read never matches a write.
constexpr std::uint16_t Method = DISPATCH_METHOD, Get = DISPATCH_PROPERTYGET | DISPATCH_METHOD, Put = DISPATCH_PROPERTYPUT;

// These four setters have one shape, so that Out can take them as template arguments and the type
// of the result is fixed in the table entry.
void I2(VARIANT* r, short v) { SetResult(r, v); }
// The extra true is needed because a VARIANT_BOOL is a 16-bit integer in COM; by its C++ type
// alone it could not be told from the number that I2 returns.
void Bool(VARIANT* r, VARIANT_BOOL v) { SetResult(r, v, true); }
void R8(VARIANT* r, double v) { SetResult(r, v, VT_R8); }
// A DATE is a double as well, so the type tag alone lets a script see a date here and a plain
// number from R8.
void Date(VARIANT* r, double v) { SetResult(r, v, VT_DATE); }

// Out value of type T into the result through the setter; the value is taken by reference, so
// that it is read after the member has written it.
template <typename T, void (*Set)(VARIANT*, T)>
HRESULT Out(HRESULT hr, VARIANT* r, const T& value)
{
    // After a failure the result stays untouched, so the starting 0 of the local variable is not
    // passed off as an answer.
    if (SUCCEEDED(hr))
        Set(r, value);
    // The member's own code goes back unchanged, so that E_FAIL from Guard still reaches
    // InvokeMember.
    return hr;
}

// The lambdas of these macros capture nothing and get the object as a parameter, which lets one
// table serve all objects. This form is for members without an out value and leaves the result
// alone.
#define ZYN_NONE(m) [](P& o, const DispArgs&, VARIANT*) { return o.m(); }
// The call and v are arguments of the same Out call, whose order of evaluation C++ leaves open.
// Passed by value, v could be copied while still 0; bound by reference, it is read inside Out,
// when the member has finished.
#define ZYN_SHORT(m) [](P& o, const DispArgs&, VARIANT* r) { short v = 0; return Out<short, I2>(o.m(&v), r, v); }
// Differs from ZYN_SHORT only in the setter, which makes the result a Boolean and not a number.
#define ZYN_BOOL(m) [](P& o, const DispArgs&, VARIANT* r) { VARIANT_BOOL v = 0; return Out<VARIANT_BOOL, Bool>(o.m(&v), r, v); }
// The member writes the result VARIANT itself, without Out between them, so anything it stores
// before failing has already gone into the result.
#define ZYN_TEXT(m) [](P& o, const DispArgs&, VARIANT* r) { return o.m(r); }
#define ZYN_PUT(m) [](P& o, const DispArgs& a, VARIANT*) { return o.m(a.variant(0)); }
#define ZYN_VAR_SHORT(m) [](P& o, const DispArgs& a, VARIANT* r) { short v = 0; return Out<short, I2>(o.m(a.variant(0), &v), r, v); }
// For members keyed by a short, such as an address line or a tax code, that fill the VARIANT
// themselves.
#define ZYN_CODE_TEXT(m) [](P& o, const DispArgs& a, VARIANT* r) { return o.m(a.i16(0), r); }
#define ZYN_CODE_DATE(m) [](P& o, const DispArgs& a, VARIANT* r) { double v = 0; return Out<double, Date>(o.m(a.i16(0), &v), r, v); }
// An indexed property write: argument 0 is the line number and the new value comes last, as
// argument 1. DispArgs counts in declaration order, whereas COM delivers the arguments in reverse.
#define ZYN_NUMBER_PUT(m) [](P& o, const DispArgs& a, VARIANT*) { return o.m(a.i16(0), a.variant(1)); }
// Document number first, document type second; the entries using this form or ZYN_DOC_R8 must name
// members with exactly that parameter order.
#define ZYN_DOC_BOOL(m) [](P& o, const DispArgs& a, VARIANT* r) { VARIANT_BOOL v = 0; return Out<VARIANT_BOOL, Bool>(o.m(a.variant(0), a.i16(1), &v), r, v); }
#define ZYN_DOC_R8(m) [](P& o, const DispArgs& a, VARIANT* r) { double v = 0; return Out<double, R8>(o.m(a.variant(0), a.i16(1), &v), r, v); }

// Shared by GetIDsOfNames and Invoke, so that a name and its identifier always come from the same
// row.
const std::vector<Member>& Members()
{
    // Built once, on the first call, and kept until the process ends, so the returned reference
    // stays valid. Each row holds name, identifier, accepted flags, number of arguments without
    // the out value, and the call. Clients may store identifiers, so a number must stay with its
    // name; it does not depend on the position, as setCustomerName with 245 stands after
    // postCustomer with 246.
    static const std::vector<Member> members{
        {u"OpenCustomerMaster", 201, Method, 0, ZYN_BOOL(OpenCustomerMaster)},
        {u"CloseCustomerMaster", 202, Method, 0, ZYN_BOOL(CloseCustomerMaster)},
        {u"getCustomerFirst", 203, Method, 0, ZYN_SHORT(getCustomerFirst)},
        {u"getCustomerNext", 204, Method, 0, ZYN_SHORT(getCustomerNext)},
        {u"CompanyPath", 205, Put, 1, ZYN_PUT(put_CompanyPath)},
        {u"getCustomerAccount", 206, Get, 0, ZYN_TEXT(get_getCustomerAccount)},
        {u"getCustomerName", 207, Get, 0, ZYN_TEXT(get_getCustomerName)},
        {u"LocateCustomerContact", 208, Method, 2,
         [](P& o, const DispArgs& a, VARIANT* r) {
             // Written out because no macro covers two VARIANT arguments: the account is argument
             // 0 and the contact code argument 1.
             short v = 0;
             return Out<short, I2>(o.LocateCustomerContact(a.variant(0), a.variant(1), &v), r, v);
         }},
        {u"getCustomerAddress", 209, Get, 1, ZYN_CODE_TEXT(get_getCustomerAddress)},
        {u"getCustomerDelivery", 210, Get, 1, ZYN_CODE_TEXT(get_getCustomerDelivery)},
        {u"getCustomerContact", 211, Get, 0, ZYN_TEXT(get_getCustomerContact)},
        {u"getCustomerPhone", 212, Get, 0, ZYN_TEXT(get_getCustomerPhone)},
        {u"getCustomerFax", 213, Get, 0, ZYN_TEXT(get_getCustomerFax)},
        {u"getCustomerEmail", 214, Get, 0, ZYN_TEXT(get_getCustomerEmail)},
        {u"getCustomerCell", 215, Get, 0, ZYN_TEXT(get_getCustomerCell)},
        {u"OpenTaxTable", 216, Method, 0, ZYN_BOOL(OpenTaxTable)},
        {u"CloseTaxTable", 217, Method, 0, ZYN_NONE(CloseTaxTable)},
        {u"getTaxPercentage", 218, Get, 1,
         [](P& o, const DispArgs& a, VARIANT* r) {
             // Takes a short and returns a plain number, a pairing the macros lack; ZYN_CODE_DATE
             // would label the percentage a date.
             double v = 0;
             return Out<double, R8>(o.get_getTaxPercentage(a.i16(0), &v), r, v);
         }},
        {u"getTaxTitle", 219, Get, 1, ZYN_CODE_TEXT(get_getTaxTitle)},
        {u"OpenNominalMaster", 220, Method, 0, ZYN_BOOL(OpenNominalMaster)},
        {u"CloseNominalMaster", 221, Method, 0, ZYN_NONE(CloseNominalMaster)},
        {u"getNominalFirst", 222, Method, 0, ZYN_SHORT(getNominalFirst)},
        {u"getNominalNext", 223, Method, 0, ZYN_SHORT(getNominalNext)},
        {u"getNominalCode", 224, Get, 0, ZYN_TEXT(get_getNominalCode)},
        {u"getNominalTitle", 225, Get, 0, ZYN_TEXT(get_getNominalTitle)},
        {u"FindNominalCode", 226, Method, 1, ZYN_VAR_SHORT(FindNominalCode)},
        {u"FindCustomerAccount", 227, Method, 1, ZYN_VAR_SHORT(FindCustomerAccount)},
        {u"getCustomerContactID", 228, Get, 0, ZYN_TEXT(get_getCustomerContactID)},
        {u"getContactNext", 229, Method, 0, ZYN_SHORT(getContactNext)},
        {u"getContactAccount", 230, Method, 0, ZYN_TEXT(getContactAccount)},
        {u"OpenProductMaster", 231, Method, 0, ZYN_BOOL(OpenProductMaster)},
        {u"CloseProductMaster", 232, Method, 0, ZYN_NONE(CloseProductMaster)},
        {u"getProductFirst", 233, Method, 0, ZYN_SHORT(getProductFirst)},
        {u"getProductNext", 234, Method, 0, ZYN_SHORT(getProductNext)},
        {u"FindProductCode", 235, Method, 1, ZYN_VAR_SHORT(FindProductCode)},
        {u"getProductCode", 236, Get, 0, ZYN_TEXT(get_getProductCode)},
        {u"getProductDetails", 237, Get, 0, ZYN_TEXT(get_getProductDetails)},
        {u"getCustomerBlocked", 238, Get, 0, ZYN_BOOL(get_getCustomerBlocked)},
        {u"getProductBlocked", 239, Get, 0, ZYN_BOOL(get_getProductBlocked)},
        {u"getNominalBlocked", 240, Get, 0, ZYN_BOOL(get_getNominalBlocked)},
        {u"getTaxStartDate", 241, Method, 1, ZYN_CODE_DATE(getTaxStartDate)},
        {u"getTaxEndDate", 242, Method, 1, ZYN_CODE_DATE(getTaxEndDate)},
        {u"getCompanyTitle", 243, Get, 0, ZYN_TEXT(get_getCompanyTitle)},
        {u"getCompanyData", 244, Get, 0, ZYN_TEXT(get_getCompanyData)},
        {u"postCustomer", 246, Method, 0, ZYN_SHORT(postCustomer)},
        {u"setCustomerName", 245, Put, 1, ZYN_PUT(put_setCustomerName)},
        {u"getStatusCode", 247, Get, 0, ZYN_SHORT(get_getStatusCode)},
        {u"setCustomerPostal", 248, Put, 2, ZYN_NUMBER_PUT(put_setCustomerPostal)},
        {u"setCustomerDelivery", 249, Put, 2, ZYN_NUMBER_PUT(put_setCustomerDelivery)},
        {u"setCustomerCell", 250, Put, 1, ZYN_PUT(put_setCustomerCell)},
        {u"setCustomerContact", 251, Put, 1, ZYN_PUT(put_setCustomerContact)},
        {u"setCustomerEmail", 252, Put, 1, ZYN_PUT(put_setCustomerEmail)},
        {u"setCustomerFax", 253, Put, 1, ZYN_PUT(put_setCustomerFax)},
        {u"setCustomerPhone", 254, Put, 1, ZYN_PUT(put_setCustomerPhone)},
        {u"getCustomerSalesCode", 255, Get, 0, ZYN_TEXT(get_getCustomerSalesCode)},
        {u"CreateDocumentHeader", 256, Method, 8,
         [](P& o, const DispArgs& a, VARIANT* r) {
             // The eight arguments are read by position, 0 to 7, each with the accessor for its
             // parameter type. A change in the member's signature must be repeated here and in the
             // count of 8.
             VARIANT_BOOL v = 0;
             return Out<VARIANT_BOOL, Bool>(o.CreateDocumentHeader(a.variant(0), a.date(1), a.i16(2), a.i16(3), a.boolean(4),
                                                                   a.variant(5), a.variant(6), a.variant(7), &v),
                                            r, v);
         }},
        {u"CreateDocumentLine", 257, Method, 7,
         [](P& o, const DispArgs& a, VARIANT* r) {
             // Positions differ from the header call: the document number sits at 2, which moves
             // type and user to 3 and 4.
             VARIANT_BOOL v = 0;
             return Out<VARIANT_BOOL, Bool>(o.CreateDocumentLine(a.variant(0), a.date(1), a.variant(2), a.i16(3), a.i16(4),
                                                                 a.variant(5), a.variant(6), &v),
                                            r, v);
         }},
        {u"DocumentLineNo", 258, Method, 2, ZYN_DOC_BOOL(DocumentLineNo)},
        {u"DocumentTotal", 259, Method, 2, ZYN_DOC_BOOL(DocumentTotal)},
        {u"DocumentHCTotal", 260, Method, 2, ZYN_DOC_R8(DocumentHCTotal)},
        {u"DocumentHCTax", 261, Method, 2, ZYN_DOC_R8(DocumentHCTax)},
        {u"DocumentNo", 262, Get, 0, ZYN_TEXT(get_DocumentNo)},
        {u"getCustomerVATNo", 263, Method, 0, ZYN_TEXT(getCustomerVATNo)},
        {u"getOpenItemAlloc", 264, Get, 4,
         [](P& o, const DispArgs& a, VARIANT* r) {
             // The document type is read with i32 because this member declares it as int.
             double v = 0;
             return Out<double, R8>(o.get_getOpenItemAlloc(a.variant(0), a.variant(1), a.variant(2), a.i32(3), &v), r, v);
         }},
        {u"DataVersion", 265, Get, 0, ZYN_SHORT(get_DataVersion)},
        {u"getCompanyPath", 266, Method, 0, ZYN_TEXT(getCompanyPath)},
        {u"getDocumentNo", 267, Method, 2,
         [](P& o, const DispArgs& a, VARIANT* r) { return o.getDocumentNo(a.i16(0), a.boolean(1), r); }},
        {u"PostedDocumentExists", 268, Method, 2, ZYN_DOC_BOOL(PostedDocumentExists)},
        {u"DocumentExists", 269, Method, 2, ZYN_DOC_BOOL(DocumentExists)},
        {u"getErrorMsg", 270, Method, 0, ZYN_TEXT(getErrorMsg)},
        {u"getCustomerDocContact", 271, Get, 0, ZYN_TEXT(get_getCustomerDocContact)},
        {u"getCustomerDocEmail", 272, Get, 0, ZYN_TEXT(get_getCustomerDocEmail)},
        {u"getCustomerStatContact", 273, Get, 0, ZYN_TEXT(get_getCustomerStatContact)},
        {u"getCustomerStatEmail", 274, Get, 0, ZYN_TEXT(get_getCustomerStatEmail)},
        {u"OpenSupplierMaster", 275, Method, 0, ZYN_BOOL(OpenSupplierMaster)},
        {u"CloseSupplierMaster", 276, Method, 0, ZYN_BOOL(CloseSupplierMaster)},
        {u"FindSupplierCode", 277, Method, 1, ZYN_VAR_SHORT(FindSupplierCode)},
        {u"getSupplierName", 278, Get, 0, ZYN_TEXT(get_getSupplierName)},
        {u"DocumentLines", 279, Method, 2,
         [](P& o, const DispArgs& a, VARIANT* r) { return o.DocumentLines(a.variant(0), a.i16(1), r); }},
    };
    return members;
}

} // namespace

// The interface identifier and the locale are unnamed because the lookup does not use them: names
// are the same in every language.
HRESULT TzynTBPastel::GetIDsOfNames(const IID&, OLECHAR** names, std::uint32_t count, LCID, DISPID* ids)
{
    return IdsOfNames(Members(), names, count, ids);
}

// Finds the member by identifier in the same table and runs its lambda on this object.
HRESULT TzynTBPastel::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, std::uint32_t* argError)
{
    // The failure text is passed as a callable, not as a string, because a string would be fetched
    // before the member runs and would hold the text of an earlier failure.
    return InvokeMember(Members(), *this, member, flags, params, result, exception, argError,
                        [this] { return lastFailure(); });
}

} // namespace pastel
