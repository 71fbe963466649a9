/*
 * Exposes the masters, tax table and documents of a Pastel company as a COM automation object.
 * Early-bound clients call the interface members directly; late-bound ones go through
 * GetIDsOfNames and Invoke, which end in the same members. The customer-change and document
 * members do their work inside Guard, so an exception leaves them as E_FAIL, while an expected
 * refusal comes back under S_OK in the out value, m_statusCode or m_errorMsg. CompanyPath has to
 * be set before the document members, because they hand m_companyPath to the core functions. Path,
 * status, document user and texts belong to the single object, unlike the shared tables.
 */
#pragma once
// The automation object of the Pastel ledger server: reads the masters of a Pastel company
// through the process-wide table objects that every object of the library shares.
#include "ledger/IzynTBPastel.h"
#include "ledger_pastel/core/CustomerChanges.h"
#include "platform/com/ErrorInfo.h"

#include <QString>

#include <atomic>
#include <exception>

namespace pastel {

using namespace ledger;
using platform::com::IID;
using platform::com::ULONG;

// Objects of the library alive now (for DllCanUnloadNow).
std::atomic<int>& LiveObjects();

// Being final and having a private destructor, the class can be neither derived from nor deleted
// from outside, so its lifetime is left to the reference count.
class TzynTBPastel final : public IzynTBPastel {
public:
    TzynTBPastel();

    // IUnknown, IDispatch
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, platform::com::LCID locale, void** typeInfo) override;
    HRESULT GetIDsOfNames(const IID& iid, platform::com::OLECHAR** names, std::uint32_t count, platform::com::LCID locale,
                          platform::com::DISPID* ids) override;
    HRESULT Invoke(platform::com::DISPID member, const IID& iid, platform::com::LCID locale, std::uint16_t flags,
                   platform::com::DISPPARAMS* params, VARIANT* result, platform::com::EXCEPINFO* exception,
                   std::uint32_t* argError) override;

    // IzynTBPastel
    HRESULT OpenCustomerMaster(VARIANT_BOOL* statuscode) override;
    HRESULT CloseCustomerMaster(VARIANT_BOOL* statuscode) override;
    HRESULT getCustomerFirst(short* statuscode) override;
    HRESULT getCustomerNext(short* statuscode) override;
    // Late-bound callers know this as the write-only property CompanyPath, without the put_
    // prefix; reading the path back is the separate method getCompanyPath.
    HRESULT put_CompanyPath(VARIANT value) override;
    HRESULT get_getCustomerAccount(VARIANT* Value) override;
    HRESULT get_getCustomerName(VARIANT* Value) override;
    HRESULT LocateCustomerContact(VARIANT Account, VARIANT ContactCode, short* statuscode) override;
    HRESULT get_getCustomerAddress(short Addressnr, VARIANT* Value) override;
    HRESULT get_getCustomerDelivery(short Addressnr, VARIANT* Value) override;
    HRESULT get_getCustomerContact(VARIANT* Value) override;
    HRESULT get_getCustomerPhone(VARIANT* Value) override;
    HRESULT get_getCustomerFax(VARIANT* Value) override;
    HRESULT get_getCustomerEmail(VARIANT* Value) override;
    HRESULT get_getCustomerCell(VARIANT* Value) override;
    HRESULT OpenTaxTable(VARIANT_BOOL* statuscode) override;
    HRESULT CloseTaxTable() override;
    HRESULT get_getTaxPercentage(short TaxCode, double* Value) override;
    HRESULT get_getTaxTitle(short TaxCode, VARIANT* Value) override;
    HRESULT OpenNominalMaster(VARIANT_BOOL* statuscode) override;
    HRESULT CloseNominalMaster() override;
    HRESULT getNominalFirst(short* statuscode) override;
    HRESULT getNominalNext(short* statuscode) override;
    HRESULT get_getNominalCode(VARIANT* Value) override;
    HRESULT get_getNominalTitle(VARIANT* Value) override;
    HRESULT FindNominalCode(VARIANT GLCode, short* statuscode) override;
    HRESULT FindCustomerAccount(VARIANT Code, short* statuscode) override;
    HRESULT get_getCustomerContactID(VARIANT* Value) override;
    HRESULT getContactNext(short* statuscode) override;
    HRESULT getContactAccount(VARIANT* Value) override;
    HRESULT OpenProductMaster(VARIANT_BOOL* statuscode) override;
    HRESULT CloseProductMaster() override;
    HRESULT getProductFirst(short* statuscode) override;
    HRESULT getProductNext(short* statuscode) override;
    HRESULT FindProductCode(VARIANT Productcode, short* statuscode) override;
    HRESULT get_getProductCode(VARIANT* Value) override;
    HRESULT get_getProductDetails(VARIANT* Value) override;
    HRESULT get_getCustomerBlocked(VARIANT_BOOL* Value) override;
    HRESULT get_getProductBlocked(VARIANT_BOOL* Value) override;
    HRESULT get_getNominalBlocked(VARIANT_BOOL* Value) override;
    HRESULT getTaxStartDate(short TaxCode, DATE* TaxDate) override;
    HRESULT getTaxEndDate(short TaxCode, DATE* TaxDate) override;
    HRESULT get_getCompanyTitle(VARIANT* Value) override;
    HRESULT get_getCompanyData(VARIANT* Value) override;
    // Passes on whether the contact was changed too, and forgets that mark only when the status is
    // 0, so a post that failed can be repeated.
    HRESULT postCustomer(short* statuscode) override;
    HRESULT put_setCustomerName(VARIANT value) override;
    HRESULT get_getStatusCode(short* Value) override;
    // Writes one address line per call, the line being chosen by AddressNo; the setters without
    // lines pass 0 in its place.
    HRESULT put_setCustomerPostal(short AddressNo, VARIANT value) override;
    HRESULT put_setCustomerDelivery(short AddressNo, VARIANT value) override;
    HRESULT put_setCustomerCell(VARIANT value) override;
    HRESULT put_setCustomerContact(VARIANT value) override;
    HRESULT put_setCustomerEmail(VARIANT value) override;
    HRESULT put_setCustomerFax(VARIANT value) override;
    HRESULT put_setCustomerPhone(VARIANT value) override;
    HRESULT get_getCustomerSalesCode(VARIANT* Value) override;
    HRESULT CreateDocumentHeader(VARIANT Accountnr, DATE DocumentDate, short DocumentType, short UserID,
                                 VARIANT_BOOL UseBillNo, VARIANT BillNo, VARIANT CustomerRef, VARIANT SalesCode,
                                 VARIANT_BOOL* Value) override;
    // Works on the number given in DocumentNo, not on the one kept from the last
    // CreateDocumentHeader, and leaves that kept number alone.
    HRESULT CreateDocumentLine(VARIANT Accountnr, DATE DocumentDate, VARIANT DocumentNo, short DocumentType, short UserID,
                               VARIANT DocumentLine, VARIANT SalesCode, VARIANT_BOOL* Value) override;
    HRESULT DocumentLineNo(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Value) override;
    HRESULT DocumentTotal(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* DocUpdated) override;
    HRESULT DocumentHCTotal(VARIANT DocumentNo, short DocumentType, double* Value) override;
    HRESULT DocumentHCTax(VARIANT DocumentNo, short DocumentType, double* Value) override;
    HRESULT get_DocumentNo(VARIANT* Value) override;
    HRESULT getCustomerVATNo(VARIANT* Value) override;
    // DocumentType is a 32-bit int here, while the other document members take a short; the
    // dispatch entry must read it with the matching width.
    HRESULT get_getOpenItemAlloc(VARIANT DC, VARIANT AccountNo, VARIANT DocumentNo, int DocumentType,
                                 double* Allocated) override;
    HRESULT get_DataVersion(short* Value) override;
    HRESULT getCompanyPath(VARIANT* CompanyPath) override;
    // Has no user argument: the number is taken for the user of the last CreateDocumentHeader or
    // CreateDocumentLine on this object, or for user 0 when neither has run yet.
    HRESULT getDocumentNo(short DocumentType, VARIANT_BOOL Increment, VARIANT* DocumentNo) override;
    // Fails with E_FAIL when the answer cannot be found out, so the out value counts only after a
    // successful return.
    HRESULT PostedDocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* isPosted) override;
    HRESULT DocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Result) override;
    HRESULT getErrorMsg(VARIANT* ErrMsg) override;
    HRESULT get_getCustomerDocContact(VARIANT* Value) override;
    HRESULT get_getCustomerDocEmail(VARIANT* Value) override;
    HRESULT get_getCustomerStatContact(VARIANT* Value) override;
    HRESULT get_getCustomerStatEmail(VARIANT* Value) override;
    HRESULT OpenSupplierMaster(VARIANT_BOOL* statuscode) override;
    HRESULT CloseSupplierMaster(VARIANT_BOOL* statuscode) override;
    HRESULT FindSupplierCode(VARIANT Code, short* Status) override;
    HRESULT get_getSupplierName(VARIANT* Name) override;
    // Gives the lines as one text with CR LF between them, not as an array.
    HRESULT DocumentLines(VARIANT DocumentNo, short DocumentType, VARIANT* Lines) override;

    // The text of the last failure of a member of this object.
    QString lastFailure() const { return m_failure; }

private:
    // Private, so that an object on the stack or a delete from outside does not compile; either
    // would ignore references that clients still hold.
    ~TzynTBPastel();

    // Runs the member; an escaping exception becomes E_FAIL with its text kept for Invoke and left
    // as the thread's error information for an early-bound caller.
    template <typename Body>
    HRESULT Guard(Body body)
    {
        // S_OK means only that the body ran to its end. A body that returns early after a refusal,
        // as SetCustomer does, also ends here, so refusals need their own sign. The bodies capture
        // locals by reference, which holds because they run before Guard returns.
        try {
            body();
            return platform::com::S_OK;
        } catch (const std::exception& e) {
            // The text is copied because what() points into the exception, which is gone once the
            // handler ends. It is read as UTF-8, so messages thrown inside a body should be UTF-8
            // too.
            m_failure = QString::fromUtf8(e.what());
            platform::com::SetErrorInfo(QString::fromUtf16(ProgID_zynTBPastel), m_failure);
            return platform::com::E_FAIL;
        }
    }
    // One customer setter: the field written, or StatusCode -1 when it cannot be.
    HRESULT SetCustomer(CustomerField field, short lineNo, const VARIANT& value);
    // Detects the data version of CompanyPath into the process-wide state.
    void Detect();
    // Detection only while the process has no data version yet.
    void DetectWhenNeeded();

    // Starts at 1: the creator owns the first reference and must release it or pass it on.
    std::atomic<ULONG> m_refs{1};
    // Handed to the core functions on every document call, so a changed path takes effect with the
    // next call.
    QString m_companyPath;
    // Set to -1 by a customer setter that could not write its field; that setter still returns
    // S_OK.
    short m_statusCode = 0;
    // Number from the last CreateDocumentHeader; emptied at the start of each such call, so a
    // failed one does not leave the number of an earlier document behind.
    QString m_documentNo;
    // The Pastel user of this object's last document member: the user its numbers are taken for.
    short m_documentUser = 0;
    // A contact setter changed the current contact since the last postCustomer.
    bool m_contactChanged = false;
    // Text of problems reported without an exception, such as a refused document; m_failure below
    // holds the text of exceptions.
    QString m_errorMsg;
    QString m_failure;
};

} // namespace pastel
