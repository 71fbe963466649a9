// The document members of the Pastel automation object: headers and lines, numbers, line
// numbering and totals, existence tests and allocations (ledger_pastel/core/PastelDocuments.h).
#include "ledger_pastel/MemberSupport.h"
#include "ledger_pastel/zynTBPastel.h"

#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/PastelDocuments.h"

#include <stdexcept>

namespace pastel {

using namespace platform::com;

namespace {

// Meant to be called inside Guard, which turns the exception into E_FAIL with this message.
QDate DocumentDateOf(DATE value)
{
    // An OLE date counts days in a double, with the time of day in the fraction: 2.25 is six in
    // the morning of day 2. The QDate keeps the day only.
    const QDate date = FromOleDate(value);
    if (!date.isValid())
        throw std::invalid_argument("The document date is not a valid date.");
    return date;
}

} // namespace

// Collects the arguments into a HeaderRequest, lets the core function create the header and
// spreads the outcome over the out value, m_documentNo and m_errorMsg.
HRESULT TzynTBPastel::CreateDocumentHeader(VARIANT Accountnr, DATE DocumentDate, short DocumentType, short UserID,
                                           VARIANT_BOOL UseBillNo, VARIANT BillNo, VARIANT CustomerRef,
                                           VARIANT SalesCode, VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    *Value = VARIANT_FALSE;
    // Cleared before anything can throw, so that after a bad date no number of an earlier document
    // is left.
    m_documentNo.clear();
    return Guard([&] {
        HeaderRequest request;
        request.account = TextOf(Accountnr);
        request.date = DocumentDateOf(DocumentDate);
        request.documentType = DocumentType;
        request.userId = UserID;
        // Any value other than 0 counts as true, so a client that passes 1 gets the same as one
        // that passes -1.
        request.useBillNo = UseBillNo != VARIANT_FALSE;
        request.billNo = TextOf(BillNo);
        request.customerRef = TextOf(CustomerRef);
        request.salesCode = TextOf(SalesCode);
        // Remembered for getDocumentNo. It is set after the conversions but before the core call,
        // so an invalid date keeps the previous user while a refused header already switches to
        // the new one.
        m_documentUser = UserID;
        // The namespace is needed: inside the class the plain name would find this member and not
        // the free function.
        const DocumentOutcome outcome = pastel::CreateDocumentHeader(m_companyPath, request);
        // Only a non-empty error replaces the text; a successful call leaves an earlier message
        // standing.
        if (!outcome.error.isEmpty())
            m_errorMsg = outcome.error;
        m_documentNo = outcome.documentNo;
        *Value = Bool(outcome.done);
    });
}

HRESULT TzynTBPastel::CreateDocumentLine(VARIANT Accountnr, DATE DocumentDate, VARIANT DocumentNo, short DocumentType,
                                         short UserID, VARIANT DocumentLine, VARIANT, VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    *Value = VARIANT_FALSE;
    // Same course as for a header, except that m_documentNo is not touched, since the caller names
    // the document.
    return Guard([&] {
        LineRequest request;
        request.account = TextOf(Accountnr);
        request.date = DocumentDateOf(DocumentDate);
        request.documentNo = TextOf(DocumentNo);
        request.documentType = DocumentType;
        request.userId = UserID;
        request.lineText = TextOf(DocumentLine);
        m_documentUser = UserID;
        const DocumentOutcome outcome = pastel::CreateDocumentLine(m_companyPath, request);
        if (!outcome.error.isEmpty())
            m_errorMsg = outcome.error;
        *Value = Bool(outcome.done);
    });
}

HRESULT TzynTBPastel::DocumentLineNo(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    *Value = VARIANT_FALSE;
    // False with S_OK means the core function declined; an exception also leaves false, but with
    // E_FAIL.
    return Guard([&] { *Value = Bool(NumberDocumentLines(m_companyPath, TextOf(DocumentNo), DocumentType)); });
}

HRESULT TzynTBPastel::DocumentTotal(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* DocUpdated)
{
    ZYN_OUT(DocUpdated);
    *DocUpdated = VARIANT_FALSE;
    return Guard([&] { *DocUpdated = Bool(TotalDocument(m_companyPath, TextOf(DocumentNo), DocumentType)); });
}

HRESULT TzynTBPastel::DocumentHCTotal(VARIANT DocumentNo, short DocumentType, double* Value)
{
    ZYN_OUT(Value);
    *Value = 0;
    // The last argument chooses between total and tax: false here, true in DocumentHCTax.
    return Guard([&] { *Value = DocumentHomeTotal(m_companyPath, TextOf(DocumentNo), DocumentType, false); });
}

HRESULT TzynTBPastel::DocumentHCTax(VARIANT DocumentNo, short DocumentType, double* Value)
{
    ZYN_OUT(Value);
    *Value = 0;
    return Guard([&] { *Value = DocumentHomeTotal(m_companyPath, TextOf(DocumentNo), DocumentType, true); });
}

HRESULT TzynTBPastel::getDocumentNo(short DocumentType, VARIANT_BOOL Increment, VARIANT* DocumentNo)
{
    ZYN_OUT(DocumentNo);
    return Guard([&] {
        // Stored first so that the caller finds an empty text, not an undefined value, if taking
        // the number throws.
        GiveText(DocumentNo, QString());
        // With Increment false the same call is made without asking for the counter to move on;
        // the user comes from the last header or line call.
        GiveText(DocumentNo, NextDocumentNumber(m_companyPath, DocumentType, m_documentUser, Increment != VARIANT_FALSE));
    });
}

HRESULT TzynTBPastel::PostedDocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* isPosted)
{
    ZYN_OUT(isPosted);
    *isPosted = VARIANT_FALSE;
    return Guard([&] {
        // Three answers are possible: no value when it cannot be told, otherwise true or false.
        // The final false sets this test apart from DocumentExists, which passes true.
        const std::optional<bool> found = HeaderExists(m_companyPath, TextOf(DocumentNo), DocumentType, false);
        // Not knowing is no answer: the caller must not take the document for posted, nor for new.
        if (!found)
            throw std::runtime_error(documentmessage::OpenFailed.toStdString());
        *isPosted = Bool(*found);
    });
}

HRESULT TzynTBPastel::DocumentExists(VARIANT DocumentNo, short DocumentType, VARIANT_BOOL* Result)
{
    ZYN_OUT(Result);
    *Result = VARIANT_FALSE;
    return Guard([&] { *Result = Bool(HeaderExists(m_companyPath, TextOf(DocumentNo), DocumentType, true).value_or(false)); });
}

HRESULT TzynTBPastel::DocumentLines(VARIANT DocumentNo, short DocumentType, VARIANT* Lines)
{
    ZYN_OUT(Lines);
    return Guard([&] {
        // Makes the out value a valid empty text before the throw below can happen.
        GiveText(Lines, QString());
        const std::optional<QStringList> lines = DocumentLineTexts(m_companyPath, TextOf(DocumentNo), DocumentType);
        // Not knowing is no answer: the caller must not take the document for one without lines.
        if (!lines)
            throw std::runtime_error(documentmessage::OpenFailed.toStdString());
        // The separator stands only between lines: "A" and "B" give "A", CR LF, "B" with nothing
        // after it. A document without lines gives an empty text with S_OK, so only the return
        // code separates it from a failure.
        GiveText(Lines, lines->join(QStringLiteral("\r\n")));
    });
}

HRESULT TzynTBPastel::get_getOpenItemAlloc(VARIANT DC, VARIANT AccountNo, VARIANT DocumentNo, int DocumentType,
                                           double* Allocated)
{
    ZYN_OUT(Allocated);
    *Allocated = 0;
    return Guard([&] {
        // The answer stays 0 when the open-item file cannot be read; the error text tells a caller
        // that must not take that for "nothing allocated".
        const std::optional<double> allocated =
            OpenItemAllocation(m_companyPath, TextOf(DC), TextOf(AccountNo), TextOf(DocumentNo), DocumentType);
        // Nothing is thrown here, so the call returns S_OK with 0, unlike DocumentLines, which
        // fails when it has no answer.
        if (!allocated)
            m_errorMsg = documentmessage::OpenFailed;
        *Allocated = allocated.value_or(0);
    });
}

} // namespace pastel
