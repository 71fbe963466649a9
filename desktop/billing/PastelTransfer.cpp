#include "desktop/billing/PastelTransfer.h"
#include "desktop/billing/LedgerLineText.h"
#include "desktop/billing/PastelCorrection.h"
#include "desktop/billing/PastelDocuments.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentAmounts.h"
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

// One entry of a document as the Pastel posting reads it.
struct DocumentRow {
    QString account;
    int billType = 0;
    int taxCode = 0;
    double qty = 0;
    double rate = 0;
    bool contractTime = false;
    double discountPercent = 0; // the document's
    double taxRate = 0;         // of the entry's tax code
    int invoiceType = 1;        // 2: a free-text document, worth its new total
    double newTotal = 0;
};

// The document's entries of bill type 1, 2 and 4 that go to the ledger (not those of a line credited
// before the document was transferred), in tax-code order.
std::vector<DocumentRow> readDocumentRows(Transaction& tr, const QString& billNo)
{
    std::vector<DocumentRow> rows;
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
            DocumentRow row;
            row.account = field("ACCOUNTNR").AsString().trimmed();
            row.billType = field("BILLTYPE").AsInteger();
            row.taxCode = field("TAXCODE").AsInteger();
            row.qty = field("QTY").AsDouble();
            row.rate = field("RATE").AsDouble();
            row.contractTime = field("CONTRACTTIME").AsBoolean();
            row.discountPercent = field("BILLDISCOUNT").AsDouble();
            row.taxRate = field("TAXRATE").AsDouble();
            row.invoiceType = field("INVOICETYPE").IsNull() ? 1 : field("INVOICETYPE").AsInteger();
            row.newTotal = field("NEWTOTAL").AsDouble();
            rows.push_back(row);
        });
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

void NumberAndTotal(const QString& documentNo, int docType)
{
    if (!PastelDocumentLineNo(documentNo, docType) || !PastelDocumentTotal(documentNo, docType))
        CannotTotal(documentNo);
}

// An account line of a document: code|6|1|amount|tax code|description, the amount with two decimals.
QString AccountLineText(const QString& code, double amount, int taxCode, const QString& description)
{
    return code + QStringLiteral("|6|1|") + maker::FixedToText(amount, 2) + QLatin1Char('|') + QString::number(taxCode) +
           QLatin1Char('|') + description;
}

// What Pastel keeps of a line text, as both sides write it: the code and description as far as
// their fields hold them, the line type, and the quantity and amount in cents. The tax code is left
// out: Pastel gives every line of a customer whose tax code overrides the lines' that code.
struct LineFields {
    QString code;
    int lineType = 0;
    qint64 quantity = 0;
    qint64 amount = 0;
    QString description;
    bool operator==(const LineFields&) const = default;
};

LineFields FieldsOf(const QString& text)
{
    const QStringList f = text.split(QLatin1Char('|'));
    const auto cents = [&](int i) { return Cents(maker::TextToFloat(f.value(i)).value_or(0)); };
    return {f.value(0).trimmed().left(15), f.value(1).toInt(), cents(2), cents(3), f.value(5).trimmed().left(40)};
}

const QString kCorrection = QStringLiteral("Rounding correction");

// The document as it goes to Pastel: the comment line and the fee lines, in the order they are sent,
// what those lines carry in goods, and the bill's own totals as the printed invoice has them: each
// charged line's value less its discount, not rounded, and the tax of that, rounded per line
// (GetBillTotals, with the correction rows, which go out as lines too).
struct Bill {
    struct Line {
        QString account;
        QString text;
    };
    std::vector<Line> lines;
    qint64 carriedGoods = 0; // cents
    double goods = 0;
    double tax = 0;
};

Bill BillOf(const std::vector<DocumentRow>& rows, const PastelTransferOptions& options)
{
    Bill bill;
    const QString gl = options.glCode.trimmed();
    bill.lines.push_back({rows.front().account, kCommentLine});
    const auto send = [&](const QString& account, double value, int taxCode) {
        const double amount = maker::TextToFloat(maker::FixedToText(value, 2)).value_or(value); // as the line carries it
        bill.carriedGoods += Cents(amount);
        bill.lines.push_back({account, AccountLineText(gl, amount, taxCode, QStringLiteral("Consulting fees >>>"))});
    };
    const DocumentRow& first = rows.front();
    if (first.invoiceType == 2) {
        // A free-text document: one line of its new total, taxed at the window's rate.
        send(first.account, first.newTotal, FindTaxCodeByRate(options.documentDate, options.taxRate));
        bill.goods = first.newTotal;
        bill.tax = maker::RoundStepwise(first.newTotal / 100 * options.taxRate, 4, 2);
        return bill;
    }
    for (const DocumentRow& row : rows) {
        if (row.billType == 2 || row.contractTime)
            continue;
        const BillLine line = BillLineTotals(row.qty * row.rate, row.discountPercent, row.taxRate);
        bill.goods += line.goods;
        bill.tax += line.tax;
        if (Cents(line.goods) != 0) // a correction goes out with its sign
            send(row.account, line.goods, row.taxCode);
    }
    // Compared with their signs, a credit note's too: it sends the same lines under its own type, so
    // Pastel's totals carry the lines' signs, and a correction can take the goods or the tax below
    // zero.
    return bill;
}

// How far the document Pastel holds under the bill's number got: the first `count` of the bill's
// lines in order, then `corrections` lines of its rounding correction. Nothing when Pastel holds
// other lines (the document made or changed in Pastel) or holds the number as another type's
// document.
struct HeldLines {
    size_t count = 0;
    size_t corrections = 0;
};

bool IsCorrectionLine(const LineFields& line, const QString& taxAdjustGL)
{
    return !taxAdjustGL.isEmpty() && line == FieldsOf(AccountLineText(taxAdjustGL, double(line.amount) / 100, 0, kCorrection));
}

std::optional<HeldLines> LinesInPastel(const QString& billNo, int docType, const Bill& bill, const QString& taxAdjustGL)
{
    if (!PastelDocumentExists(billNo, docType, true))
        return std::nullopt; // the number is another type's document
    const std::optional<QStringList> texts = PastelDocumentLines(billNo, docType);
    if (!texts)
        throw maker::EZYNError(QStringLiteral("Pastel could not give the lines of document ") + billNo);
    HeldLines held;
    for (const QString& text : *texts) {
        const LineFields line = FieldsOf(text);
        if (held.corrections == 0 && held.count < bill.lines.size() && line == FieldsOf(bill.lines[held.count].text))
            ++held.count;
        else if (held.count == bill.lines.size() && IsCorrectionLine(line, taxAdjustGL))
            ++held.corrections;
        else
            return std::nullopt;
    }
    return held;
}

int TaxCodeOf(const QString& lineText) { return lineText.section(QLatin1Char('|'), 4, 4).trimmed().toInt(); }

// How Pastel taxes the document's correction lines. A customer whose tax code overrides the lines'
// is told by the lines Pastel holds: a line that took another code than the one it was sent with
// took the customer's.
CorrectionRates CorrectionRatesOf(const QString& documentNo, int docType, const Bill& bill, int defaultTaxCode)
{
    const std::optional<QStringList> held = PastelDocumentLines(documentNo, docType);
    if (!held)
        throw maker::EZYNError(QStringLiteral("Pastel could not give the lines of document ") + documentNo);
    std::optional<int> overriding;
    for (size_t i = 0; i < bill.lines.size() && i < size_t(held->size()) && !overriding; ++i)
        if (TaxCodeOf(held->at(int(i))) != TaxCodeOf(bill.lines[i].text))
            overriding = TaxCodeOf(held->at(int(i)));
    return {std::llround(PastelTaxRate(overriding.value_or(defaultTaxCode)) * 100), overriding.has_value()};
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
    const Bill bill = BillOf(rows, m_options);
    const QString account = rows.front().account;
    const QDate date = m_options.documentDate;
    const int user = m_options.userNo;
    const auto sendLine = [&](const QString& documentNo, const QString& lineAccount, const QString& line) {
        QString refusal;
        if (!PastelCreateDocumentLine(lineAccount, documentNo, docType, date, user, line, m_options.salesCode, &refusal))
            throw maker::EZYNError(QStringLiteral("ERROR: Adding line to invoice nr: ") + documentNo + WithReason(refusal));
    };
    const auto sameTotal = [&](double goods, double tax) {
        return Cents(maker::RoundStepwise(bill.goods + bill.tax, 2, 2)) == Cents(maker::RoundStepwise(goods + tax, 2, 2));
    };

    QString documentNo;
    std::optional<HeldLines> held; // what Pastel held of the document before this run
    double heldGoods = 0, heldTax = 0;
    // The header carries the bill number, so Pastel's document of this bill has that number.
    if (PastelDocumentExists(billNo, docType)) {
        // An earlier run got this far before it stopped: it is finished from where it stopped. Any
        // other document of the number is left for the user to check.
        held = LinesInPastel(billNo, docType, bill, taxAdjustGL);
        if (!held) {
            AlreadyInPastel.append(billNo);
            return;
        }
        documentNo = billNo;
        heldGoods = PastelDocumentHCTotal(documentNo, docType);
        heldTax = PastelDocumentHCTax(documentNo, docType);
        status(QStringLiteral("Completing invoice ") + documentNo);
    } else {
        QString refusal;
        documentNo = PastelCreateDocumentHeader(account, date, docType, user, true, billNo, m_options.customerRef,
                                                m_options.salesCode, &refusal);
        if (documentNo.isEmpty())
            throw maker::EZYNError(QStringLiteral("Failed to add invoice header to Pastel Partner Accounting") +
                                   WithReason(refusal));
        status(QStringLiteral("Invoice header created ") + documentNo);
    }
    for (size_t i = held ? held->count : 0; i < bill.lines.size(); ++i)
        sendLine(documentNo, bill.lines[i].account, bill.lines[i].text);
    status(QStringLiteral("Invoice lines created ") + documentNo);

    NumberAndTotal(documentNo, docType);
    double goods = PastelDocumentHCTotal(documentNo, docType);
    double tax = PastelDocumentHCTax(documentNo, docType);
    // Amounts are compared to the cent: the two sides' roundings may differ in the last binary digit.
    // A correction goes out where the totals differ and so does the tax, and one that an earlier run
    // began is finished: lines that give Pastel the goods the document's lines carry and the bill's
    // tax (see PastelCorrection).
    const bool begun = held && held->corrections > 0;
    bool corrected = false;
    if (!taxAdjustGL.isEmpty() && (begun || !sameTotal(goods, tax))) {
        const bool asBilled = Cents(goods) == bill.carriedGoods && Cents(tax) == Cents(bill.tax);
        if (begun ? !asBilled : Cents(bill.tax) != Cents(tax)) {
            const CorrectionRates rates = CorrectionRatesOf(documentNo, docType, bill, defaultTaxCode);
            for (const CorrectionLine& line : CorrectionLines(bill.carriedGoods - Cents(goods), Cents(bill.tax) - Cents(tax), rates)) {
                const int taxCode = line.atDefaultCode ? defaultTaxCode : 0;
                sendLine(documentNo, account, AccountLineText(taxAdjustGL, double(line.amount) / 100, taxCode, kCorrection));
                corrected = true;
            }
            // Numbered after the document's lines and counted in Pastel's totals like them.
            if (corrected)
                NumberAndTotal(documentNo, docType);
        }
        goods = PastelDocumentHCTotal(documentNo, docType);
        tax = PastelDocumentHCTax(documentNo, docType);
    }

    MarkDocumentPosted(tr, billNo, documentNo, goods, tax);
    tr.Commit();
    if (held) {
        // Whole and totalled in Pastel already: only the mark was missing.
        if (held->count == bill.lines.size() && !corrected && Cents(heldGoods) == Cents(goods) &&
            Cents(heldTax) == Cents(tax)) {
            MarkedFromPastel.append(billNo);
            return;
        }
        CompletedInPastel.append(billNo);
    }
    if (FirstInvoiceNr.isEmpty())
        FirstInvoiceNr = documentNo;
    LastInvoiceNr = documentNo;
}

} // namespace desktop
