/*
 * Drives the Pastel server for the bill transfer: it writes a document's header and lines, numbers
 * and totals it, and reads back what Pastel holds. The routines that talk to Pastel hand a lambda
 * to onPastel, which supplies a new object, so no object state carries over from one routine to
 * the next and the document number ties them together. The transfer sends the header first, then
 * the lines, then has them numbered and totalled before it reads the totals. A call that did not
 * finish surfaces through CheckLedgerCall; the answer flag is Pastel's own yes or no.
 */
#include "desktop/billing/PastelDocuments.h"

#include "desktop/core/LedgerLink.h"
#include "desktop/core/LedgerServers.h"

#include "maker/EZYNError.h"
#include "platform/com/Variant.h"

namespace desktop {

using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

Variant text(const QString& value) { return Variant(value.trimmed()); }

// Runs one call on a fresh Pastel object; `fallback` when the server could not be created.
template <typename Result, typename Call>
Result onPastel(Result fallback, Call&& call)
{
    // The object lives only until this function returns, so a lambda must return plain values and
    // ask for any error text before it ends.
    auto pastel = OpenPastel();
    if (!pastel)
        return fallback;
    return call(*pastel.get());
}

// VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE: any nonzero answer counts as
// yes.
bool flagOf(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

// The error text the object keeps (a fresh object: that of its one call).
QString errorOf(ledger::IzynTBPastel& pastel)
{
    Variant error;
    CheckLedgerCall(pastel.getErrorMsg(error.get()), "getErrorMsg");
    return error.toText().trimmed();
}

} // namespace

// Whole days without a time part: 1 January 1900 gives 2. An invalid date gives 0, because
// QDate::daysTo does.
double LedgerDate(const QDate& date) { return double(QDate(1899, 12, 30).daysTo(date)); }

QString PastelCreateDocumentHeader(const QString& account, const QDate& date, int documentType, int user,
                                   bool useBillNo, const QString& billNo, const QString& customerRef,
                                   const QString& salesCode, QString* refusal)
{
    return onPastel(QString(), [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL done = VARIANT_FALSE;
        CheckLedgerCall(pastel.CreateDocumentHeader(text(account).value(), LedgerDate(date), short(documentType),
                                                    short(user), useBillNo ? VARIANT_TRUE : VARIANT_FALSE,
                                                    text(billNo).value(), text(customerRef).value(),
                                                    text(salesCode).value(), &done),
                        "CreateDocumentHeader");
        // Only a refusal by Pastel fills `refusal`. When the server could not be created the
        // result is empty too, but `refusal` keeps what the caller had in it.
        if (!flagOf(done)) {
            if (refusal)
                *refusal = errorOf(pastel);
            return QString();
        }
        // Read from the object that has just written the header; a new object would not know which
        // document is meant.
        Variant number;
        CheckLedgerCall(pastel.get_DocumentNo(number.get()), "DocumentNo");
        return number.toText().trimmed();
    });
}

bool PastelCreateDocumentLine(const QString& account, const QString& documentNo, int documentType, const QDate& date,
                              int user, const QString& lineText, const QString& salesCode, QString* refusal)
{
    return onPastel(false, [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL done = VARIANT_FALSE;
        CheckLedgerCall(pastel.CreateDocumentLine(text(account).value(), LedgerDate(date), text(documentNo).value(),
                                                  short(documentType), short(user), text(lineText).value(),
                                                  text(salesCode).value(), &done),
                        "CreateDocumentLine");
        if (!flagOf(done) && refusal)
            *refusal = errorOf(pastel);
        return flagOf(done);
    });
}

// Comes before PastelDocumentTotal: the transfer totals a document only once this has answered
// true, and does both again after adding correction lines.
bool PastelDocumentLineNo(const QString& documentNo, int documentType)
{
    return onPastel(false, [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL done = VARIANT_FALSE;
        CheckLedgerCall(pastel.DocumentLineNo(text(documentNo).value(), short(documentType), &done), "DocumentLineNo");
        return flagOf(done);
    });
}

bool PastelDocumentTotal(const QString& documentNo, int documentType)
{
    return onPastel(false, [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL done = VARIANT_FALSE;
        CheckLedgerCall(pastel.DocumentTotal(text(documentNo).value(), short(documentType), &done), "DocumentTotal");
        return flagOf(done);
    });
}

double PastelDocumentHCTotal(const QString& documentNo, int documentType)
{
    return onPastel(0.0, [&](ledger::IzynTBPastel& pastel) {
        double value = 0;
        CheckLedgerCall(pastel.DocumentHCTotal(text(documentNo).value(), short(documentType), &value), "DocumentHCTotal");
        return value;
    });
}

double PastelDocumentHCTax(const QString& documentNo, int documentType)
{
    return onPastel(0.0, [&](ledger::IzynTBPastel& pastel) {
        double value = 0;
        CheckLedgerCall(pastel.DocumentHCTax(text(documentNo).value(), short(documentType), &value), "DocumentHCTax");
        return value;
    });
}

bool PastelDocumentExists(const QString& documentNo, int documentType, bool exactType)
{
    return onPastel(false, [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL found = VARIANT_FALSE;
        // The transfer asks the wider question first and the exact one after it: a number found
        // only by the first belongs to a document of another type, and is left alone.
        if (exactType)
            CheckLedgerCall(pastel.PostedDocumentExists(text(documentNo).value(), short(documentType), &found),
                            "PostedDocumentExists");
        else
            CheckLedgerCall(pastel.DocumentExists(text(documentNo).value(), short(documentType), &found), "DocumentExists");
        return flagOf(found);
    });
}

std::optional<QStringList> PastelDocumentLines(const QString& documentNo, int documentType)
{
    return onPastel(std::optional<QStringList>(), [&](ledger::IzynTBPastel& pastel) {
        Variant lines;
        CheckLedgerCall(pastel.DocumentLines(text(documentNo).value(), short(documentType), lines.get()), "DocumentLines");
        const QString all = lines.toText();
        // Splitting an empty text would give one empty entry, not none. The transfer would take
        // that for a line differing from the bill's first and refuse to resume a document that has
        // only its header.
        return std::optional<QStringList>(all.isEmpty() ? QStringList() : all.split(QStringLiteral("\r\n")));
    });
}

double PastelTaxRate(int taxCode)
{
    return onPastel(0.0, [&](ledger::IzynTBPastel& pastel) {
        VARIANT_BOOL open = VARIANT_FALSE;
        CheckLedgerCall(pastel.OpenTaxTable(&open), "OpenTaxTable");
        // Raised, not answered with 0: a rate of 0 is a valid answer, on which the correction
        // would move the whole difference at tax code 0.
        if (!flagOf(open))
            throw maker::EZYNError(QStringLiteral("Pastel could not open its tax table"));
        double rate = 0;
        CheckLedgerCall(pastel.get_getTaxPercentage(short(taxCode), &rate), "getTaxPercentage");
        CheckLedgerCall(pastel.CloseTaxTable(), "CloseTaxTable");
        // In per cent, so 15 % comes back as 15; the transfer multiplies by 100 to get the 1500
        // that CorrectionRates takes.
        return rate;
    });
}

std::optional<double> PastelOpenItemAlloc(const QString& documentNo, const QString& account, int documentType)
{
    return onPastel(std::optional<double>(), [&](ledger::IzynTBPastel& pastel) {
        double allocated = 0;
        const Variant debtor(QStringLiteral("D"));
        CheckLedgerCall(pastel.get_getOpenItemAlloc(debtor.value(), text(account).value(), text(documentNo).value(),
                                                    documentType, &allocated),
                        "getOpenItemAlloc");
        // Asked even though the call finished, since the amount alone cannot tell a failed read
        // from a document with nothing allocated.
        const QString error = errorOf(pastel);
        if (!error.isEmpty())
            throw maker::EZYNError(
                QStringLiteral("Pastel could not give the allocations of document %1: %2").arg(documentNo.trimmed(), error));
        return std::optional<double>(allocated);
    });
}

} // namespace desktop
