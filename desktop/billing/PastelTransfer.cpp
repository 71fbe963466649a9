#include "desktop/billing/PastelTransfer.h"
#include "desktop/billing/LedgerLineText.h"
#include "desktop/billing/PastelDocuments.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/RegionalSettings.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <vector>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Reader;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

const QString kSection = QStringLiteral("PastelInvoice");
const QString kCommentLine = QStringLiteral("'|7|1|0.00|0|For consulting services provided:-");

void inform(const QString& content)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, maker::tiInformation, 0);
}

// One entry of a document, with what it is worth on the printed document.
struct DocumentRow {
    QString account;
    int taxCode = 0;
    LineAmounts amounts;
};

// The document's entries of bill type 1, 2 and 4 that go to the ledger (not those of a line credited
// before the document was transferred), in tax-code order, each worth what the printed document
// shows of it: a free-text document's new total stands, per tax rate, on the first entry of that rate.
std::vector<DocumentRow> readDocumentRows(Transaction& tr, const QString& billNo)
{
    std::vector<DocumentRow> rows;
    std::vector<AmountLine> lines;
    std::optional<double> freeTextTotal;
    Reader(tr.database(), tr).Rows(
        QStringLiteral("SELECT A.ACCOUNTNR, A.BILLTYPE, A.TAXCODE, A.QTY, A.RATE, A.CONTRACTTIME, B.BILLDISCOUNT,"
                       " B.INVOICETYPE, B.NEWTOTAL, T.TAXRATE"
                       " FROM BILLING A JOIN BILLINGDOCS B ON A.ID = B.BILLID"
                       " LEFT JOIN ACCTAXCODES T ON T.TAXCODE = A.TAXCODE"
                       " WHERE B.BILLNO = :BILLNO AND (A.BILLTYPE = 1 OR A.BILLTYPE = 2 OR A.BILLTYPE = 4)"
                       " AND COALESCE(B.NOTTRANSFER, 0) = 0"
                       " ORDER BY A.TAXCODE, A.ID"),
        {{QStringLiteral("BILLNO"), billNo}}, [&](const Query& q) {
            const auto field = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)); };
            rows.push_back({field("ACCOUNTNR").AsString().trimmed(), field("TAXCODE").AsInteger(), {}});
            lines.push_back({field("BILLTYPE").AsInteger(), field("CONTRACTTIME").AsBoolean(), field("QTY").AsDouble(),
                             field("RATE").AsDouble(), field("BILLDISCOUNT").AsDouble(), field("TAXRATE").AsDouble()});
            if (field("INVOICETYPE").AsInteger() == 2)
                freeTextTotal = field("NEWTOTAL").AsDouble();
        });
    const std::vector<LineAmounts> amounts = DocumentLineAmounts(lines, freeTextTotal);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].amounts = amounts[i];
    return rows;
}

qint64 Cents(double amount) { return std::llround(amount * 100); }

// ": reason" after a failure's own text, when Pastel gave one.
QString WithReason(const QString& reason) { return reason.isEmpty() ? QString() : QStringLiteral(": ") + reason; }

// Pastel did not number or total the document: its totals are not there to check or to store.
[[noreturn]] void CannotTotal(const QString& documentNo)
{
    throw maker::EZYNError(QStringLiteral("Pastel could not number and total document %1 (another user may be working on "
                                          "it). It is left unposted; the next transfer finishes it.")
                               .arg(documentNo));
}

} // namespace

PastelTransferOptions ReadPastelInvoiceSettings(const QString& iniFile, const QDate& today)
{
    const platform::ini::IniFile ini(iniFile);
    PastelTransferOptions o;
    o.documentDate = today;
    if (ini.ValueExists(kSection, QStringLiteral("GLCode")))
        o.glCode = ini.ReadString(kSection, QStringLiteral("GLCode"), QString());
    if (ini.ValueExists(kSection, QStringLiteral("PastelUser")))
        o.userNo = std::clamp(ini.ReadInteger(kSection, QStringLiteral("PastelUser"), 0), 0, 99);
    if (ini.ValueExists(kSection, QStringLiteral("CustomerRef")))
        o.customerRef = ini.ReadString(kSection, QStringLiteral("CustomerRef"), QString());
    if (ini.ValueExists(kSection, QStringLiteral("Salescode")))
        o.salesCode = ini.ReadString(kSection, QStringLiteral("Salescode"), QString());
    if (ini.ValueExists(kSection, QStringLiteral("TaxRate")))
        o.taxRate = ini.ReadFloat(kSection, QStringLiteral("TaxRate"), o.taxRate);
    if (o.customerRef.trimmed().isEmpty())
        o.customerRef = QStringLiteral("FEE INVOICE");
    if (o.salesCode.trimmed().isEmpty())
        o.salesCode = QStringLiteral("ADMIN");
    return o;
}

void WritePastelInvoiceSettings(const QString& iniFile, const PastelTransferOptions& options)
{
    platform::ini::IniFile ini(iniFile);
    ini.WriteString(kSection, QStringLiteral("GLCode"), options.glCode);
    ini.WriteInteger(kSection, QStringLiteral("PastelUser"), options.userNo);
    ini.WriteString(kSection, QStringLiteral("CustomerRef"), options.customerRef);
    ini.WriteString(kSection, QStringLiteral("Salescode"), options.salesCode);
    ini.WriteFloat(kSection, QStringLiteral("TaxRate"), options.taxRate);
    ini.UpdateFile();
}

PastelTransfer::PastelTransfer(TfbData& data, PastelTransferOptions options) : m_data(data), m_options(std::move(options)) {}

PastelTransfer::FeeLine::FeeLine(const QString& account, const QString& code, double amount, int taxCode,
                                 const QString& description)
    : account(account)
{
    // The amount as the line carries it, two decimals; its cents are those Pastel reads.
    const QString amountText = maker::FixedToText(amount, 2);
    text = code + QStringLiteral("|6|1|") + amountText + QLatin1Char('|') + QString::number(taxCode) + QLatin1Char('|') +
           description;
    cents = Cents(maker::TextToFloat(amountText).value_or(amount));
}

void PastelTransfer::status(const QString& text) const
{
    if (m_status)
        m_status(text);
}

bool PastelTransfer::Create(const QList<TransferDocument>& documents, const Status& status)
{
    RunStarted = false;
    FirstInvoiceNr.clear();
    LastInvoiceNr.clear();
    AlreadyInPastel.clear();
    CompletedInPastel.clear();
    MarkedFromPastel.clear();
    TakenByAnotherWorkstation.clear();
    const QList<TransferDocument> ticked = DocumentsToTransfer(documents, m_options.glCode);
    if (ticked.isEmpty())
        return false;
    try {
        CheckLedgerLineText(QStringLiteral("GL Code"), m_options.glCode.trimmed());
        CheckLedgerLineText(QStringLiteral("tax adjustment GL code of the system settings"), GetTaxAdjustGLCode().trimmed());
    } catch (const maker::EZYNError& e) {
        inform(e.message());
        return false;
    }
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This will create the invoices within Pastel for the selected bill/summary "
                                              "documents\r\rDo you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        == maker::mrNo)
        return false;

    RunStarted = true;
    m_status = status;
    QString current;
    try {
        for (const TransferDocument& d : ticked) {
            current = d.billNo;
            CreatePastelDocument(d.billNo, d.docType);
        }
    } catch (const std::exception& e) {
        m_status = {};
        // The documents before this one are in Pastel and marked posted; this one may be in part.
        inform(QStringLiteral("ERROR: Creating invoices in Pastel, Please check Pastel and delete as required") + kTwoLines
               + QStringLiteral("Bill nr ") + current + QStringLiteral(": ") + FailureText(e));
        return false;
    }
    m_status = {};
    // Documents left on the list are a failure of theirs, not a completed run.
    if (AlreadyInPastel.isEmpty())
        inform(QStringLiteral("Operation completed. Pastel Invoices created"));
    if (!CompletedInPastel.isEmpty())
        inform(QStringLiteral("These documents were left unfinished in Pastel by a transfer that stopped part-way and "
                              "have now been completed and marked posted: %1.\r\rPlease check them in Pastel.")
                   .arg(CompletedInPastel.join(QStringLiteral(", "))));
    if (!MarkedFromPastel.isEmpty())
        inform(QStringLiteral("These documents were already in Pastel as billed, from a transfer that stopped before "
                              "marking them, and were not sent again: %1.\r\rThey are now marked posted with Pastel's "
                              "totals; please check them in Pastel.")
                   .arg(MarkedFromPastel.join(QStringLiteral(", "))));
    if (!TakenByAnotherWorkstation.isEmpty())
        inform(TakenByAnotherWorkstationText(TakenByAnotherWorkstation));
    if (!AlreadyInPastel.isEmpty())
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Not every document was transferred. These documents were already in "
                                              "Pastel, but not as billed, and were not sent again: %1.\r\rPlease check "
                                              "them in Pastel; they stay on the list until they are closed in the "
                                              "Invoice Summary Listing.")
                                   .arg(AlreadyInPastel.join(QStringLiteral(", "))),
                               maker::cbOK, maker::tiWarning, 0);
    return true;
}

void PastelTransfer::CreatePastelDocument(const QString& billNo, int docType)
{
    Transaction tr(m_data.zynDB, TransactionKind::Write);
    StartDocumentTransaction(tr);
    const int defaultTaxCode = GetDefaultTaxCode();
    const QString taxAdjustGL = GetTaxAdjustGLCode().trimmed();
    status(QStringLiteral("Creating invoice for bill nr ") + billNo);
    // Held before anything goes to Pastel: another workstation's transfer never sends it meanwhile.
    if (!HoldUnposted(tr, billNo)) {
        TakenByAnotherWorkstation.append(billNo);
        return;
    }

    const std::vector<DocumentRow> rows = readDocumentRows(tr, billNo);
    if (rows.empty()) {
        // only do-not-bill entries: nothing for the ledger
        MarkDocumentPosted(tr, billNo);
        tr.Commit();
        return;
    }

    const DocumentRow& first = rows.front();
    const QDate date = m_options.documentDate;
    const int user = m_options.userNo;
    const QString gl = m_options.glCode.trimmed();

    // The fee lines of the document, in the order they are sent, and the bill's own totals: the
    // amounts of its printed document.
    std::vector<FeeLine> lines;
    qint64 goodsCents = 0, taxCents = 0;
    for (const DocumentRow& row : rows) {
        goodsCents += Cents(row.amounts.goods);
        taxCents += Cents(row.amounts.tax);
        if (row.amounts.goods != 0)
            lines.push_back(FeeLine(row.account, gl, row.amounts.goods, row.taxCode));
    }
    // Pastel keeps a credit note's amounts without their sign.
    const double billGoods = std::abs(double(goodsCents) / 100), billTax = std::abs(double(taxCents) / 100);
    const double billTotal = maker::RoundStepwise(billGoods + billTax, 2, 2);
    const auto sameTotal = [&](double goods, double tax) {
        return Cents(billTotal) == Cents(maker::RoundStepwise(goods + tax, 2, 2));
    };

    const auto sendLine = [&](const QString& documentNo, const QString& account, const QString& line) {
        QString refusal;
        if (!PastelCreateDocumentLine(account, documentNo, docType, date, user, line, m_options.salesCode, &refusal))
            throw maker::EZYNError(QStringLiteral("ERROR: Adding line to invoice nr: ") + documentNo + WithReason(refusal));
    };
    QString documentNo;
    // The header carries the bill number, so Pastel's document of this bill has that number.
    if (PastelDocumentExists(billNo, docType)) {
        const double heldGoods = PastelDocumentHCTotal(billNo, docType), heldTax = PastelDocumentHCTax(billNo, docType);
        if (heldGoods != 0 || heldTax != 0) {
            // Finished in Pastel. When it is the bill as billed, the run that sent it stopped before
            // marking it: it is marked now. Any other is left for the user to check.
            if (!sameTotal(heldGoods, heldTax)) {
                AlreadyInPastel.append(billNo);
                return;
            }
            MarkDocumentPosted(tr, billNo, billNo, heldGoods, heldTax);
            tr.Commit();
            MarkedFromPastel.append(billNo);
            return;
        }
        // An earlier run stopped inside this document: finished when it can be told where.
        const std::optional<size_t> sent = LinesOfInterruptedDocument(billNo, docType, lines);
        if (!sent) {
            AlreadyInPastel.append(billNo);
            return;
        }
        documentNo = billNo;
        status(QStringLiteral("Completing invoice ") + documentNo);
        for (size_t i = *sent; i < lines.size(); ++i)
            sendLine(documentNo, lines[i].account, lines[i].text);
        CompletedInPastel.append(billNo);
    } else {
        QString refusal;
        documentNo = PastelCreateDocumentHeader(first.account, date, docType, user, true, billNo, m_options.customerRef,
                                                m_options.salesCode, &refusal);
        if (documentNo.isEmpty())
            throw maker::EZYNError(QStringLiteral("Failed to add invoice header to Pastel Partner Accounting") +
                                   WithReason(refusal));
        status(QStringLiteral("Invoice header created ") + documentNo);
        sendLine(documentNo, first.account, kCommentLine);
        for (const FeeLine& line : lines)
            sendLine(documentNo, line.account, line.text);
    }
    status(QStringLiteral("Invoice lines created ") + documentNo);

    if (!PastelDocumentLineNo(documentNo, docType) || !PastelDocumentTotal(documentNo, docType))
        CannotTotal(documentNo);
    double goods = PastelDocumentHCTotal(documentNo, docType);
    double tax = PastelDocumentHCTax(documentNo, docType);
    // Amounts are compared to the cent: the two sides' roundings may differ in the last binary digit.
    if (!taxAdjustGL.isEmpty() && !sameTotal(goods, tax)) {
        if (Cents(billTax) != Cents(tax))
            sendLine(documentNo, first.account,
                     FeeLine(first.account, taxAdjustGL, billTax - tax, defaultTaxCode, QStringLiteral("Rounding correction")).text);
        goods = PastelDocumentHCTotal(documentNo, docType);
        tax = PastelDocumentHCTax(documentNo, docType);
    }

    MarkDocumentPosted(tr, billNo, documentNo, goods, tax);
    tr.Commit();
    if (FirstInvoiceNr.isEmpty())
        FirstInvoiceNr = documentNo;
    LastInvoiceNr = documentNo;
}

std::optional<size_t> PastelTransfer::LinesOfInterruptedDocument(const QString& billNo, int docType,
                                                                  const std::vector<FeeLine>& lines)
{
    // Never totalled: a run stopped between its calls. Its lines are totalled as they stand (they
    // are numbered with the lines still to come); the lines went in one after another, so they are
    // the first k of this document's, and their goods total tells k when only one k gives it.
    if (!PastelDocumentTotal(billNo, docType))
        CannotTotal(billNo);
    const qint64 goods = Cents(PastelDocumentHCTotal(billNo, docType));
    std::optional<size_t> found;
    qint64 sum = 0;
    for (size_t k = 0; k <= lines.size(); ++k) {
        if (sum == goods) {
            if (found)
                return std::nullopt; // two counts of lines give this total: which were sent cannot be told
            found = k;
        }
        if (k < lines.size())
            sum += lines[k].cents;
    }
    return found;
}

} // namespace desktop
