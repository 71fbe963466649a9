#include "desktop/billing/PalladiumPosting.h"

#include "desktop/billing/LedgerLineText.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/LedgerLink.h"
#include "desktop/core/LedgerServers.h"
#include "desktop/core/ufbData.h"

#include "maker/AnsiText.h"
#include "maker/EZYNError.h"
#include "maker/RegionalSettings.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/Variant.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <cmath>

namespace desktop {

using ledger::Izyntbpalladium;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_TRUE;

namespace {

// A step of the posting that Palladium refused; its text is shown after the transaction is aborted.
class EPalladiumError : public maker::EZYNError {
public:
    using EZYNError::EZYNError;
};

const QString kEntriesSQL = QStringLiteral(
    "SELECT B.BILLNO, A.ACCOUNTNR, A.TAXCODE, A.QTY, A.RATE, B.BILLDISCOUNT, A.BILLTYPE, A.CONTRACTTIME, "
    "B.INVOICETYPE, B.NEWTOTAL FROM BILLING A, BILLINGDOCS B WHERE A.ID = B.BILLID AND B.BILLNO = :BILLNO "
    "AND (A.BILLTYPE = 1 OR A.BILLTYPE = 2 OR A.BILLTYPE = 4) ORDER BY A.TAXCODE");

void ShowLedgerMessage(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}


QString Amount(double value) { return maker::FloatToText(value); }
// The negated amount, without a minus sign on zero.
double Negated(double value) { return value == 0 ? 0.0 : -value; }
QString DateText(const QDate& date) { return maker::DateToText(date); }
QDate FromOleDate(double date) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date))); }
double ToOleDate(const QDate& date) { return double(QDate(1899, 12, 30).daysTo(date)); }
QString Line(const QStringList& fields) { return fields.join(QLatin1Char('|')); }

void CheckCustomerTexts(const QString& account, const QString& name, const QString& address)
{
    CheckLedgerLineText(QStringLiteral("customer account"), account);
    CheckLedgerLineText(QStringLiteral("name of customer %1").arg(account.trimmed()), name);
    CheckLedgerLineText(QStringLiteral("address of customer %1").arg(account.trimmed()), address);
}

// A free-text document goes to the ledger as one line worth its NEWTOTAL; its entries keep their own
// values, which the document no longer shows.
QList<PalladiumEntry> PostedEntries(const QList<PalladiumEntry>& entries)
{
    if (entries.isEmpty() || entries.first().invoiceType != 2)
        return entries;
    PalladiumEntry whole = entries.first();
    whole.qty = 1;
    whole.rate = whole.newTotal;
    whole.billDiscount = 0;
    whole.billType = 1;
    whole.contractTime = false;
    return {whole};
}

// One entry as the posting lines need it.
struct PostedLine {
    QString extCode;
    double value = 0;
    double tax = 0;
};

// The posting of one document on one ledger object, in the order Palladium's keys require.
class DocumentPosting {
public:
    DocumentPosting(Izyntbpalladium& ledger, const QList<PalladiumEntry>& entries, const QString& glCode,
                    const QString& customerRef, const QDate& documentDate, int docType, const QString& itemCode,
                    const QString& narrative)
        : m_ledger(ledger), m_entries(PostedEntries(entries)), m_glCode(glCode), m_customerRef(customerRef),
          m_itemCode(itemCode), m_narrative(narrative), m_invoice(docType != kDocCreditNote),
          m_date(DateText(documentDate)), m_oleDate(ToOleDate(documentDate)), m_today(DateText(QDate::currentDate())),
          m_user(LoginUserID)
    {
        if (m_entries.isEmpty())
            throw maker::EZYNError(QStringLiteral("The document has no entries to post"));
        m_account = m_entries.first().account;
        m_billNo = m_entries.first().billNo;
        // What the document needs of the billing database, read once and together.
        CoreReads().Together([this] {
            m_customerName = GetCustomerName(m_account);
            m_customerAddress = GetCustomerAddress(m_account);
            for (const PalladiumEntry& entry : m_entries) {
                PostedLine line;
                line.extCode = GetTaxExtCode(entry.taxCode);
                CheckLedgerLineText(QStringLiteral("Palladium tax code of tax code %1").arg(entry.taxCode), line.extCode);
                line.value = PalladiumEntryValue(entry);
                line.tax = line.value != 0 ? CalcTaxAmount(entry.taxCode, line.value) : 0.0;
                m_lines.append(line);
            }
        });
    }

    // The whole document; raises at the first step Palladium refuses, leaving the abort to the caller.
    QString Post()
    {
        CheckPalladiumTexts(m_glCode, m_customerRef, m_itemCode, m_narrative);
        CheckCustomerTexts(m_account, m_customerName, m_customerAddress);
        Require(Flag(&Izyntbpalladium::palStartTransaction, "palStartTransaction"), "Failed to start transaction ");
        const Variant gl(m_glCode);
        Require(Lookup(&Izyntbpalladium::palValidGL, gl, "palValidGL"),
                QStringLiteral("The GL Code ") + m_glCode + QStringLiteral(" is not valid. Stopping Process "));
        VARIANT_BOOL valid = 0;
        const Variant item(m_itemCode);
        Call(m_ledger.palValidInventory(&item.value(), 5, &valid), "palValidInventory");
        Require(valid == VARIANT_TRUE,
                "Code must be a valid journal code, this does not appear to be the case ");
        Variant currency;
        Call(m_ledger.Get_palHomeCurrency(currency.get()), "palHomeCurrency");
        m_currency = currency.toText();
        if (m_currency.trimmed().isEmpty())
            throw EPalladiumError(QStringLiteral("No home currency found"));
        CheckLedgerLineText(QStringLiteral("Palladium home currency"), m_currency);

        PostJournal();
        const int tracking = PostTracking();
        PostInvoice(tracking);
        PostTax();
        PostCustomerTransaction();
        VARIANT_BOOL committed = 0;
        Call(m_ledger.palCommitTransaction(&committed), "palCommitTransaction");
        if (committed != VARIANT_TRUE)
            throw EPalladiumError(QStringLiteral("Failed to commit the Palladium transaction; the document was not posted ") +
                                  Error());
        return m_billNo;
    }

private:
    void PostJournal()
    {
        m_journal = Key(&Izyntbpalladium::Get_palJournal,
                        Line({m_user.trimmed(), m_today, m_date, "2", "1", m_billNo,
                              m_account.trimmed() + "-" + m_customerName + "-" + m_narrative,
                              m_account.trimmed(), "0"}),
                        "palJournal", "Error creating Journal Header ");
        const QString journal = QString::number(m_journal);
        int n = 1;
        for (const PostedLine& line : m_lines) {
            if (line.value == 0)
                continue;
            const double v = line.value;
            JournalLine(Line({journal, QString::number(n), m_glCode, Amount(Signed(v)), m_invoice ? "0.00" : Amount(v),
                              m_invoice ? Amount(v) : "0.00", m_billNo + "-" + m_narrative, "0.00", "0.00", "0.00",
                              m_currency, "1.00", "0"}),
                        "Error: Adding Journal Sales Line ");
            VARIANT_BOOL updated = 0;
            Call(m_ledger.palCurrentEarnings(Signed(v), &updated), "palCurrentEarnings");
            if (updated != VARIANT_TRUE)
                throw EPalladiumError(QStringLiteral("Error: Updating Current Retained Earnings"));
            int next = n + 1;
            if (line.tax != 0) {
                std::int32_t taxGL = 0;
                const Variant code(line.extCode);
                Call(m_ledger.palTaxControl(&code.value(), &taxGL), "palTaxControl");
                JournalLine(Line({journal, QString::number(next), QString::number(taxGL), Amount(Signed(line.tax)),
                                  m_invoice ? "0.00" : Amount(line.tax), m_invoice ? Amount(line.tax) : "0.00", m_billNo,
                                  "0.00", "0.00", "0.00", m_currency, "1.00", "0"}),
                            "Error: Adding Journal Sales Tax Line ");
                ++next;
            }
            std::int32_t debtorGL = 0;
            Call(m_ledger.Get_palDebtorControl(&debtorGL), "palDebtorControl");
            const double total = v + line.tax;
            JournalLine(Line({journal, QString::number(next), QString::number(debtorGL), Amount(Signed(total)),
                              m_invoice ? Amount(total) : "0.00", m_invoice ? "0.00" : Amount(total), m_billNo, "0.00",
                              "0.00", "0.00", m_currency, "1.00", "0"}),
                        "Error: Adding Journal Debtor Control Line ");
            n = next + 1;
        }
    }

    int PostTracking()
    {
        const int tracking = Key(&Izyntbpalladium::Get_palInvTracking,
                                 Line({m_billNo, m_today, m_date, m_user, m_billNo, QString::number(m_journal)}),
                                 "palInvTracking", "Error: Inventory Tracking Header Record ");
        int n = 1;
        for (const PostedLine& line : m_lines) {
            m_goods += line.value;
            m_taxTotal += line.tax;
            const Variant text(Line({m_itemCode, QString::number(n++), m_billNo, m_invoice ? "-1" : "1", "0.00",
                                     Amount(Signed(line.value)), "0.00", "1", "0.00", "0.00", "0.00", "0", "1", "1", "0",
                                     "0", QString()}));
            std::int32_t id = -1;
            Call(m_ledger.Get_palInvTrackingDT(tracking, &text.value(), &id), "palInvTrackingDT");
            Require(id >= 1, "ERROR: Adding Inventory Tracking Detail Line ");
        }
        return tracking;
    }

    void PostInvoice(int tracking)
    {
        Variant terms;
        const Variant account(m_account);
        Call(m_ledger.palCustomerTerms(&account.value(), terms.get()), "palCustomerTerms");
        const QString termsText = terms.toText();
        CheckLedgerLineText(QStringLiteral("Palladium terms of customer %1").arg(m_account.trimmed()), termsText);
        const double total = m_goods + m_taxTotal;
        const Variant header(Line({m_billNo, QString::number(tracking), QString::number(m_journal), m_today, m_date,
                                   m_user, m_account, m_customerAddress, " ", m_customerRef,
                                   Amount(Signed(m_goods)), Amount(Signed(m_taxTotal)), Amount(Signed(total)),
                                   "Professional Services rendered: ", termsText}));
        const Variant billNo(m_billNo);
        VARIANT_BOOL ok = 0;
        Call(m_ledger.palInvoiceHeader(&header.value(), &billNo.value(), VARIANT_TRUE, &ok), "palInvoiceHeader");
        Require(ok == VARIANT_TRUE, "ERROR: Creating Invoice Document Header ");
        const QString partNumber = m_glCode.left(4) + "-" + m_glCode.mid(4, 4);
        int n = 1;
        for (const PostedLine& line : m_lines) {
            const Variant text(Line({m_billNo, QString::number(n++), partNumber, m_narrative, Amount(line.value),
                                     Amount(line.tax), line.extCode, m_currency, m_invoice ? "1" : "-1"}));
            Call(m_ledger.palInvoiceDetail(&text.value(), &ok), "palInvoiceDetail");
            Require(ok == VARIANT_TRUE, "ERROR: Adding Invoice Details Line ");
        }
    }

    void PostTax()
    {
        const double total = m_goods + m_taxTotal;
        const int taxId = Key(&Izyntbpalladium::Get_palTaxHeader,
                              Line({m_today, m_date, m_user, m_billNo, QString::number(m_journal), m_account, m_billNo,
                                    Amount(Signed(m_goods)), Amount(Signed(m_taxTotal)), Amount(Signed(total)), "2", "1",
                                    m_currency, "0", "0.00", "0.00", "0.00", "1.00"}),
                              "palTaxHeader", "ERROR: Adding Tax Tracking Header Line ");
        int n = 1;
        for (const PostedLine& line : m_lines) {
            const Variant code(line.extCode);
            Variant name;
            Call(m_ledger.palTaxName(&code.value(), name.get()), "palTaxName");
            const QString nameText = name.toText();
            CheckLedgerLineText(QStringLiteral("Palladium name of tax code %1").arg(line.extCode), nameText);
            double rate = 0;
            Call(m_ledger.palTaxCodeRate(&code.value(), &rate), "palTaxCodeRate");
            std::int32_t refundable = 0;
            Call(m_ledger.palTaxRefundable(&code.value(), &refundable), "palTaxRefundable");
            Key(&Izyntbpalladium::Get_palTaxHeaderDT,
                Line({QString::number(taxId), QString::number(n++), line.extCode, nameText, "0", Amount(rate),
                      QString::number(refundable), "1", Amount(Signed(line.value)), Amount(Signed(line.tax)), "0.00",
                      m_currency, "0", "0.00", "0.00", "0.00"}),
                "palTaxHeaderDT", "ERROR: Adding Tax Tracking Detail Line ");
        }
    }

    void PostCustomerTransaction()
    {
        const Variant account(m_account);
        double discount = m_oleDate;
        Call(m_ledger.palCustomerDiscDate(&account.value(), m_oleDate, &discount), "palCustomerDiscDate");
        double due = m_oleDate;
        Call(m_ledger.palCustomerDueDate(&account.value(), m_oleDate, &due), "palCustomerDueDate");
        const double total = Signed(m_goods + m_taxTotal);
        // The detail carries the transaction's key: without a transaction there is nothing to detail.
        const int transaction = Key(&Izyntbpalladium::Get_palCustTrans,
                                    Line({m_account, m_today, m_date, m_user, m_billNo, m_narrative, " ", "1",
                                          Amount(total), "0.00", m_currency, "0", "1.00", "0", "0", "0", "0.00", "0.00",
                                          DateText(FromOleDate(discount)), DateText(FromOleDate(due))}),
                                    "palCustTrans", "Error: Adding Customer transaction ");
        Key(&Izyntbpalladium::Get_palCustTransDT,
            Line({m_date, QString::number(transaction), Amount(total), m_invoice ? "1" : "2", Amount(total), "0", "0.00",
                  "0.00", "0"}),
            "palCustTransDT", "Error: Adding Customer transactions ");
    }

    double Signed(double value) const { return m_invoice ? value : Negated(value); }

    void JournalLine(const QString& text, const char* failure)
    {
        const Variant line(text);
        VARIANT_BOOL ok = 0;
        Call(m_ledger.Get_palJournalDetail(&line.value(), &ok), "palJournalDetail");
        Require(ok == VARIANT_TRUE, failure);
    }

    // A member that gives the key of the row it added (below 1 when it failed).
    int Key(HRESULT (Izyntbpalladium::*member)(const VARIANT*, std::int32_t*), const QString& text, const char* name,
            const char* failure)
    {
        const Variant line(text);
        std::int32_t key = -1;
        Call((m_ledger.*member)(&line.value(), &key), name);
        Require(key >= 1, failure);
        return key;
    }

    bool Flag(HRESULT (Izyntbpalladium::*member)(VARIANT_BOOL*), const char* name)
    {
        VARIANT_BOOL value = 0;
        Call((m_ledger.*member)(&value), name);
        return value == VARIANT_TRUE;
    }

    bool Lookup(HRESULT (Izyntbpalladium::*member)(const VARIANT*, VARIANT_BOOL*), const Variant& argument, const char* name)
    {
        VARIANT_BOOL value = 0;
        Call((m_ledger.*member)(&argument.value(), &value), name);
        return value == VARIANT_TRUE;
    }

    // Refuses the step with its text and Palladium's own message.
    void Require(bool ok, const QString& failure)
    {
        if (!ok)
            throw EPalladiumError(failure + Error());
    }
    void Require(bool ok, const char* failure) { Require(ok, QString::fromLatin1(failure)); }

    QString Error()
    {
        char* text = nullptr;
        Call(m_ledger.Get_sqlError(&text), "sqlError");
        return text ? maker::FromAnsi(QByteArray(text)) : QString();
    }

    static void Call(HRESULT hr, const char* member) { CheckLedgerCall(hr, member); }

    Izyntbpalladium& m_ledger;
    const QList<PalladiumEntry> m_entries;
    QList<PostedLine> m_lines;
    const QString m_glCode, m_customerRef, m_itemCode, m_narrative;
    const bool m_invoice;
    const QString m_date;
    const double m_oleDate;
    const QString m_today;
    const QString m_user;
    QString m_account, m_billNo, m_currency;
    QString m_customerName, m_customerAddress;
    int m_journal = 0;
    double m_goods = 0;
    double m_taxTotal = 0;
};

using Figure = HRESULT (Izyntbpalladium::*)(const VARIANT*, double*);

double DocumentFigure(Izyntbpalladium& ledger, Figure member, const char* name, const QString& documentNo)
{
    const Variant number(documentNo);
    double value = 0;
    CheckLedgerCall((ledger.*member)(&number.value(), &value), name);
    return value;
}

double DocumentFigure(Figure member, const char* name, const QString& documentNo)
{
    auto object = OpenPalladium();
    return object ? DocumentFigure(*object.get(), member, name, documentNo) : 0.0;
}

} // namespace

QList<PalladiumEntry> ReadPalladiumEntries(platform::firebird::Transaction& tr, const QString& billNo)
{
    platform::firebird::Query q(tr.database(), tr, kEntriesSQL);
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    QList<PalladiumEntry> entries;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        auto field = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)); };
        PalladiumEntry e;
        e.billNo = field("BILLNO").AsString().trimmed();
        e.account = field("ACCOUNTNR").AsString();
        e.taxCode = field("TAXCODE").AsInteger();
        e.qty = field("QTY").AsDouble();
        e.rate = field("RATE").AsDouble();
        e.billDiscount = field("BILLDISCOUNT").AsDouble();
        e.billType = field("BILLTYPE").AsInteger();
        e.contractTime = field("CONTRACTTIME").AsBoolean();
        e.invoiceType = field("INVOICETYPE").IsNull() ? 1 : field("INVOICETYPE").AsInteger();
        e.newTotal = field("NEWTOTAL").AsDouble();
        entries.append(e);
    }
    return entries;
}

double PalladiumEntryValue(const PalladiumEntry& entry)
{
    if (entry.billType == 2 || entry.contractTime)
        return 0;
    const double gross = entry.qty * entry.rate;
    return gross - maker::RoundHalfUp(entry.billDiscount / 100.0 * gross, -2);
}

void CheckPalladiumTexts(const QString& glCode, const QString& customerRef, const QString& itemCode,
                         const QString& narrative)
{
    CheckLedgerLineText(QStringLiteral("GL Code"), glCode);
    CheckLedgerLineText(QStringLiteral("Default Customer Ref"), customerRef);
    CheckLedgerLineText(QStringLiteral("Journal code for document"), itemCode);
    CheckLedgerLineText(QStringLiteral("Narrative for document(s)"), narrative);
}

void CheckPalladiumCustomerTexts(const QString& account)
{
    CoreReads().Together([&] { CheckCustomerTexts(account, GetCustomerName(account), GetCustomerAddress(account)); });
}

platform::com::ComPtr<Izyntbpalladium> OpenPalladiumForPosting()
{
    try {
        return OpenPalladium();
    } catch (const std::exception& e) {
        ShowLedgerMessage(FailureText(e));
        return {};
    }
}

bool PalladiumPostDocument(const QList<PalladiumEntry>& entries, const QString& glCode, const QString& customerRef,
                           const QDate& documentDate, int docType, QString& documentNo, const QString& itemCode,
                           const QString& narrative)
{
    const auto object = OpenPalladiumForPosting();
    return object && PalladiumPostDocument(*object.get(), entries, glCode, customerRef, documentDate, docType, documentNo,
                                           itemCode, narrative);
}

bool PalladiumPostDocument(Izyntbpalladium& ledger, const QList<PalladiumEntry>& entries, const QString& glCode,
                           const QString& customerRef, const QDate& documentDate, int docType, QString& documentNo,
                           const QString& itemCode, const QString& narrative)
{
    try {
        DocumentPosting posting(ledger, entries, glCode, customerRef, documentDate, docType, itemCode, narrative);
        documentNo = posting.Post();
        return true;
    } catch (const std::exception& e) {
        // Nothing of the document stays: the transaction, when it was started, is rolled back.
        VARIANT_BOOL aborted = 0;
        ledger.palAbortTransaction(&aborted);
        ShowLedgerMessage(FailureText(e));
        return false;
    }
}

double PalladiumDocumentTotal(const QString& documentNo)
{
    return DocumentFigure(&Izyntbpalladium::Get_palInvDocumentTotal, "palInvDocumentTotal", documentNo);
}

double PalladiumDocumentVat(const QString& documentNo)
{
    return DocumentFigure(&Izyntbpalladium::Get_palInvDocumentVat, "palInvDocumentVat", documentNo);
}

double PalladiumDocumentTotal(Izyntbpalladium& ledger, const QString& documentNo)
{
    return DocumentFigure(ledger, &Izyntbpalladium::Get_palInvDocumentTotal, "palInvDocumentTotal", documentNo);
}

double PalladiumDocumentVat(Izyntbpalladium& ledger, const QString& documentNo)
{
    return DocumentFigure(ledger, &Izyntbpalladium::Get_palInvDocumentVat, "palInvDocumentVat", documentNo);
}

} // namespace desktop
