/*
 * Gives COM clients read access to a Pastel company's customers, contacts, tax codes, ledger
 * accounts, items and suppliers. A client sets the company path, opens a master, positions by
 * first, next or find, and then reads fields of the current record. Open files, data version and
 * company name are shared by the process; only the path, status code, error text and document
 * number belong to the object. Opening the customer master always detects the version, while the
 * other opens do so only when none is known, so it should come first after a change of company.
 * Closed files mostly answer defaults, with -1 for positioning.
 */
#include "ledger_pastel/zynTBPastel.h"
#include "ledger_pastel/MemberSupport.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDates.h"


#include <exception>

namespace pastel {

using namespace platform::com;

namespace {

// Every later guard rests on this: a file counts as open while its table object exists, whichever
// COM object opened it.
bool IsOpen(PastelFile file) { return TableOf(file) != nullptr; }

// A positioning member: the Btrieve status of the operation, or -1 without the file's object.
short Position(PastelFile file, int16_t (PastelTable::*operation)())
{
    PastelTable* table = TableOf(file);
    // The operation is passed as a member pointer, so GetFirst and GetNext share this one check.
    return table ? (table->*operation)() : -1;
}

// A text member over a file: empty without the file's object, else the reader's text trimmed.
QString Text(PastelFile file, QString (*reader)()) { return IsOpen(file) ? TrimPastel(reader()) : QString(); }
// The line number goes to the reader unchecked, so the range is the reader's to enforce.
QString Line(PastelFile file, QString (*reader)(int), short n) { return IsOpen(file) ? TrimPastel(reader(n)) : QString(); }

// Answered while the tax file is closed; together they span a period wide enough to take in any
// normal document date.
const QDate kFirstTaxDate(1980, 1, 1);
const QDate kLastTaxDate(2999, 12, 31);

} // namespace

// Counts the live objects of both classes of the library. A function-local static avoids any
// question of initialisation order between source files.
std::atomic<int>& LiveObjects()
{
    static std::atomic<int> count{0};
    return count;
}

TzynTBPastel::TzynTBPastel() { ++LiveObjects(); }
TzynTBPastel::~TzynTBPastel() { --LiveObjects(); }

ULONG TzynTBPastel::AddRef() { return ++m_refs; }

ULONG TzynTBPastel::Release()
{
    // Decrement and test use one atomic result, so two threads releasing together cannot both see
    // zero.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TzynTBPastel::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The dispatch and custom interfaces are one object with one pointer, so a client can switch
    // between late and early binding freely.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IzynTBPastel) {
        *object = static_cast<IzynTBPastel*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TzynTBPastel::GetTypeInfoCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TzynTBPastel::GetTypeInfo(std::uint32_t, LCID, void**) { return E_NOTIMPL; }

// Stores version and name for the whole process. Other objects' later opens use this version too,
// even when their path points to another company.
void TzynTBPastel::Detect()
{
    const DetectedVersion found = GetPastelDataVersion(m_companyPath);
    Pastel().PastelDataVersion = found.version;
    Pastel().PastelCompanyName = found.companyName;
}

void TzynTBPastel::DetectWhenNeeded()
{
    // Zero or less means no usable version, so a failed detection (-1) is tried again at the next
    // open. A positive version is kept even if the path has changed since.
    if (Pastel().PastelDataVersion <= 0)
        Detect();
}

// ---- Company -------------------------------------------------------------------------------------

HRESULT TzynTBPastel::put_CompanyPath(VARIANT value)
{
    // Only remembers the path. Files already open stay open and the known version stays in force
    // until the customer master is opened.
    return Guard([&] { m_companyPath = TextOf(value); });
}

HRESULT TzynTBPastel::get_getCompanyData(VARIANT* Value)
{
    ZYN_OUT(Value);
    // Trimmed on the way out only; m_companyPath keeps the spaces it was given.
    return Guard([&] { GiveText(Value, m_companyPath.trimmed()); });
}

HRESULT TzynTBPastel::getCompanyPath(VARIANT* CompanyPath) { return get_getCompanyData(CompanyPath); }

HRESULT TzynTBPastel::get_getCompanyTitle(VARIANT* Value)
{
    ZYN_OUT(Value);
    // Empty until some object in the process has run a detection, and then the name from the
    // latest one, which may be another object's company.
    return Guard([&] { GiveText(Value, TrimPastel(Pastel().PastelCompanyName)); });
}

HRESULT TzynTBPastel::get_DataVersion(short* Value)
{
    ZYN_OUT(Value);
    return Guard([&] {
        // Looks at this object's own folder each time. The name is stored but the version is only
        // reported, so asking does not change the layout used for files already in use.
        const DetectedVersion found = GetPastelDataVersion(m_companyPath);
        Pastel().PastelCompanyName = found.companyName;
        *Value = short(found.version);
    });
}

HRESULT TzynTBPastel::get_getStatusCode(short* Value)
{
    // Set by a failed OpenCustomerMaster; a successful open leaves the old value, so read it only
    // after a failure.
    ZYN_OUT(Value);
    *Value = m_statusCode;
    return S_OK;
}

HRESULT TzynTBPastel::getErrorMsg(VARIANT* ErrMsg)
{
    ZYN_OUT(ErrMsg);
    return Guard([&] { GiveText(ErrMsg, TrimPastel(m_errorMsg)); });
}

HRESULT TzynTBPastel::get_DocumentNo(VARIANT* Value)
{
    ZYN_OUT(Value);
    return Guard([&] { GiveText(Value, m_documentNo); });
}

// ---- Customers and contacts ----------------------------------------------------------------------

HRESULT TzynTBPastel::OpenCustomerMaster(VARIANT_BOOL* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        // Detects without condition, unlike the other opens, which makes this the call that moves
        // the process to a new company's version.
        Detect();
        const auto version = int16_t(Pastel().PastelDataVersion);
        // Customers and contacts are opened as a pair. The contact file is tried only if the
        // customer file opened.
        bool opened = OpenAccMasd(m_companyPath, version);
        if (!opened) {
            m_statusCode = Pastel().PastelLastStatus;
        } else {
            opened = OpenAccDeliv(m_companyPath, version);
        }
        if (!opened) {
            // The status is taken before the closes below, so that they cannot change it.
            m_statusCode = Pastel().PastelLastStatus;
            // Leaves neither file open after a failure, so later members see a closed group and
            // not half of one.
            CloseAccDeliv();
            CloseAccMasd();
        }
        *statuscode = Bool(opened);
    });
}

HRESULT TzynTBPastel::CloseCustomerMaster(VARIANT_BOOL* statuscode)
{
    return Guard([&] {
        CloseAccDeliv();
        CloseAccMasd();
        // The flag is optional here, and closing reports success whether or not the files were
        // open.
        if (statuscode)
            *statuscode = VARIANT_TRUE;
    });
}

HRESULT TzynTBPastel::getCustomerFirst(short* statuscode)
{
    ZYN_OUT(statuscode);
    // Moves the shared customer position; another object reading customers sees the new record as
    // well.
    return Guard([&] { *statuscode = Position(PastelFile::AccMasd, &PastelTable::GetFirst); });
}

HRESULT TzynTBPastel::getCustomerNext(short* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] { *statuscode = Position(PastelFile::AccMasd, &PastelTable::GetNext); });
}

HRESULT TzynTBPastel::FindCustomerAccount(VARIANT Code, short* statuscode)
{
    ZYN_OUT(statuscode);
    // A closed file gives -1; otherwise the seek's status, such as 0 for found or 4 for no such
    // account.
    return Guard([&] { *statuscode = IsOpen(PastelFile::AccMasd) ? SeekCustomer(TextOf(Code)) : -1; });
}

HRESULT TzynTBPastel::LocateCustomerContact(VARIANT Account, VARIANT ContactCode, short* statuscode)
{
    ZYN_OUT(statuscode);
    // Needs both files open. The contact is sought by account and contact code together; a blank
    // code finds the main contact.
    return Guard([&] {
        *statuscode = IsOpen(PastelFile::AccMasd) && IsOpen(PastelFile::AccDeliv)
                          ? SeekDelivery(TextOf(Account), TextOf(ContactCode))
                          : -1;
    });
}

HRESULT TzynTBPastel::getContactNext(short* statuscode)
{
    ZYN_OUT(statuscode);
    // Moves in file order and does not stop at the end of a customer's contacts; the client has to
    // compare getContactAccount.
    return Guard([&] { *statuscode = Position(PastelFile::AccDeliv, &PastelTable::GetNext); });
}

// Defines a member that reads one text field of the current record. The reader runs only if its
// file is open, and otherwise the answer is an empty text with S_OK.
#define ZYN_TEXT_MEMBER(member, file, reader)                                                                          \
    HRESULT TzynTBPastel::member(VARIANT* Value)                                                                       \
    {                                                                                                                  \
        ZYN_OUT(Value);                                                                                                \
        return Guard([&] { GiveText(Value, Text(PastelFile::file, reader)); });                                       \
    }

// AccMasd members follow the customer position and AccDeliv members the contact position. The two
// move separately, so contact fields need a LocateCustomerContact after a change of customer.
ZYN_TEXT_MEMBER(get_getCustomerAccount, AccMasd, ReadCustomerAccount)
ZYN_TEXT_MEMBER(get_getCustomerName, AccMasd, ReadCustomerName)
ZYN_TEXT_MEMBER(getCustomerVATNo, AccMasd, ReadCustomerTaxRef)
ZYN_TEXT_MEMBER(get_getCustomerContact, AccDeliv, ReadContactName)
ZYN_TEXT_MEMBER(get_getCustomerPhone, AccDeliv, ReadContactPhone)
ZYN_TEXT_MEMBER(get_getCustomerFax, AccDeliv, ReadContactFax)
ZYN_TEXT_MEMBER(get_getCustomerEmail, AccDeliv, ReadContactEmail)
ZYN_TEXT_MEMBER(get_getCustomerCell, AccDeliv, ReadContactCell)
ZYN_TEXT_MEMBER(get_getCustomerContactID, AccDeliv, ReadContactCode)
ZYN_TEXT_MEMBER(getContactAccount, AccDeliv, ReadContactAccount)
ZYN_TEXT_MEMBER(get_getCustomerSalesCode, AccDeliv, ReadContactSalesCode)
ZYN_TEXT_MEMBER(get_getCustomerDocContact, AccDeliv, ReadDocContact)
ZYN_TEXT_MEMBER(get_getCustomerDocEmail, AccDeliv, ReadDocEmail)
ZYN_TEXT_MEMBER(get_getCustomerStatContact, AccDeliv, ReadStatContact)
ZYN_TEXT_MEMBER(get_getCustomerStatEmail, AccDeliv, ReadStatEmail)
ZYN_TEXT_MEMBER(get_getNominalCode, AccMas, ReadGLCode)
ZYN_TEXT_MEMBER(get_getNominalTitle, AccMas, ReadGLTitle)
ZYN_TEXT_MEMBER(get_getProductCode, AccPrd, ReadProductCode)
ZYN_TEXT_MEMBER(get_getProductDetails, AccPrd, ReadProductDescription)
ZYN_TEXT_MEMBER(get_getSupplierName, AccMasc, ReadSupplierName)

HRESULT TzynTBPastel::get_getCustomerAddress(short Addressnr, VARIANT* Value)
{
    ZYN_OUT(Value);
    return Guard([&] { GiveText(Value, Line(PastelFile::AccMasd, ReadCustomerAddressLine, Addressnr)); });
}

HRESULT TzynTBPastel::get_getCustomerDelivery(short Addressnr, VARIANT* Value)
{
    ZYN_OUT(Value);
    // Delivery lines come from the contact record, not from the customer record as the address
    // lines do.
    return Guard([&] { GiveText(Value, Line(PastelFile::AccDeliv, ReadDeliveryLine, Addressnr)); });
}

HRESULT TzynTBPastel::get_getCustomerBlocked(VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    // The open check comes first, so the reader is never called on a closed file, which answers
    // not blocked.
    return Guard([&] { *Value = Bool(IsOpen(PastelFile::AccMasd) && ReadCustomerBlocked()); });
}

// ---- Tax codes -----------------------------------------------------------------------------------

HRESULT TzynTBPastel::OpenTaxTable(VARIANT_BOOL* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        // Uses a version already known, so after a change of company the customer master has to be
        // opened before this.
        DetectWhenNeeded();
        const auto version = int16_t(Pastel().PastelDataVersion);
        // The descriptions are not tried if the rates failed to open.
        const bool opened = OpenAccPrmTx(m_companyPath, version) && OpenAccTDesc(m_companyPath, version);
        // Rates and descriptions stand or fall together, so a half-opened pair is closed again.
        // The status code is not updated here.
        if (!opened) {
            CloseAccPrmTx();
            CloseAccTDesc();
        }
        *statuscode = Bool(opened);
    });
}

HRESULT TzynTBPastel::CloseTaxTable()
{
    return Guard([&] {
        CloseAccPrmTx();
        CloseAccTDesc();
    });
}

HRESULT TzynTBPastel::get_getTaxPercentage(short TaxCode, double* Value)
{
    ZYN_OUT(Value);
    // A closed file answers 0, the same as a code without a rate, so the rate alone does not tell
    // the two apart.
    return Guard([&] { *Value = IsOpen(PastelFile::AccPrmTx) ? TaxRateOfCode(TaxCode) : 0.0; });
}

HRESULT TzynTBPastel::get_getTaxTitle(short TaxCode, VARIANT* Value)
{
    ZYN_OUT(Value);
    return Guard([&] {
        QString title;
        if (PastelTable* table = TableOf(PastelFile::AccTDesc)) {
            // Loads the first record, from which the reader picks the title by tax code. Without
            // this the buffer might hold nothing yet.
            table->GetFirst();
            title = TrimPastel(ReadTaxTitle(TaxCode));
        }
        GiveText(Value, title);
    });
}

namespace {
// A date of a tax code: read from the tax record, or the given default when the file is not open.
DATE TaxDate(short taxCode, QDate (*reader)(int), const QDate& closed)
{
    // Three outcomes: the default for a closed file, the stored date, or 0.0 when the record has
    // no valid date. As an OLE date 0.0 is 30 December 1899.
    PastelTable* table = TableOf(PastelFile::AccPrmTx);
    if (!table)
        return ToOleDate(closed);
    table->GetFirst();
    const QDate date = reader(taxCode);
    return date.isValid() ? ToOleDate(date) : 0.0;
}
} // namespace

HRESULT TzynTBPastel::getTaxStartDate(short TaxCode, DATE* TaxDate)
{
    ZYN_OUT(TaxDate);
    // The pastel:: prefix is needed because the parameter TaxDate hides the helper of the same
    // name.
    return Guard([&] { *TaxDate = pastel::TaxDate(TaxCode, ReadTaxStartDate, kFirstTaxDate); });
}

HRESULT TzynTBPastel::getTaxEndDate(short TaxCode, DATE* TaxDate)
{
    ZYN_OUT(TaxDate);
    return Guard([&] { *TaxDate = pastel::TaxDate(TaxCode, ReadTaxEndDate, kLastTaxDate); });
}

// ---- General-ledger accounts ---------------------------------------------------------------------

HRESULT TzynTBPastel::OpenNominalMaster(VARIANT_BOOL* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        // Opens with the process's current version. If that belongs to another company, the
        // records are read at the wrong offsets until the customer master is opened and this is
        // called again.
        DetectWhenNeeded();
        *statuscode = Bool(OpenAccMas(m_companyPath, int16_t(Pastel().PastelDataVersion)));
    });
}

HRESULT TzynTBPastel::CloseNominalMaster()
{
    return Guard([] { CloseAccMas(); });
}

HRESULT TzynTBPastel::getNominalFirst(short* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] { *statuscode = Position(PastelFile::AccMas, &PastelTable::GetFirst); });
}

HRESULT TzynTBPastel::getNominalNext(short* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] { *statuscode = Position(PastelFile::AccMas, &PastelTable::GetNext); });
}

HRESULT TzynTBPastel::FindNominalCode(VARIANT GLCode, short* statuscode)
{
    ZYN_OUT(statuscode);
    // The code must have the length the data version uses, for instance 840000 in version 1 and
    // 8400000 in version 8.
    return Guard([&] { *statuscode = IsOpen(PastelFile::AccMas) ? SeekGLAccount(TextOf(GLCode)) : -1; });
}

HRESULT TzynTBPastel::get_getNominalBlocked(VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    return Guard([&] { *Value = Bool(ReadGLBlocked()); });
}

// ---- Items ---------------------------------------------------------------------------------------

HRESULT TzynTBPastel::OpenProductMaster(VARIANT_BOOL* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        DetectWhenNeeded();
        *statuscode = Bool(OpenAccPrd(m_companyPath, int16_t(Pastel().PastelDataVersion)));
    });
}

HRESULT TzynTBPastel::CloseProductMaster()
{
    return Guard([] { CloseAccPrd(); });
}

HRESULT TzynTBPastel::getProductFirst(short* statuscode)
{
    ZYN_OUT(statuscode);
    // Items have a position of their own, so walking them does not disturb customers or ledger
    // accounts.
    return Guard([&] { *statuscode = Position(PastelFile::AccPrd, &PastelTable::GetFirst); });
}

HRESULT TzynTBPastel::getProductNext(short* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] { *statuscode = Position(PastelFile::AccPrd, &PastelTable::GetNext); });
}

HRESULT TzynTBPastel::FindProductCode(VARIANT Productcode, short* statuscode)
{
    ZYN_OUT(statuscode);
    // A blank code answers 4, not found, like an unknown one.
    return Guard([&] { *statuscode = IsOpen(PastelFile::AccPrd) ? SeekProduct(TextOf(Productcode)) : -1; });
}

HRESULT TzynTBPastel::get_getProductBlocked(VARIANT_BOOL* Value)
{
    ZYN_OUT(Value);
    // Not blocked is the answer for a closed file, so check that the open succeeded before relying
    // on it.
    return Guard([&] { *Value = Bool(IsOpen(PastelFile::AccPrd) && ReadProductBlocked()); });
}

// ---- Suppliers -----------------------------------------------------------------------------------

HRESULT TzynTBPastel::OpenSupplierMaster(VARIANT_BOOL* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        // Like the tax, account and item opens, this detects only when no version is known.
        DetectWhenNeeded();
        *statuscode = Bool(OpenAccMasc(m_companyPath, int16_t(Pastel().PastelDataVersion)));
    });
}

HRESULT TzynTBPastel::CloseSupplierMaster(VARIANT_BOOL* statuscode)
{
    return Guard([&] {
        // Closes the file for the whole process, so other objects lose their supplier record too.
        CloseAccMasc();
        if (statuscode)
            *statuscode = VARIANT_TRUE;
    });
}

HRESULT TzynTBPastel::FindSupplierCode(VARIANT Code, short* Status)
{
    ZYN_OUT(Status);
    // Suppliers can be reached only by code, as there is no first or next for them; the name is
    // then read from the record found.
    return Guard([&] { *Status = IsOpen(PastelFile::AccMasc) ? SeekSupplier(TextOf(Code)) : -1; });
}

} // namespace pastel
