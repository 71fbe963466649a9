/*
 * Declares the COM object through which a client configures and runs the record finder, by
 * interface or by name. The object holds little itself, just a reference count and its last
 * failure text; window, options and pick are shared by the process. Clients call CreateFinder,
 * then the setters, then FinderDisplay, and read the result last.
 */
#pragma once
// The automation object of the record finder: configures and shows the one finder window of the
// process and hands back the code of the record picked.
#include "ledger/IzynPastelFinder.h"

#include <QString>

#include <atomic>

namespace pastel {

using namespace ledger;

// Lifetime is governed by the reference count alone. The class is final, so Release can delete it
// without a virtual destructor.
class TzynPastelFinder final : public IzynPastelFinder {
public:
    TzynPastelFinder();

    HRESULT QueryInterface(const platform::com::IID& iid, void** object) override;
    platform::com::ULONG AddRef() override;
    platform::com::ULONG Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, platform::com::LCID locale, void** typeInfo) override;
    HRESULT GetIDsOfNames(const platform::com::IID& iid, platform::com::OLECHAR** names, std::uint32_t count,
                          platform::com::LCID locale, platform::com::DISPID* ids) override;
    HRESULT Invoke(platform::com::DISPID member, const platform::com::IID& iid, platform::com::LCID locale,
                   std::uint16_t flags, platform::com::DISPPARAMS* params, platform::com::VARIANT* result,
                   platform::com::EXCEPINFO* exception, std::uint32_t* argError) override;

    // The setters return E_FAIL unless a window exists, that is, between CreateFinder and the end
    // of FinderDisplay or a FinderClose.
    HRESULT put_LoadFields(VARIANT_BOOL value) override;
    HRESULT put_incExclPrice(VARIANT_BOOL value) override;
    HRESULT put_incInclPrice(VARIANT_BOOL value) override;
    HRESULT put_StoragePath(BSTR value) override;
    HRESULT put_exclBlocked(VARIANT_BOOL value) override;
    HRESULT put_FindType(int value) override;
    HRESULT put_LoadAll(VARIANT_BOOL value) override;
    HRESULT put_AccountNo(BSTR value) override;
    HRESULT put_ExcZeroDocument(VARIANT_BOOL value) override;
    HRESULT put_SuppressMoney(VARIANT_BOOL value) override;
    HRESULT put_DocumentType(int value) override;
    HRESULT put_DocumentType01(int value) override;
    HRESULT put_IncludeStock(VARIANT_BOOL value) override;
    HRESULT put_StockStore(BSTR value) override;
    HRESULT put_Ordertype(int value) override;
    HRESULT put_FinancialCode(int value) override;
    HRESULT put_Segment(VARIANT_BOOL value) override;
    HRESULT put_SegStart(int value) override;
    HRESULT put_SegLength(int value) override;
    HRESULT put_ShowCreate(VARIANT_BOOL value) override;
    HRESULT put_ItemDescOrder(VARIANT_BOOL value) override;
    HRESULT CreateFinder() override;
    HRESULT get_FinderResult(BSTR* value) override;
    HRESULT FinderDisplay() override;
    HRESULT FinderClose() override;

    // Meaningful only after a member returned E_FAIL; a later success does not clear it.
    QString lastFailure() const { return m_failure; }

private:
    // Private, so that objects can only live on the heap and end through Release.
    ~TzynPastelFinder();

    // Defined in the source file, and so usable only there.
    template <typename Body>
    HRESULT Guard(Body body);

    // Starts at 1: whoever creates the object already owns a reference and must release it.
    std::atomic<platform::com::ULONG> m_refs{1};
    QString m_failure;
};

} // namespace pastel
