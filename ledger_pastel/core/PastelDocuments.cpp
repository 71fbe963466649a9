/*
 * Creates document headers and lines, numbers and totals documents, and answers questions about
 * them for one company folder. The usual path builds a FileSession, which fills the process-wide
 * state and opens the tables, and for writing a DocumentTransaction on one of them. The record
 * helpers get no table argument and work through that shared state. Locals are destroyed in
 * reverse order, so the session must be declared before the transaction: an uncommitted
 * transaction is then aborted while its files are still open.
 */
#include "ledger_pastel/core/PastelDocuments.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/DocumentHeaderRecord.h"
#include "ledger_pastel/core/DocumentLineRecord.h"
#include "ledger_pastel/core/DocumentLineText.h"
#include "ledger_pastel/core/DocumentNumbers.h"
#include "ledger_pastel/core/DocumentPeriods.h"
#include "ledger_pastel/core/DocumentTotals.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/SharedReaders.h"

#include <stdexcept>
#include <vector>

namespace pastel {

namespace {

// One pair of open and close routines, which may serve several files: OpenAccHist provides the
// line file as well as the header file, so AccHistL is used below without an entry of its own.
struct FileGroup {
    bool (*open)(const QString&, int16_t);
    void (*close)();
    PastelFile file; // the group's first file
};

// The files every document member opens, in order.
const std::vector<FileGroup>& DocumentFileSet()
{
    static const std::vector<FileGroup> set{
        {OpenAccMasd, CloseAccMasd, PastelFile::AccMasd},    {OpenAccHist, CloseAccHist, PastelFile::AccHistH},
        {OpenAccPrmSt, CloseAccPrmSt, PastelFile::AccPrmSt}, {OpenAccPrmSy, CloseAccPrmSy, PastelFile::AccPrmSy},
        {OpenAccPrd, CloseAccPrd, PastelFile::AccPrd},       {OpenAccMas, CloseAccMas, PastelFile::AccMas},
        {OpenAccPrmGl, CloseAccPrmGl, PastelFile::AccPrmGl}, {OpenAccStore, CloseAccStore, PastelFile::AccStore},
        {OpenAccGrp, CloseAccGrp, PastelFile::AccGrp},       {OpenAccPrdQ, CloseAccPrdQ, PastelFile::AccPrdQ},
        {OpenAccICat, CloseAccICat, PastelFile::AccICat},    {OpenAccMasc, CloseAccMasc, PastelFile::AccMasc},
        {OpenAccUser, CloseAccUser, PastelFile::AccUser},    {OpenAccFCurr, CloseAccFCurr, PastelFile::AccFCurr},
        {OpenAccDeliv, CloseAccDeliv, PastelFile::AccDeliv}, {OpenAccSale, CloseAccSale, PastelFile::AccSale},
        {OpenAccPrmTx, CloseAccPrmTx, PastelFile::AccPrmTx}, {OpenAccTDesc, CloseAccTDesc, PastelFile::AccTDesc},
        {OpenAccPrmDc, CloseAccPrmDc, PastelFile::AccPrmDc},
    };
    return set;
}

const std::vector<FileGroup>& HistoryFiles()
{
    static const std::vector<FileGroup> set{{OpenAccHist, CloseAccHist, PastelFile::AccHistH}};
    return set;
}

const std::vector<FileGroup>& OpenItemFiles()
{
    static const std::vector<FileGroup> set{{OpenAccOI, CloseAccOI, PastelFile::AccOI}};
    return set;
}

const std::vector<FileGroup>& NumberFiles()
{
    static const std::vector<FileGroup> set{{OpenAccUser, CloseAccUser, PastelFile::AccUser},
                                            {OpenAccPrmSt, CloseAccPrmSt, PastelFile::AccPrmSt}};
    return set;
}

// Detects the company's data version, opens the groups as the process-wide objects and, when it
// ends, aborts a transaction still open and closes every group again (whoever opened them). The
// company folder is read once for all of it; with openOnFirstUse a file whose last open still holds
// is opened when the member first uses it (CompanyFolderLook).
class FileSession {
public:
    // m_look is initialised before the body runs, so it exists when the version is detected and
    // the files are opened. With openOnFirstUse a true opened() right after construction is
    // provisional, which is why commit and Failure ask again.
    FileSession(const QString& companyPath, const std::vector<FileGroup>& groups, bool openOnFirstUse = false)
        : m_look(companyPath, openOnFirstUse), m_groups(groups)
    {
        const DetectedVersion found = GetPastelDataVersion(companyPath);
        Pastel().PastelDataVersion = found.version;
        Pastel().PastelCompanyName = found.companyName;
        const auto version = int16_t(found.version);
        for (const FileGroup& g : m_groups) {
            // A version 1 company has no stores: their file is not there to open.
            const bool absent = g.file == PastelFile::AccStore && RecordLength(g.file, version) == 0;
            // The loop goes on after a failure, so the remaining groups are still tried. AccStore
            // has length 0 in version 1 and also in a version such as 12, which has no layouts;
            // its failed open does not count in either case.
            if (!g.open(companyPath, version) && !absent)
                m_opened = false;
        }
    }
    ~FileSession()
    {
        // Only an object that was opened can be in a transaction.
        for (const auto& table : Pastel().tables) {
            // The tables are read directly and not through TableOf, which would open a file left
            // for its first use just to have it closed again.
            if (table && table->InTransaction())
                table->AbortTran();
        }
        // A session made inside another one would close the outer one's groups here, so sessions
        // on the same files must not be nested.
        for (const FileGroup& g : m_groups)
            g.close();
    }
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    // Every file opened, those opened on first use so far included.
    bool opened() const { return m_opened && !OpenFailedOnFirstUse(); }

private:
    CompanyFolderLook m_look;
    // Only a reference, so the list must outlive the session; the function-local statics above do,
    // a temporary would not.
    const std::vector<FileGroup>& m_groups;
    bool m_opened = true;
};

// One Btrieve transaction begun on a file's object; aborted unless committed.
class DocumentTransaction {
public:
    // Needs the file's table object, so a session that has opened it must exist. When BeginTran
    // fails, the exception leaves the calling member and the session's destructor still closes the
    // files.
    explicit DocumentTransaction(PastelFile file) : m_table(*TableOf(file))
    {
        if (m_table.BeginTran() != 0)
            throw std::runtime_error("A Btrieve transaction could not be begun on " +
                                     PastelFileName(file).toStdString() + " (status " +
                                     std::to_string(m_table.GetLastStatus()) + ")");
    }
    // A return or an exception without a commit ends here, so the callers need no abort of their
    // own.
    ~DocumentTransaction()
    {
        if (m_table.InTransaction())
            m_table.AbortTran();
    }
    DocumentTransaction(const DocumentTransaction&) = delete;
    DocumentTransaction& operator=(const DocumentTransaction&) = delete;

    // Ends the transaction: true when every write is in the files. A member one of whose files did
    // not open when first used ends nothing: the transaction is aborted.
    bool commit(const FileSession& files) { return files.opened() && m_table.EndTran() == 0; }

private:
    PastelTable& m_table;
};

// The messages passed here end in a blank, so status 5 gives "Failed to add Document Header 5".
// Call it before another operation on that table can change its last status.
QString WithStatus(const QString& message, PastelFile file) { return message + QString::number(TableOf(file)->GetLastStatus()); }

// What stopped the member: a file that did not open when it was first used, else `message`.
QString Failure(const FileSession& files, const QString& message)
{
    return files.opened() ? message : documentmessage::OpenFailed;
}

TDocumentHeader HeaderOf(const HeaderRequest& request, const QString& number)
{
    TDocumentHeader h;
    h.DocNo = number;
    h.DocType = request.documentType;
    h.Mark1 = QString(QChar(0));
    h.Mark2 = QStringLiteral(" ");
    h.Account = TrimPastel(request.account);
    h.DocDate = request.date;
    h.CustomerRef = TrimPastel(request.customerRef);
    // The readers below get no account: they work on the records these two seeks have positioned,
    // so both seeks must come first. The exchange rate depends on them too, through the customer's
    // currency.
    SeekCustomer(h.Account);
    SeekDelivery(h.Account, QString());
    h.SalesCode = TrimPastel(request.salesCode);
    if (h.SalesCode.isEmpty())
        h.SalesCode = ReadContactSalesCode();
    h.DueDate = CustomerDueDate(request.date);
    h.ContactPhone = ReadContactPhone();
    h.ContactName = ReadContactName();
    h.ContactFax = ReadContactFax();
    h.ExchangeRate = ReadExchangeRate(ReadCustomerCurrency(), request.date);
    return h;
}

// Gives the trimmed bill number or takes the user's next number. The second way advances the
// stored number, so it must run inside a transaction and after PastelUserID and SharedNumbering
// are set. A type without a slot gives an empty string, which CreateDocumentHeader reports as
// NoNumber.
QString NumberOf(const HeaderRequest& request)
{
    if (request.useBillNo)
        return TrimPastel(request.billNo);
    const int slot = NumberSlotOfDocumentType(request.documentType);
    return slot < 0 ? QString() : TrimPastel(ReadUserDocumentNumber(slot, true));
}

TDocumentLine LineOf(const LineRequest& request, const DocumentLineFields& fields)
{
    TDocumentLine l;
    l.LineUserID = Pastel().PastelUserID;
    l.LineDocNo = TrimPastel(request.documentNo);
    l.LineDocType = request.documentType;
    l.Quantity = fields.quantity;
    l.UnitPrice = fields.unitAmount;
    // The line's amount is exclusive of tax: its inclusive price is the amount with its tax, so that
    // an account with inclusive prices gets the same line from every data version.
    l.UnitPriceInclusive = InclusiveUnitPrice(TrimPastel(request.account), fields.unitAmount, int16_t(fields.taxCode));
    // SeekProduct returns 0 when the code names a product. For another code the product readers
    // are not called at all: the unit stays empty and the discount type is 3.
    const bool item = SeekProduct(fields.code) == 0;
    l.UnitSize = item ? ReadProductUnit() : QString();
    l.DiscountType = item ? ReadProductDiscountType() : int16_t(3);
    l.TaxCode = int16_t(fields.taxCode);
    l.Code = fields.code;
    l.Description = fields.description;
    l.LineType = fields.lineType;
    // DefaultStoreCode is not told which user is meant, so the user's record has to be positioned
    // just before it.
    SeekPastelUser(Pastel().PastelUserID);
    l.StoreCode = DefaultStoreCode();
    return l;
}

} // namespace

// The limit applies after trimming: INV00012 with blanks around it has 8 characters and fits,
// INV000123 with 9 does not. An empty number fits too, so CreateDocumentHeader tests for that
// separately.
bool FitsDocumentNumber(const QString& number) { return TrimPastel(number).size() <= 8; }

DocumentOutcome CreateDocumentHeader(const QString& companyPath, const HeaderRequest& request)
{
    DocumentOutcome out;
    FileSession files(companyPath, DocumentFileSet(), true);
    if (!files.opened()) {
        out.error = documentmessage::OpenFailed;
        return out;
    }
    DocumentTransaction transaction(PastelFile::AccHistH);
    // The state keeps one byte of the user id, so 258 becomes 2. It is set before NumberOf, whose
    // number reader gets no user argument.
    Pastel().PastelUserID = uint8_t(request.userId & 0xFF);
    Pastel().SharedNumbering = ReadSharedNumbering();
    const QString number = NumberOf(request);
    if (number.isEmpty()) {
        out.error = Failure(files, documentmessage::NoNumber);
        return out;
    }
    // Tested here and not before the files are opened, because the number may come from the user's
    // stored counter. Returning leaves the transaction uncommitted, so the counter keeps its old
    // value.
    if (!FitsDocumentNumber(number)) {
        out.error = Failure(files, documentmessage::NumberTooLong(number));
        return out;
    }
    // A header that is not written takes the advanced number back with it: the transaction is
    // aborted, not ended.
    if (!BuildDocumentHeader(HeaderOf(request, number)) || !transaction.commit(files)) {
        out.error = Failure(files, WithStatus(documentmessage::HeaderFailed, PastelFile::AccHistH));
        return out;
    }
    out.done = true;
    out.documentNo = number;
    return out;
}

DocumentOutcome CreateDocumentLine(const QString& companyPath, const LineRequest& request)
{
    DocumentOutcome out;
    if (!FitsDocumentNumber(request.documentNo)) {
        out.error = documentmessage::NumberTooLong(TrimPastel(request.documentNo));
        return out;
    }
    const DocumentLineFields fields = ParseDocumentLine(request.lineText);
    Pastel().PastelUserID = uint8_t(request.userId & 0xFF);
    FileSession files(companyPath, DocumentFileSet(), true);
    if (!files.opened()) {
        out.error = documentmessage::OpenFailed;
        return out;
    }
    DocumentTransaction transaction(PastelFile::AccHistL);
    // This header is not stored by this function; it carries account, date, rate and currency
    // direction to BuildDocumentLine. Number, type and user travel in the line made by LineOf.
    TDocumentHeader h;
    h.Account = TrimPastel(request.account);
    h.DocDate = request.date;
    SeekCustomer(h.Account);
    const int16_t currency = ReadCustomerCurrency();
    h.ExchangeRate = ReadExchangeRate(currency, request.date);
    h.CurrencyDivides = ReadCurrencyDivides(currency) ? 1 : 0;
    const TDocumentLine line = LineOf(request, fields);
    if (!BuildDocumentLine(h, line)) {
        out.error = Failure(files, WithStatus(documentmessage::LineFailed, PastelFile::AccHistL));
        return out;
    }
    // The item quantities move once, with the line that moves them.
    if (line.LineType == 4 && request.documentType > 100 &&
        !AdjustItemQuantities(line.Code, line.StoreCode, request.documentType, line.Quantity)) {
        // The line has already been written when this step fails. Leaving without a commit takes
        // it back, so no line is left without its quantity movement.
        out.error = Failure(files, WithStatus(documentmessage::LineFailed, PastelFile::AccPrdQ));
        return out;
    }
    if (!transaction.commit(files)) {
        out.error = Failure(files, WithStatus(documentmessage::LineFailed, PastelFile::AccHistL));
        return out;
    }
    out.done = true;
    return out;
}

bool NumberDocumentLines(const QString& companyPath, const QString& documentNo, int16_t documentType)
{
    if (!FitsDocumentNumber(documentNo))
        return false;
    FileSession files(companyPath, DocumentFileSet(), true);
    if (!files.opened())
        return false;
    DocumentTransaction transaction(PastelFile::AccHistL);
    // The && fixes the order: the commit is tried only after the numbering succeeded, and
    // otherwise the transaction is aborted as the function returns.
    return ScanDocumentLines(documentNo, documentType) && transaction.commit(files);
}

bool TotalDocument(const QString& companyPath, const QString& documentNo, int16_t documentType)
{
    if (!FitsDocumentNumber(documentNo))
        return false;
    FileSession files(companyPath, DocumentFileSet(), true);
    if (!files.opened())
        return false;
    DocumentTransaction transaction(PastelFile::AccHistH);
    return UpdateDocumentTotals(documentNo, documentType, false) && transaction.commit(files);
}

// A result of 0 may mean a number that is too long, files that did not open or a total that really
// is 0. A caller that must tell these apart has to ask HeaderExists as well.
double DocumentHomeTotal(const QString& companyPath, const QString& documentNo, int16_t documentType, bool tax)
{
    if (!FitsDocumentNumber(documentNo))
        return 0;
    FileSession files(companyPath, HistoryFiles());
    if (!files.opened())
        return 0;
    return ReadDocumentHeaderTotal(documentNo, documentType,
                                   tax ? HeaderTotal::TaxHomeCurrency : HeaderTotal::GoodsHomeCurrency);
}

std::optional<QStringList> DocumentLineTexts(const QString& companyPath, const QString& documentNo,
                                             int16_t documentType)
{
    if (!FitsDocumentNumber(documentNo))
        return QStringList(); // no document of such a number can be there
    FileSession files(companyPath, HistoryFiles());
    if (!files.opened())
        return std::nullopt;
    return ReadDocumentLineTexts(documentNo, documentType);
}

QString NextDocumentNumber(const QString& companyPath, int16_t documentType, int16_t userId, bool increment)
{
    FileSession files(companyPath, NumberFiles());
    if (!files.opened())
        return {};
    const int slot = NumberSlotOfDocumentType(documentType);
    if (slot < 0)
        return {};
    Pastel().PastelUserID = uint8_t(userId & 0xFF);
    Pastel().SharedNumbering = ReadSharedNumbering();
    // Without increment nothing is written, so no transaction is begun and the stored number stays
    // as it is.
    if (!increment)
        return TrimPastel(ReadUserDocumentNumber(slot, false));
    DocumentTransaction transaction(PastelFile::AccUser);
    const QString number = TrimPastel(ReadUserDocumentNumber(slot, true));
    // The number is handed out only when its advance was committed; otherwise the result is empty,
    // so that no caller uses a number that the counter will give again.
    return !number.isEmpty() && transaction.commit(files) ? number : QString();
}

std::optional<bool> HeaderExists(const QString& companyPath, const QString& documentNo, int16_t documentType,
                                 bool anyType)
{
    if (!FitsDocumentNumber(documentNo))
        return false; // no document of such a number can be there
    auto test = [&] {
        return anyType ? DocumentExistsAnyType(documentNo, documentType) : DocumentHeaderExists(documentNo, documentType);
    };
    // When the header file's object is already there, the test uses it as it stands. A session
    // here would close the group at its end and take the file from whoever had opened it.
    if (TableOf(PastelFile::AccHistH))
        return test();
    FileSession files(companyPath, HistoryFiles());
    if (!files.opened())
        return std::nullopt;
    return test();
}

std::optional<double> OpenItemAllocation(const QString& companyPath, const QString& dc, const QString& account,
                                         const QString& documentNo, int32_t documentType)
{
    FileSession files(companyPath, OpenItemFiles());
    if (!files.opened())
        return std::nullopt;
    // The type is looked at only after the file is open: type 5 gives 0 when the file opens, but
    // nothing when it does not.
    switch (documentType) {
    case 103: return OpenItemAllocated(dc, account, documentNo);
    case 104: return OpenItemAllocatedByKind(dc, account, documentNo);
    default: return 0;
    }
}

} // namespace pastel
