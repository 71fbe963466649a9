#pragma once
// Posting one bill or credit note into the Palladium ledger through one object of its server: a
// journal (sales, tax and debtor-control lines), a stock-tracking record, the invoice document, a
// tax record and the customer transaction, all in one Palladium transaction that is committed at the
// end and aborted at the first failure, so that either the whole document is in Palladium or none
// of it. Every member takes its row as one text of fields separated by "|".
//
//   QList<PalladiumEntry> entries = ReadPalladiumEntries(tr, "BI000042");
//   const PalladiumPosted posted = PalladiumPostDocument(entries, "1000", "FEE INVOICE", date, kDocInvoice,
//                                                        "FEES", "Fees");
//   if (posted.outcome == PalladiumPosted::Outcome::Posted)
//       goods = PalladiumDocumentTotal(posted.documentNo);
//
// A run of many documents makes one object (OpenPalladiumForPosting) and passes it to the overloads
// that take it: each document is still its own Palladium transaction, but the object keeps its
// connection to the ledger between them instead of connecting for every document and total.
#include "desktop/core/LedgerServers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::firebird {
class Transaction;
}

namespace desktop {

// One entry of the document: its BILLING row with the document values of its BILLINGDOCS row.
struct PalladiumEntry {
    QString billNo; // the document's number (BILLINGDOCS.BILLNO)
    QString account;
    int taxCode = 0;
    double qty = 0;
    double rate = 0;
    double billDiscount = 0; // the document's discount, percent
    int billType = 1;
    bool contractTime = false;
    int invoiceType = 1; // 2: a free-text document, worth NEWTOTAL
    double newTotal = 0;
};

// The document's entries of bill type 1, 2 and 4 in tax-code order (those of bill type 3 are never
// posted, nor a line credited before the document was transferred); empty for a document of
// do-not-bill entries only. Each is posted at what the printed document shows of it.
QList<PalladiumEntry> ReadPalladiumEntries(platform::firebird::Transaction& tr, const QString& billNo);

// Refuses, before anything reaches the ledger, a text of the document that would break its posting
// lines: the typed texts and the customer's account, name and address.
void CheckPalladiumTexts(const QString& glCode, const QString& customerRef, const QString& itemCode,
                         const QString& narrative);
void CheckPalladiumCustomerTexts(const QString& account);

// Palladium's goods and tax of a document, as it keeps them (negative for a credit note).
struct PalladiumTotals {
    double goods = 0;
    double tax = 0;
};

// What became of one document given to the posting.
struct PalladiumPosted {
    enum class Outcome {
        Failed,          // shown to the user; nothing of the document is in Palladium
        Posted,          // committed by Palladium
        AlreadyInLedger, // Palladium already held the document's number: nothing was posted
    };
    Outcome outcome = Outcome::Failed;
    QString documentNo;
    // Posted: the totals the document was posted with; AlreadyInLedger: the totals Palladium holds.
    PalladiumTotals totals;
};

// The customer accounts Palladium holds (blanks around them removed), read through its customer
// list on the object given; the posting refuses a document of any other account. Raises when
// Palladium cannot give the list.
QStringList PalladiumCustomerAccounts(ledger::Izyntbpalladium& ledger);

// Posts the document (document type 103 bill, 104 credit note) on the document date. A free-text
// document is posted as one line worth its NEWTOTAL, taxed by the tax code of its first entry.
// Inside its Palladium transaction the posting first asks whether Palladium already holds the
// document's number (then it posts nothing), then checks everything the document needs of
// Palladium (the customer among `accounts`, the GL code and item code, the home currency, the
// debtors control account, every tax code with its tax account) and refuses it, naming what is
// missing, before any row is written.
PalladiumPosted PalladiumPostDocument(const QList<PalladiumEntry>& entries, const QString& glCode,
                                      const QString& customerRef, const QDate& documentDate, int docType,
                                      const QString& itemCode, const QString& narrative);
// The same on an object of the caller's (OpenPalladiumForPosting), which stays usable afterwards,
// with the customer accounts read on it before (PalladiumCustomerAccounts).
PalladiumPosted PalladiumPostDocument(ledger::Izyntbpalladium& ledger, const QStringList& accounts,
                                      const QList<PalladiumEntry>& entries, const QString& glCode,
                                      const QString& customerRef, const QDate& documentDate, int docType,
                                      const QString& itemCode, const QString& narrative);

// An object of the Palladium server with the connection values put in; empty after its failure has
// been shown.
platform::com::ComPtr<ledger::Izyntbpalladium> OpenPalladiumForPosting();

// Palladium's goods total and tax of a posted document; 0 when its server cannot be created (which
// is shown).
double PalladiumDocumentTotal(const QString& documentNo);
double PalladiumDocumentVat(const QString& documentNo);
// Both, asked on an object of the caller's; nothing when Palladium could not answer (its look-ups
// answer 0 then), with the reason in `failure`.
std::optional<PalladiumTotals> ReadPalladiumTotals(ledger::Izyntbpalladium& ledger, const QString& documentNo,
                                                   QString* failure = nullptr);

} // namespace desktop
