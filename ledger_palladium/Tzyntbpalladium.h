/*
 * Declares a reference-counted COM object that holds one PalladiumLedger and exposes it through a
 * fixed interface. A client reaches a member either directly through the interface or through
 * GetIDsOfNames and then Invoke. What has to last between calls, namely the core, the last error
 * bytes and the last exception text, is held per object, so calls that build on each other must go
 * to the same instance. The reference count governs one object's life, while a separate static
 * count covers the whole library.
 */
#pragma once
// The component shell of the Palladium ledger server: Izyntbpalladium over palladium_core. It turns
// the interface's 8-bit texts, variants and OLE dates into the core's types and back, keeps the
// error convention (database failures in the result, S_OK), answers IDispatch by the member table,
// and turns an exception that escapes a member into E_FAIL (its text goes to the EXCEPINFO of
// Invoke).
#include "ledger/Izyntbpalladium.h"
#include "ledger_palladium/core/PalladiumLedger.h"

#include <QByteArray>

#include <atomic>

namespace palladium {

using platform::com::DISPID;
using platform::com::HRESULT;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;
using platform::com::DISPPARAMS;
using platform::com::EXCEPINFO;
using platform::com::IID;
using platform::com::LCID;
using platform::com::OLECHAR;
using platform::com::ULONG;

// The member order clients depend on comes from Izyntbpalladium, not from the order here. A method
// added only to this class cannot be reached through the interface, and the override on each
// member makes the compiler reject a signature that has drifted from it.
class Tzyntbpalladium final : public ledger::Izyntbpalladium {
public:
    // A new object already carries one reference, held by its creator. A creator that hands the
    // object out through QueryInterface must therefore still call Release for its own reference,
    // or the object never goes away.
    explicit Tzyntbpalladium(ServerSettings settings);
    // Objects alive in this library (DllCanUnloadNow).
    static int Objects() { return s_objects.load(); }

    // By the COM rule a successful call adds a reference that the caller must release, so each
    // success here needs its own matching Release.
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    // The destructor is private, so the object can be destroyed only from inside the class. After
    // a call that drops the last reference the caller must not touch the pointer again.
    ULONG Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** typeInfo) override;
    HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, LCID locale, DISPID* ids) override;
    // Automation passes positional arguments in reverse order. For palInvoiceHeader, aUseBillNo
    // arrives at index 0, aBillNo at index 1 and aHeader at index 2, so unpacking must count down
    // from the end.
    HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, std::uint32_t* argError) override;

    HRESULT Set_sqlServer(const char* Value) override;
    HRESULT Set_sqlPortNo(std::int32_t Value) override;
    HRESULT Set_sqlUsername(const char* Value) override;
    HRESULT Set_sqlPassword(const char* Value) override;
    HRESULT Set_sqlCompanyDB(const char* Value) override;
    HRESULT Get_palDataversion(std::int32_t* Value) override;
    // The caller receives a bare char pointer with no length, so the bytes behind it need an owner
    // that outlives the call; m_errorText is kept for that.
    HRESULT Get_sqlError(char** Value) override;
    // A VARIANT_BOOL is 16 bits wide, with -1 for true and 0 for false. Test it against zero,
    // because a comparison with 1 fails for a proper true.
    HRESULT palOpenCustomerList(VARIANT_BOOL* aOpen) override;
    HRESULT palCloseCustomerList(VARIANT_BOOL* aClosed) override;
    HRESULT palFirstRecord(VARIANT_BOOL* aStatuscode) override;
    HRESULT palnextRecord(VARIANT_BOOL* aStatuscode) override;
    // This getter and the customer getters after it take no key, so their answer depends on state
    // left by earlier calls and not on anything the caller passes in.
    HRESULT Get_palCustomerAct(VARIANT* Value) override;
    HRESULT Get_palCustomerStreet1(VARIANT* Value) override;
    HRESULT Get_palCustomerStreet2(VARIANT* Value) override;
    HRESULT Get_palCustomerCity(VARIANT* Value) override;
    HRESULT Get_palCustomerProvince(VARIANT* Value) override;
    HRESULT Get_palCustomerPostal(VARIANT* Value) override;
    HRESULT Get_palCustomerPhone(VARIANT* Value) override;
    HRESULT Get_palCustomerCellPhone(VARIANT* Value) override;
    HRESULT Get_palCustomerFax(VARIANT* Value) override;
    HRESULT Get_palCustomerEmail(VARIANT* Value) override;
    HRESULT Get_palCustomerVAT(VARIANT* Value) override;
    HRESULT Get_palCustomerContact(VARIANT* Value) override;
    HRESULT Get_palCustomerName(VARIANT* Value) override;
    HRESULT Get_palCustomerCountry(VARIANT* Value) override;
    HRESULT Get_palCustomerEmailInv(VARIANT* Value) override;
    HRESULT Get_palCustomerEmailStat(VARIANT* Value) override;
    HRESULT Get_palCustomeruid(VARIANT* Value) override;
    HRESULT Get_palCustomerInactive(VARIANT_BOOL* Value) override;
    HRESULT palOpenGL(VARIANT_BOOL* aOpen) override;
    HRESULT palCloseGL(VARIANT_BOOL* aOpen) override;
    HRESULT Get_palGLAccount(VARIANT* Value) override;
    HRESULT Get_palGLDetails(VARIANT* Value) override;
    HRESULT Get_palGLInactive(VARIANT_BOOL* Value) override;
    HRESULT palOpenTax(VARIANT_BOOL* aStatus) override;
    HRESULT palCloseTax(VARIANT_BOOL* aStatus) override;
    HRESULT Get_palTaxCode(VARIANT* Value) override;
    HRESULT Get_palTaxDescription(VARIANT* Value) override;
    HRESULT Get_palTaxRate(double* Value) override;
    HRESULT palOpenStock(VARIANT_BOOL* aStatus) override;
    HRESULT palCloseStock(VARIANT_BOOL* aStatus) override;
    HRESULT Get_palStockCode(VARIANT* Value) override;
    HRESULT Get_palStockDetails(VARIANT* Value) override;
    HRESULT Get_palStockInActive(VARIANT_BOOL* Value) override;
    // Here the document is named by the argument, unlike the getters above that take no input. It
    // comes as a VARIANT, so its type is known only at run time and must be checked or converted
    // before use.
    HRESULT Get_palInvDocumentTotal(const VARIANT* CustomerDocNo, double* Value) override;
    HRESULT Get_palInvDocumentVat(const VARIANT* CustomerDocNo, double* Value) override;
    HRESULT palStartTransaction(VARIANT_BOOL* aValue) override;
    HRESULT palCommitTransaction(VARIANT_BOOL* aValue) override;
    HRESULT palAbortTransaction(VARIANT_BOOL* aValue) override;
    HRESULT Get_palNextInvoiceNo(VARIANT* Value) override;
    HRESULT Get_palNextCreditNo(VARIANT* Value) override;
    HRESULT palInvoiceHeader(const VARIANT* aHeader, const VARIANT* aBillNo, VARIANT_BOOL aUseBillNo, VARIANT_BOOL* aValue) override;
    HRESULT Get_palEarliestTrans(double* Value) override;
    HRESULT Get_palCustomerCurrency(const char* Customer, VARIANT* Value) override;
    HRESULT Get_palCurrencySymbol(const char* aSymbol, VARIANT* Value) override;
    HRESULT Get_palUpdateInvHeader(const VARIANT* fldName, const VARIANT* fldValue, VARIANT_BOOL* Value) override;
    HRESULT palInvoiceDetail(const VARIANT* aLine, VARIANT_BOOL* aValue) override;
    HRESULT Get_palInvTracking(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palInvTrackingDT(std::int32_t lngID, const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palJournal(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palJournalDetail(const VARIANT* aLine, VARIANT_BOOL* Value) override;
    HRESULT Get_palTaxHeader(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palTaxHeaderDT(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palCustTrans(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palCustTransDT(const VARIANT* aLine, std::int32_t* Value) override;
    HRESULT Get_palDocumentNo(VARIANT* Value) override;
    HRESULT Get_palHomeCurrency(VARIANT* Value) override;
    HRESULT Get_palDebtorControl(std::int32_t* Value) override;
    HRESULT palTaxControl(const VARIANT* aTaxCode, std::int32_t* aGLCode) override;
    HRESULT palTaxName(const VARIANT* TaxCode, VARIANT* TaxName) override;
    HRESULT palTaxRefundable(const VARIANT* TaxCode, std::int32_t* Refundable) override;
    HRESULT palTaxCodeRate(const VARIANT* TaxCode, double* TaxRate) override;
    // DocDate and DueDate are OLE dates: whole days since 30 December 1899, with the time of day
    // as the fraction. For example, 2.5 is noon on 1 January 1900.
    HRESULT palCustomerDueDate(const VARIANT* Account, double DocDate, double* DueDate) override;
    HRESULT palCustomerTerms(const VARIANT* Accountno, VARIANT* Terms) override;
    HRESULT palCurrentEarnings(double aValue, VARIANT_BOOL* aUpdated) override;
    HRESULT palCustomerDiscDate(const VARIANT* Account, double DocDate, double* DiscDate) override;
    HRESULT palValidGL(const VARIANT* GLCode, VARIANT_BOOL* Valid) override;
    HRESULT palValidInventory(const VARIANT* ItemCode, std::int32_t ItemType, VARIANT_BOOL* Valid) override;
    HRESULT palDBList(VARIANT* dbNames) override;
    HRESULT palInvDocumentExists(const VARIANT* CustomerDocNo, VARIANT_BOOL* Exists) override;

private:
    ~Tzyntbpalladium();
    // Returns only an HRESULT, so the text of a caught exception has to travel through
    // m_exceptionText. The body is a template parameter, which lets each lambda be passed without
    // a wrapper; it can be instantiated only where the definition is visible.
    template <typename Body>
    HRESULT Guard(Body&& body);

    // Atomic because COM clients may add and release references from different threads. It
    // protects the count only, not the fields below.
    std::atomic<ULONG> m_refs{1};
    PalladiumLedger m_core;
    // A pointer into this buffer stays valid only until the array is next changed or the object is
    // destroyed, so a client must copy the text if it needs it longer.
    QByteArray m_errorText; // what Get_sqlError gave out
    QString m_exceptionText; // the last exception that escaped a member
    // Shared by all instances, hence atomic, and it needs one definition in a source file.
    // Objects() reads a momentary value that another thread can change straight afterwards.
    static std::atomic<int> s_objects;
};

} // namespace palladium
