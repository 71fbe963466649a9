/*
 * Posts one billing document to Palladium as rows of text fields joined by '|', all inside one
 * ledger transaction. ReadPalladiumEntries loads the document's lines from the billing database,
 * and PalladiumPostDocument gives them to a DocumentPosting. Its constructor works out the
 * amounts; its Post asks the ledger everything it needs and then writes the journal, tracking,
 * invoice, tax and customer rows. Keys returned for earlier rows go into later ones, so the order
 * is fixed. Failures travel as exceptions up to PalladiumPostDocument, which aborts the
 * transaction, shows the text and returns a default result.
 */
#include "desktop/billing/PalladiumPosting.h"

#include "desktop/billing/LedgerLineText.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/DocumentTotals.h"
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

#include <QHash>

#include <cmath>
#include <tuple>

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

// NOTTRANSFER belongs to BILLINGDOCS, so a flagged row there drops all the BILLING lines joined to
// it; a null flag counts as not set. The tax code order is kept all the way to the posted lines
// and their numbering.
const QString kEntriesSQL = QStringLiteral(
    "SELECT B.BILLNO, A.ACCOUNTNR, A.TAXCODE, A.QTY, A.RATE, B.BILLDISCOUNT, A.BILLTYPE, A.CONTRACTTIME, "
    "B.INVOICETYPE, B.NEWTOTAL FROM BILLING A, BILLINGDOCS B WHERE A.ID = B.BILLID AND B.BILLNO = :BILLNO "
    "AND (A.BILLTYPE = 1 OR A.BILLTYPE = 2 OR A.BILLTYPE = 4) AND COALESCE(B.NOTTRANSFER, 0) = 0 ORDER BY A.TAXCODE");

void ShowLedgerMessage(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}


QString Amount(double value) { return maker::FloatToText(value); }
// The negated amount, without a minus sign on zero.
double Negated(double value) { return value == 0 ? 0.0 : -value; }
QString DateText(const QDate& date) { return maker::DateToText(date); }
// OLE dates count days from 30 December 1899 with the time of day as a fraction, which floor
// drops: 2.75 gives 1 January 1900.
QDate FromOleDate(double date) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date))); }
// Whole days only, so FromOleDate gives the same date back. An invalid date gives 0, because
// daysTo answers 0 for it.
double ToOleDate(const QDate& date) { return double(QDate(1899, 12, 30).daysTo(date)); }
// A field is known by its position alone, so an unused one still needs its placeholder, and an
// empty one keeps its place: "a", "" and "c" become "a||c".
QString Line(const QStringList& fields) { return fields.join(QLatin1Char('|')); }

// The account goes first because the labels of the other two texts name it. Only the labels are
// trimmed; the account itself is checked as it was passed, which is also how the invoice, tax and
// customer rows carry it.
void CheckCustomerTexts(const QString& account, const QString& name, const QString& address)
{
    CheckLedgerLineText(QStringLiteral("customer account"), account);
    CheckLedgerLineText(QStringLiteral("name of customer %1").arg(account.trimmed()), name);
    CheckLedgerLineText(QStringLiteral("address of customer %1").arg(account.trimmed()), address);
}

// Palladium's current error text. A null pointer and an empty text both come back as an empty
// string, which the callers read as "no error".
QString SqlError(Izyntbpalladium& ledger)
{
    char* text = nullptr;
    CheckLedgerCall(ledger.Get_sqlError(&text), "sqlError");
    return text ? maker::FromAnsi(QByteArray(text)) : QString();
}

// Whether Palladium holds an invoice or credit document of the number; nothing when it could not
// answer (its look-up answers false then), with the reason in `failure`.
std::optional<bool> DocumentInLedger(Izyntbpalladium& ledger, const QString& documentNo, QString* failure)
{
    const Variant number(documentNo);
    VARIANT_BOOL exists = 0;
    CheckLedgerCall(ledger.palInvDocumentExists(&number.value(), &exists), "palInvDocumentExists");
    if (const QString error = SqlError(ledger); !error.isEmpty()) {
        *failure = error;
        return std::nullopt;
    }
    return exists == VARIANT_TRUE;
}

// What the posting needs of one Palladium tax code, asked once per document.
struct LedgerTaxCode {
    QString name;
    double rate = 0;
    std::int32_t refundable = 0;
    std::int32_t controlGL = 0; // only asked when a line of the document carries tax
};

// The posting of one document on one ledger object, in the order Palladium's keys require.
class DocumentPosting {
public:
    // Does the part of the posting that needs no ledger call of its own: texts, rates, line
    // amounts and totals. The account and document number come from the first entry, so all
    // entries must belong to one document. Any docType other than kDocCreditNote is posted as an
    // invoice.
    DocumentPosting(Izyntbpalladium& ledger, const QList<PalladiumEntry>& entries, const QString& glCode,
                    const QString& customerRef, const QDate& documentDate, int docType, const QString& itemCode,
                    const QString& narrative)
        : m_ledger(ledger), m_entries(entries), m_glCode(glCode), m_customerRef(customerRef),
          m_itemCode(itemCode), m_narrative(narrative), m_invoice(docType != kDocCreditNote),
          m_date(DateText(documentDate)), m_oleDate(ToOleDate(documentDate)), m_today(DateText(QDate::currentDate())),
          m_user(LoginUserID)
    {
        // first() below must not be called on an empty list, so this test has to stay ahead of it.
        if (m_entries.isEmpty())
            throw maker::EZYNError(QStringLiteral("The document has no entries to post"));
        m_account = m_entries.first().account;
        m_billNo = m_entries.first().billNo;
        // What the document needs of the billing database, read once and together.
        CoreReads().Together([this] {
            m_customerName = GetCustomerName(m_account);
            m_customerAddress = GetCustomerAddress(m_account);
            QHash<int, QString> extCodes;
            QHash<int, double> rates;
            std::vector<AmountLine> lines;
            for (const PalladiumEntry& entry : m_entries) {
                // Rates are kept per tax code, so ten lines on one code read its rate once.
                auto rate = rates.find(entry.taxCode);
                if (rate == rates.end())
                    rate = rates.insert(entry.taxCode, GetTaxRate(entry.taxCode));
                // One element per entry, in the same order: the loop below matches amounts to
                // entries by index, so no entry may be skipped here.
                lines.push_back({entry.billType, entry.contractTime, entry.qty, entry.rate, entry.billDiscount, *rate});
            }
            // Each entry is worth what the printed document shows of it; a free-text document goes to
            // the ledger as one line per tax rate, worth that rate's share of its new total.
            const bool freeText = m_entries.first().invoiceType == 2;
            const std::vector<LineAmounts> amounts =
                DocumentLineAmounts(lines, freeText ? std::optional<double>(m_entries.first().newTotal) : std::nullopt);
            // The totals are summed in whole cents, so that they equal the sum of the rounded
            // lines without drift from binary fractions: 10.10 and 20.20 add up as 1010 + 2020 =
            // 3030 and come back as 30.30.
            qint64 goods = 0, tax = 0;
            for (int i = 0; i < m_entries.size(); ++i) {
                const PalladiumEntry& entry = m_entries[i];
                const LineAmounts& amount = amounts[size_t(i)];
                // A free-text document drops its entries that carry no amount, except that the
                // last one stays when nothing else was kept. Goods of 0, 100 and 0 leave one line;
                // three entries of 0 leave the third, so a document of 0.00 still has a line to
                // post.
                if (freeText && amount.goods == 0 && amount.tax == 0 && !(i == m_entries.size() - 1 && m_lines.isEmpty()))
                    continue;
                PostedLine line;
                line.taxCode = entry.taxCode;
                // Looked up only for entries that are kept, and once for each tax code.
                auto known = extCodes.find(entry.taxCode);
                if (known == extCodes.end())
                    known = extCodes.insert(entry.taxCode, GetTaxExtCode(entry.taxCode));
                line.extCode = *known;
                CheckLedgerLineText(QStringLiteral("Palladium tax code of tax code %1").arg(entry.taxCode), line.extCode);
                line.value = amount.goods;
                line.tax = amount.tax;
                goods += std::llround(line.value * 100);
                tax += std::llround(line.tax * 100);
                m_lines.append(line);
            }
            m_goods = double(goods) / 100;
            m_taxTotal = double(tax) / 100;
        });
    }

    // The whole document; raises at the first step Palladium refuses, leaving the abort to the caller.
    PalladiumPosted Post(const QStringList& accounts)
    {
        // These checks run before palStartTransaction, so a refused text has not opened anything
        // in the ledger.
        CheckPalladiumTexts(m_glCode, m_customerRef, m_itemCode, m_narrative);
        CheckCustomerTexts(m_account, m_customerName, m_customerAddress);
        // From here on the ledger transaction is open until the commit or an abort. Every
        // exception thrown below relies on PalladiumPostDocument to abort it.
        Require(Flag(&Izyntbpalladium::palStartTransaction, "palStartTransaction"), "Failed to start transaction ");
        // Asked under the posting lock, so that no other workstation can post the number meanwhile: a
        // document whose posted mark was lost here after Palladium committed it is not sent twice.
        // The number tells it, whatever the document's totals (a document of 0.00 included).
        QString failure;
        const std::optional<bool> exists = DocumentInLedger(m_ledger, m_billNo, &failure);
        // Starts as zero totals rather than as nothing, so that an empty `held` can only mean a
        // failed read. For a document Palladium does not hold, the zeros simply pass the test
        // below.
        std::optional<PalladiumTotals> held = PalladiumTotals{};
        if (exists && *exists)
            held = ReadPalladiumTotals(m_ledger, m_billNo, &failure);
        // Not knowing is treated as a refusal: going on could post the document a second time.
        if (!exists || !held)
            throw EPalladiumError(QStringLiteral("Palladium could not tell whether it already holds document ") +
                                  m_billNo + QStringLiteral(": ") + failure);
        // Nothing has been written yet, so the transaction is ended here without an exception. The
        // totals returned are the ones Palladium reports for the document, not those worked out
        // from the entries.
        if (*exists) {
            VARIANT_BOOL aborted = 0;
            Call(m_ledger.palAbortTransaction(&aborted), "palAbortTransaction");
            return {PalladiumPosted::Outcome::AlreadyInLedger, m_billNo, *held};
        }
        // Must come before PostJournal: it fills the currency, the debtors account, the tax codes,
        // the terms and the dates that the rows below are built from.
        CheckLedger(accounts);

        // PostJournal goes first because it sets m_journal, which the tracking, invoice and tax
        // rows carry. PostTracking then gives the key that the invoice header needs.
        PostJournal();
        const int tracking = PostTracking();
        PostInvoice(tracking);
        PostTax();
        PostCustomerTransaction();
        VARIANT_BOOL committed = 0;
        Call(m_ledger.palCommitTransaction(&committed), "palCommitTransaction");
        // A call that succeeds can still answer that the commit did not happen, so the flag is
        // tested as well. The exception then leads to the caller's abort.
        if (committed != VARIANT_TRUE)
            throw EPalladiumError(QStringLiteral("Failed to commit the Palladium transaction; the document was not posted ") +
                                  Error());
        // The totals are reported with the sign they were posted with: a credit note for 100.00
        // plus 15.00 tax gives -100.00 and -15.00.
        return {PalladiumPosted::Outcome::Posted, m_billNo, {Signed(m_goods), Signed(m_taxTotal)}};
    }

private:
    // One entry as the posting lines need it.
    struct PostedLine {
        // The billing code, kept only so that error messages can name it.
        int taxCode = 0;
        // Palladium's code for it, and the key into m_taxCodes. Several billing codes may share
        // one.
        QString extCode;
        // Value and tax are held as they come from DocumentLineAmounts; the sign for a credit note
        // is applied by Signed when a row is written.
        double value = 0;
        double tax = 0;
    };

    // Everything the document needs of Palladium, asked before any of its rows is written: a look-up
    // that fails, or that finds nothing where the posting needs something, refuses the document.
    void CheckLedger(const QStringList& accounts)
    {
        Require(ValidGL(m_glCode), QStringLiteral("The GL Code ") + m_glCode + QStringLiteral(" is not valid. Stopping Process "));
        VARIANT_BOOL valid = 0;
        const Variant item(m_itemCode);
        Call(m_ledger.palValidInventory(&item.value(), 5, &valid), "palValidInventory");
        Require(valid == VARIANT_TRUE, "Code must be a valid journal code, this does not appear to be the case ");
        Variant currency;
        Call(m_ledger.Get_palHomeCurrency(currency.get()), "palHomeCurrency");
        // Asked before the answer is looked at, so that a failed look-up shows Palladium's error
        // and not "No home currency found".
        LookedUp("the home currency");
        m_currency = currency.toText();
        if (m_currency.trimmed().isEmpty())
            throw EPalladiumError(QStringLiteral("No home currency found"));
        CheckLedgerLineText(QStringLiteral("Palladium home currency"), m_currency);

        // PalladiumCustomerAccounts trims the accounts it lists, so this one is trimmed too; "
        // abc1 " matches "ABC1". The list is the one the caller read earlier, so a customer added
        // to Palladium since then is not found.
        if (!accounts.contains(m_account.trimmed(), Qt::CaseInsensitive))
            throw EPalladiumError(QStringLiteral("The customer %1 is not in Palladium. Stopping Process").arg(m_account.trimmed()));
        Call(m_ledger.Get_palDebtorControl(&m_debtorGL), "palDebtorControl");
        LookedUp("the debtors control account");
        // An account of 0 counts as none and is refused without asking ValidGL.
        Require(m_debtorGL != 0 && ValidGL(QString::number(m_debtorGL)),
                QStringLiteral("Palladium has no valid debtors control account (GL %1). Stopping Process ").arg(m_debtorGL));

        for (const PostedLine& line : m_lines) {
            // A known code is not asked for again, but its tax account may still be missing. If
            // the first line of a code has no tax and the second has 15.00, the account is looked
            // up at the second.
            if (m_taxCodes.contains(line.extCode)) {
                if (line.tax != 0)
                    CheckTaxAccount(line.extCode);
                continue;
            }
            // Tested before the ledger is asked, so the message can name the billing tax code that
            // lacks its counterpart.
            if (line.extCode.trimmed().isEmpty())
                throw EPalladiumError(QStringLiteral("Tax code %1 has no Palladium tax code. Stopping Process").arg(line.taxCode));
            const Variant code(line.extCode);
            LedgerTaxCode taxCode;
            Variant name;
            Call(m_ledger.palTaxName(&code.value(), name.get()), "palTaxName");
            LookedUp("the Palladium tax code " + line.extCode);
            taxCode.name = name.toText();
            if (taxCode.name.trimmed().isEmpty())
                throw EPalladiumError(QStringLiteral("The Palladium tax code %1 of tax code %2 is not in Palladium. Stopping Process")
                                          .arg(line.extCode, QString::number(line.taxCode)));
            CheckLedgerLineText(QStringLiteral("Palladium name of tax code %1").arg(line.extCode), taxCode.name);
            Call(m_ledger.palTaxCodeRate(&code.value(), &taxCode.rate), "palTaxCodeRate");
            LookedUp("the rate of Palladium tax code " + line.extCode);
            Call(m_ledger.palTaxRefundable(&code.value(), &taxCode.refundable), "palTaxRefundable");
            LookedUp("Palladium tax code " + line.extCode);
            m_taxCodes.insert(line.extCode, taxCode);
            // Has to follow the insert: CheckTaxAccount writes the account into the entry stored
            // in m_taxCodes, not into this local copy.
            if (line.tax != 0)
                CheckTaxAccount(line.extCode);
        }

        const Variant account(m_account);
        Variant terms;
        Call(m_ledger.palCustomerTerms(&account.value(), terms.get()), "palCustomerTerms");
        LookedUp("the terms of customer " + m_account.trimmed());
        m_terms = terms.toText();
        CheckLedgerLineText(QStringLiteral("Palladium terms of customer %1").arg(m_account.trimmed()), m_terms);
        // Starts as the document date, which stands if the call writes nothing back. The due date
        // below is treated the same way.
        m_discountDate = m_oleDate;
        Call(m_ledger.palCustomerDiscDate(&account.value(), m_oleDate, &m_discountDate), "palCustomerDiscDate");
        LookedUp("the discount date of customer " + m_account.trimmed());
        m_dueDate = m_oleDate;
        Call(m_ledger.palCustomerDueDate(&account.value(), m_oleDate, &m_dueDate), "palCustomerDueDate");
        LookedUp("the due date of customer " + m_account.trimmed());
    }

    // The tax account of a tax code that a line of the document is taxed by.
    void CheckTaxAccount(const QString& extCode)
    {
        // operator[] would add an empty entry for an unknown code, so the caller must have
        // inserted the code first.
        LedgerTaxCode& taxCode = m_taxCodes[extCode];
        // A stored account has already passed the test below, since a bad one ends the posting.
        // Later taxed lines of the same code therefore cost no further call.
        if (taxCode.controlGL != 0)
            return;
        const Variant code(extCode);
        Call(m_ledger.palTaxControl(&code.value(), &taxCode.controlGL), "palTaxControl");
        LookedUp("the tax account of Palladium tax code " + extCode);
        Require(taxCode.controlGL != 0 && ValidGL(QString::number(taxCode.controlGL)),
                QStringLiteral("The Palladium tax code %1 has no valid tax account (GL %2). Stopping Process ")
                    .arg(extCode, QString::number(taxCode.controlGL)));
    }

    // Writes the header, then for each line with a value a sales row, a tax row if it carries tax,
    // and a debtors row that balances them. For an invoice line of 100.00 plus 15.00, sales and
    // tax stand in the second unsigned column and 115.00 in the first; a credit note swaps the
    // columns.
    void PostJournal()
    {
        m_journal = Key(&Izyntbpalladium::Get_palJournal,
                        Line({m_user.trimmed(), m_today, m_date, "2", "1", m_billNo,
                              m_account.trimmed() + "-" + m_customerName + "-" + m_narrative,
                              m_account.trimmed(), "0"}),
                        "palJournal", "Error creating Journal Header ");
        const QString journal = QString::number(m_journal);
        // Row numbers run on through the whole journal. A taxed line takes 1, 2 and 3 and the next
        // starts at 4; an untaxed one takes 1 and 2, and the next starts at 3.
        int n = 1;
        for (const PostedLine& line : m_lines) {
            // Writes no detail row and uses up no number, so a document of 0.00 gets a journal
            // header with nothing under it.
            if (line.value == 0)
                continue;
            const double v = line.value;
            JournalLine(Line({journal, QString::number(n), m_glCode, Amount(Signed(v)), m_invoice ? "0.00" : Amount(v),
                              m_invoice ? Amount(v) : "0.00", m_billNo + "-" + m_narrative, "0.00", "0.00", "0.00",
                              m_currency, "1.00", "0"}),
                        "Error: Adding Journal Sales Line ");
            VARIANT_BOOL updated = 0;
            // Earnings move by the goods alone, without the tax: an invoice line of 100.00 passes
            // 100.00 and a credit note line passes -100.00.
            Call(m_ledger.palCurrentEarnings(Signed(v), &updated), "palCurrentEarnings");
            if (updated != VARIANT_TRUE)
                throw EPalladiumError(QStringLiteral("Error: Updating Current Retained Earnings"));
            int next = n + 1;
            if (line.tax != 0) {
                // CheckLedger has looked up this account for every line with tax, so it is never 0
                // here.
                const std::int32_t taxGL = m_taxCodes.value(line.extCode).controlGL;
                JournalLine(Line({journal, QString::number(next), QString::number(taxGL), Amount(Signed(line.tax)),
                                  m_invoice ? "0.00" : Amount(line.tax), m_invoice ? Amount(line.tax) : "0.00", m_billNo,
                                  "0.00", "0.00", "0.00", m_currency, "1.00", "0"}),
                            "Error: Adding Journal Sales Tax Line ");
                ++next;
            }
            const double total = v + line.tax;
            JournalLine(Line({journal, QString::number(next), QString::number(m_debtorGL), Amount(Signed(total)),
                              m_invoice ? Amount(total) : "0.00", m_invoice ? "0.00" : Amount(total), m_billNo, "0.00",
                              "0.00", "0.00", m_currency, "1.00", "0"}),
                        "Error: Adding Journal Debtor Control Line ");
            n = next + 1;
        }
    }

    // Writes the tracking header and one detail row per posted line, zero-value lines included,
    // and returns the header's key for PostInvoice.
    int PostTracking()
    {
        const int tracking = Key(&Izyntbpalladium::Get_palInvTracking,
                                 Line({m_billNo, m_today, m_date, m_user, m_billNo, QString::number(m_journal)}),
                                 "palInvTracking", "Error: Inventory Tracking Header Record ");
        int n = 1;
        for (const PostedLine& line : m_lines) {
            // The fourth field is -1 on an invoice and 1 on a credit note, the reverse of the sign
            // Signed gives the amount. The empty last field makes the text end in a separator.
            const Variant text(Line({m_itemCode, QString::number(n++), m_billNo, m_invoice ? "-1" : "1", "0.00",
                                     Amount(Signed(line.value)), "0.00", "1", "0.00", "0.00", "0.00", "0", "1", "1", "0",
                                     "0", QString()}));
            // Starts below 1, so a call that succeeds without setting a key is still refused.
            std::int32_t id = -1;
            Call(m_ledger.Get_palInvTrackingDT(tracking, &text.value(), &id), "palInvTrackingDT");
            Require(id >= 1, "ERROR: Adding Inventory Tracking Detail Line ");
        }
        return tracking;
    }

    // The header carries signed amounts, while the detail rows carry them unsigned and give the
    // direction in their last field. A credit note for 100.00 has -100.00 in the header and 100.00
    // with -1 in its detail.
    void PostInvoice(int tracking)
    {
        const double total = m_goods + m_taxTotal;
        const Variant header(Line({m_billNo, QString::number(tracking), QString::number(m_journal), m_today, m_date,
                                   m_user, m_account, m_customerAddress, " ", m_customerRef,
                                   Amount(Signed(m_goods)), Amount(Signed(m_taxTotal)), Amount(Signed(total)),
                                   "Professional Services rendered: ", m_terms}));
        const Variant billNo(m_billNo);
        VARIANT_BOOL ok = 0;
        Call(m_ledger.palInvoiceHeader(&header.value(), &billNo.value(), VARIANT_TRUE, &ok), "palInvoiceHeader");
        Require(ok == VARIANT_TRUE, "ERROR: Creating Invoice Document Header ");
        // Only the first eight characters of the GL code are used: "40001234" becomes "4000-1234".
        const QString partNumber = m_glCode.left(4) + "-" + m_glCode.mid(4, 4);
        int n = 1;
        for (const PostedLine& line : m_lines) {
            const Variant text(Line({m_billNo, QString::number(n++), partNumber, m_narrative, Amount(line.value),
                                     Amount(line.tax), line.extCode, m_currency, m_invoice ? "1" : "-1"}));
            Call(m_ledger.palInvoiceDetail(&text.value(), &ok), "palInvoiceDetail");
            Require(ok == VARIANT_TRUE, "ERROR: Adding Invoice Details Line ");
        }
    }

    // Every posted line gets a detail row here, also one without tax or value, unlike in the
    // journal. The header's key ties the rows together.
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
            // value() would quietly give an empty name and a rate of 0 for an unknown code;
            // CheckLedger has stored every code in m_lines, so that does not arise.
            const LedgerTaxCode taxCode = m_taxCodes.value(line.extCode);
            Key(&Izyntbpalladium::Get_palTaxHeaderDT,
                Line({QString::number(taxId), QString::number(n++), line.extCode, taxCode.name, "0", Amount(taxCode.rate),
                      QString::number(taxCode.refundable), "1", Amount(Signed(line.value)), Amount(Signed(line.tax)),
                      "0.00", m_currency, "0", "0.00", "0.00", "0.00"}),
                "palTaxHeaderDT", "ERROR: Adding Tax Tracking Detail Line ");
        }
    }

    // The customer's account gets the document as one sum, goods and tax together, with no split
    // by line. The discount and due dates are those CheckLedger fetched.
    void PostCustomerTransaction()
    {
        const double total = Signed(m_goods + m_taxTotal);
        // The detail carries the transaction's key: without a transaction there is nothing to detail.
        const int transaction = Key(&Izyntbpalladium::Get_palCustTrans,
                                    Line({m_account, m_today, m_date, m_user, m_billNo, m_narrative, " ", "1",
                                          Amount(total), "0.00", m_currency, "0", "1.00", "0", "0", "0", "0.00", "0.00",
                                          DateText(FromOleDate(m_discountDate)), DateText(FromOleDate(m_dueDate))}),
                                    "palCustTrans", "Error: Adding Customer transaction ");
        // The fourth field tells the kind of document: 1 for an invoice, 2 for a credit note.
        Key(&Izyntbpalladium::Get_palCustTransDT,
            Line({m_date, QString::number(transaction), Amount(total), m_invoice ? "1" : "2", Amount(total), "0", "0.00",
                  "0.00", "0"}),
            "palCustTransDT", "Error: Adding Customer transactions ");
    }

    // Turns an amount into the sign of the document: 100.00 stays 100.00 on an invoice and becomes
    // -100.00 on a credit note, while 0 stays a plain 0.
    double Signed(double value) const { return m_invoice ? value : Negated(value); }

    // Journal rows answer with a flag instead of a key, so they cannot go through Key.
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
        // Preset to a failure value, so that a key left unset by the call does not pass the test
        // below.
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

    // Needs no LookedUp: a failed look-up answers false, and every caller passes that to Require,
    // which adds Palladium's error text.
    bool ValidGL(const QString& glCode)
    {
        const Variant code(glCode);
        VARIANT_BOOL value = 0;
        Call(m_ledger.palValidGL(&code.value(), &value), "palValidGL");
        return value == VARIANT_TRUE;
    }

    // A look-up answers its failure value when it fails; only its error text tells that from an answer.
    void LookedUp(const QString& what)
    {
        // Has to run right after the look-up it covers and before its answer is used, because the
        // error text belongs to the ledger object and not to a single call.
        const QString error = Error();
        if (!error.isEmpty())
            throw EPalladiumError(QStringLiteral("Palladium could not give %1: %2").arg(what, error));
    }

    // Refuses the step with its text and Palladium's own message.
    void Require(bool ok, const QString& failure)
    {
        // The error text is fetched only on failure and appended directly, which is why many of
        // the failure texts end in a space.
        if (!ok)
            throw EPalladiumError(failure + Error());
    }
    void Require(bool ok, const char* failure) { Require(ok, QString::fromLatin1(failure)); }

    QString Error() { return SqlError(m_ledger); }

    static void Call(HRESULT hr, const char* member) { CheckLedgerCall(hr, member); }

    // Not owned; the ledger object must outlive the posting.
    Izyntbpalladium& m_ledger;
    const QList<PalladiumEntry> m_entries;
    QList<PostedLine> m_lines;
    const QString m_glCode, m_customerRef, m_itemCode, m_narrative;
    // Chooses the signs, the journal columns and the kind fields in every row.
    const bool m_invoice;
    const QString m_date;
    // The same day as m_date, as the number that the discount and due date calls take.
    const double m_oleDate;
    // Taken once, so all rows of the document carry the same posting day even if midnight passes
    // in between.
    const QString m_today;
    const QString m_user;
    QString m_account, m_billNo, m_currency, m_terms;
    QString m_customerName, m_customerAddress;
    // Filled by CheckLedger under Palladium's code, then read by PostJournal and PostTax.
    QHash<QString, LedgerTaxCode> m_taxCodes;
    std::int32_t m_debtorGL = 0;
    double m_discountDate = 0;
    double m_dueDate = 0;
    // Stays 0 until PostJournal has written the header.
    int m_journal = 0;
    // Like m_taxTotal, the sum of the kept lines in whole cents, without the sign for a credit
    // note.
    double m_goods = 0;
    double m_taxTotal = 0;
};

// Opens a ledger object for this one figure. Without one the answer is 0.0, which the caller
// cannot tell from a real zero; ReadPalladiumTotals keeps the two apart.
double DocumentFigure(HRESULT (Izyntbpalladium::*member)(const VARIANT*, double*), const char* name,
                      const QString& documentNo)
{
    auto object = OpenPalladium();
    if (!object)
        return 0.0;
    const Variant number(documentNo);
    double value = 0;
    CheckLedgerCall((object.get()->*member)(&number.value(), &value), name);
    return value;
}

} // namespace

// Reads within the caller's transaction. An unknown or flagged document gives an empty list, which
// DocumentPosting refuses.
QList<PalladiumEntry> ReadPalladiumEntries(platform::firebird::Transaction& tr, const QString& billNo)
{
    platform::firebird::Query q(tr.database(), tr, kEntriesSQL);
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    QList<PalladiumEntry> entries;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        auto field = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)); };
        PalladiumEntry e;
        // The number is trimmed here once for all rows, whereas the account keeps its padding and
        // is trimmed where it is compared or shown.
        e.billNo = field("BILLNO").AsString().trimmed();
        e.account = field("ACCOUNTNR").AsString();
        e.taxCode = field("TAXCODE").AsInteger();
        e.qty = field("QTY").AsDouble();
        e.rate = field("RATE").AsDouble();
        e.billDiscount = field("BILLDISCOUNT").AsDouble();
        e.billType = field("BILLTYPE").AsInteger();
        e.contractTime = field("CONTRACTTIME").AsBoolean();
        // A null type counts as 1, so only a stored 2 makes a free-text document.
        e.invoiceType = field("INVOICETYPE").IsNull() ? 1 : field("INVOICETYPE").AsInteger();
        e.newTotal = field("NEWTOTAL").AsDouble();
        entries.append(e);
    }
    return entries;
}

// Needs neither an entry nor the ledger object, so it can be called before any document is posted.
// Post repeats it for each document.
void CheckPalladiumTexts(const QString& glCode, const QString& customerRef, const QString& itemCode,
                         const QString& narrative)
{
    CheckLedgerLineText(QStringLiteral("GL Code"), glCode);
    CheckLedgerLineText(QStringLiteral("Default Customer Ref"), customerRef);
    CheckLedgerLineText(QStringLiteral("Journal code for document"), itemCode);
    CheckLedgerLineText(QStringLiteral("Narrative for document(s)"), narrative);
}

// Gives the check that Post makes of a customer's texts without needing a document; name and
// address are read together, as in the posting.
void CheckPalladiumCustomerTexts(const QString& account)
{
    CoreReads().Together([&] { CheckCustomerTexts(account, GetCustomerName(account), GetCustomerAddress(account)); });
}

// Walks Palladium's customer list, which must be opened first and closed afterwards. Accounts come
// back trimmed and blank ones are left out, as CheckLedger's comparison expects.
QStringList PalladiumCustomerAccounts(Izyntbpalladium& ledger)
{
    VARIANT_BOOL open = 0;
    CheckLedgerCall(ledger.palOpenCustomerList(&open), "palOpenCustomerList");
    if (open != VARIANT_TRUE)
        throw EPalladiumError(QStringLiteral("Palladium's list of customers could not be read: ") + SqlError(ledger));
    QStringList accounts;
    VARIANT_BOOL more = 0;
    try {
        CheckLedgerCall(ledger.palFirstRecord(&more), "palFirstRecord");
        while (more == VARIANT_TRUE) {
            Variant account;
            CheckLedgerCall(ledger.Get_palCustomerAct(account.get()), "palCustomerAct");
            if (const QString text = account.toText().trimmed(); !text.isEmpty())
                accounts << text;
            CheckLedgerCall(ledger.palnextRecord(&more), "palnextRecord");
        }
    } catch (...) {
        // The list is closed on failure too. The result of this call is ignored, so that the first
        // error is the one that reaches the caller.
        VARIANT_BOOL closed = 0;
        ledger.palCloseCustomerList(&closed);
        throw;
    }
    VARIANT_BOOL closed = 0;
    // Here no other error is pending, so a failed close is reported like any other call.
    CheckLedgerCall(ledger.palCloseCustomerList(&closed), "palCloseCustomerList");
    return accounts;
}

// Shows the reason instead of throwing, so a caller only needs to test for an empty pointer and
// should not report the failure again.
platform::com::ComPtr<Izyntbpalladium> OpenPalladiumForPosting()
{
    try {
        return OpenPalladium();
    } catch (const std::exception& e) {
        ShowLedgerMessage(FailureText(e));
        return {};
    }
}

// For a single document: opens Palladium and reads the customer list itself. To post several, call
// the other overload with one ledger object and one list, which saves doing both each time.
PalladiumPosted PalladiumPostDocument(const QList<PalladiumEntry>& entries, const QString& glCode,
                                      const QString& customerRef, const QDate& documentDate, int docType,
                                      const QString& itemCode, const QString& narrative)
{
    // Must stay in scope until the posting returns, since DocumentPosting holds only a reference
    // to the ledger object.
    const auto object = OpenPalladiumForPosting();
    if (!object)
        return {};
    QStringList accounts;
    try {
        accounts = PalladiumCustomerAccounts(*object.get());
    } catch (const std::exception& e) {
        ShowLedgerMessage(FailureText(e));
        return {};
    }
    return PalladiumPostDocument(*object.get(), accounts, entries, glCode, customerRef, documentDate, docType, itemCode,
                                 narrative);
}

PalladiumPosted PalladiumPostDocument(Izyntbpalladium& ledger, const QStringList& accounts,
                                      const QList<PalladiumEntry>& entries, const QString& glCode,
                                      const QString& customerRef, const QDate& documentDate, int docType,
                                      const QString& itemCode, const QString& narrative)
{
    try {
        // Constructed inside the try, so that a failed database read or an empty entry list is
        // shown the same way as a refusal by Palladium.
        DocumentPosting posting(ledger, entries, glCode, customerRef, documentDate, docType, itemCode, narrative);
        return posting.Post(accounts);
    } catch (const std::exception& e) {
        // Nothing of the document stays: the transaction, when it was started, is rolled back.
        VARIANT_BOOL aborted = 0;
        // Called even if the posting failed before its transaction began. The result is not
        // checked, so a failed abort cannot hide the original error, and it comes before the
        // message so that the transaction is not held open while the text is on screen.
        ledger.palAbortTransaction(&aborted);
        ShowLedgerMessage(FailureText(e));
        return {};
    }
}

// Opens Palladium for each call, like PalladiumDocumentVat. With a ledger object at hand,
// ReadPalladiumTotals gets both figures from it.
double PalladiumDocumentTotal(const QString& documentNo)
{
    return DocumentFigure(&Izyntbpalladium::Get_palInvDocumentTotal, "palInvDocumentTotal", documentNo);
}

double PalladiumDocumentVat(const QString& documentNo)
{
    return DocumentFigure(&Izyntbpalladium::Get_palInvDocumentVat, "palInvDocumentVat", documentNo);
}

// Gives both figures or nothing, never one of them alone. Exceptions from the ledger calls are
// turned into the text in `failure`, which may be null if the caller does not want it.
std::optional<PalladiumTotals> ReadPalladiumTotals(Izyntbpalladium& ledger, const QString& documentNo, QString* failure)
{
    const Variant number(documentNo);
    PalladiumTotals totals;
    try {
        // Both look-ups answer 0 when they fail; their error text tells that from a real 0.
        for (auto [member, name, value] : {std::tuple{&Izyntbpalladium::Get_palInvDocumentTotal, "palInvDocumentTotal", &totals.goods},
                                           std::tuple{&Izyntbpalladium::Get_palInvDocumentVat, "palInvDocumentVat", &totals.tax}}) {
            // `value` points into `totals`, so each round fills one of its fields. The error text
            // is read before the next call, so it is known which look-up failed.
            CheckLedgerCall((ledger.*member)(&number.value(), value), name);
            if (const QString error = SqlError(ledger); !error.isEmpty()) {
                if (failure)
                    *failure = error;
                return std::nullopt;
            }
        }
    } catch (const std::exception& e) {
        if (failure)
            *failure = FailureText(e);
        return std::nullopt;
    }
    return totals;
}

} // namespace desktop
