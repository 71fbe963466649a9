#pragma once
// The Pastel ledger server's record finder (libzyntbaccounts.so, class zynPastelFinder): a modal
// picker over the Pastel files that the same process opened through IzynTBPastel. Members in slot
// order after the seven slots of IDispatch, dispatch identifiers 201 to 225. Every setter works on
// the finder window that CreateFinder made; without one it fails.
#include "platform/com/Interfaces.h"

namespace ledger {

// {DFFCF30A-8C13-4B4E-94C3-F32E3F07A4B3}
constexpr platform::com::CLSID CLSID_zynPastelFinder = {0xDFFCF30A, 0x8C13, 0x4B4E, {0x94, 0xC3, 0xF3, 0x2E, 0x3F, 0x07, 0xA4, 0xB3}};
// {C833E951-B281-4A21-9FB8-6CAD8902CA6C}
constexpr platform::com::IID IID_IzynPastelFinder = {0xC833E951, 0xB281, 0x4A21, {0x9F, 0xB8, 0x6C, 0xAD, 0x89, 0x02, 0xCA, 0x6C}};
inline constexpr char16_t ProgID_zynPastelFinder[] = u"zyntbaccounts.zynPastelFinder";

// The kinds of record the finder lists (only 1, 2, 5, 6, 7, 11, 13, 18, 19, 20 and 21 are loaded).
enum FinderTypes : int {
    DisplayCustomer = 1, DisplayInvoice = 2, DisplayBank = 3, DisplayICGrp = 4, DisplayStores = 5,
    DisplaySuppliers = 6, DisplayItems = 7, DisplayPickNo = 8, DisplayCustProspect = 9, DisplayFreightIT = 10,
    DisplaySalesCode = 11, DisplayJobCode = 12, DisplayGL = 13, DisplayBOM = 14, DisplaySalesOpp = 15,
    DisplayProspect = 16, DisplayUsers = 17, DisplayDelivery = 18, DisplayICCat = 19, DisplayCustomerCat = 20,
    DisplayCustSuppCat = 21,
};

class IzynPastelFinder : public platform::com::IDispatch {
public:
    using HRESULT = platform::com::HRESULT;
    using VARIANT_BOOL = platform::com::VARIANT_BOOL;
    using BSTR = platform::com::BSTR;

    virtual HRESULT put_LoadFields(VARIANT_BOOL value) = 0;     // 201
    virtual HRESULT put_incExclPrice(VARIANT_BOOL value) = 0;   // 202
    virtual HRESULT put_incInclPrice(VARIANT_BOOL value) = 0;   // 203
    virtual HRESULT put_StoragePath(BSTR value) = 0;            // 204
    virtual HRESULT put_exclBlocked(VARIANT_BOOL value) = 0;    // 205
    virtual HRESULT put_FindType(int value) = 0;                // 206
    virtual HRESULT put_LoadAll(VARIANT_BOOL value) = 0;        // 207
    virtual HRESULT put_AccountNo(BSTR value) = 0;              // 208
    virtual HRESULT put_ExcZeroDocument(VARIANT_BOOL value) = 0; // 209
    virtual HRESULT put_SuppressMoney(VARIANT_BOOL value) = 0;  // 210
    virtual HRESULT put_DocumentType(int value) = 0;            // 211
    virtual HRESULT put_DocumentType01(int value) = 0;          // 212
    virtual HRESULT put_IncludeStock(VARIANT_BOOL value) = 0;   // 213
    virtual HRESULT put_StockStore(BSTR value) = 0;             // 214
    virtual HRESULT put_Ordertype(int value) = 0;               // 215
    virtual HRESULT put_FinancialCode(int value) = 0;           // 216
    virtual HRESULT put_Segment(VARIANT_BOOL value) = 0;        // 217
    virtual HRESULT put_SegStart(int value) = 0;                // 218
    virtual HRESULT put_SegLength(int value) = 0;               // 219
    virtual HRESULT put_ShowCreate(VARIANT_BOOL value) = 0;     // 220
    virtual HRESULT put_ItemDescOrder(VARIANT_BOOL value) = 0;  // 221
    virtual HRESULT CreateFinder() = 0;                         // 222
    virtual HRESULT get_FinderResult(BSTR* value) = 0;          // 223
    virtual HRESULT FinderDisplay() = 0;                        // 224
    virtual HRESULT FinderClose() = 0;                          // 225

protected:
    ~IzynPastelFinder() = default;
};

} // namespace ledger
