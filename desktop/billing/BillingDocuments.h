#pragma once
// Billing documents: a fee invoice or credit note is the set of BILLINGDOCS rows sharing one
// document number, one row per timesheet entry it covers. DocumentWriter is what every billing run
// (bill run, write-down, reversal) writes through, inside the run's one write transaction: numbers,
// document rows, the entries' BILLED marks, the project actuals and the queued e-mails all commit or
// roll back together, the number counter included.
//
//   platform::firebird::Transaction run(db, TransactionKind::Write);
//   DocumentWriter writer(run);
//   writer.ClaimCounters();                                   // bounded wait for another run
//   const QString number = writer.DrawNumber(NumberingRun::BillRun);
//   writer.InsertDocumentRow({entryId, number, billDate});
//   writer.MarkEntryBilled(entryId);
//   writer.UpdateProjectActuals(entryId, +1);
//   run.Commit();                                            // or Rollback: nothing stays
#include "desktop/core/BillingEntry.h"
#include "desktop/core/DocumentNumbers.h"

#include "maker/EZYNError.h"

#include <QDate>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace platform::firebird {
class FbError;
class Query;
class Transaction;
} // namespace platform::firebird

namespace desktop {

// The runs that draw document numbers; they differ in the counter and in their messages.
enum class NumberingRun { BillRun, WriteDown, Reversal };

// E-mail record types of EMAILSEND (they choose the message text).
constexpr int kRecTypeBill = 1;
constexpr int kRecTypeCredit = 2;

// Seconds a billing run waits for the number counter that another workstation's run holds.
constexpr int kBillingLockTimeout = 10;

// A money amount to the cent, halves away from zero, held as the double nearest to its two-decimal
// value (so that it compares equal to the amount written as a number).
double Cents(double amount);

// True when the failure is another transaction holding the row: the wait ran out, the engine found a
// deadlock, or the row was changed and committed while this transaction waited for it.
bool IsLockWait(const platform::firebird::FbError& error);

// Raised when another workstation's billing run holds the number counter beyond the wait.
class CounterBusyError : public maker::EZYNError {
public:
    CounterBusyError();
};

// One BILLINGDOCS row. REVERSED and the posted totals are left to their defaults.
struct DocumentRow {
    qint64 entryId = 0;
    QString billNo;
    QDate billDate;
    int docType = kDocInvoice;
    double discount = 0;
    QString info;
    // The document's kind and, for a free-text document, its values; a credit note carries those of
    // the document it credits, as they stand (NULL included).
    Nullable<int> invoiceType = 1;
    Nullable<double> adjustTotal{};
    Nullable<double> billTotal{};
    Nullable<double> newTotal{};
    Nullable<QString> freeText{};
    // POSTED and NOTTRANSFER both 1: the row never reaches a ledger transfer list.
    bool closed = false;
};

// One queued document e-mail.
struct DocumentEmail {
    QString attachFile;
    QString account;
    int recType = kRecTypeBill;
    std::optional<qint64> attachmentGroup; // EMLATTACHMENT; not written when absent
};

// What an entry gives its project's actuals.
struct EntryActuals {
    qint64 projectId = 0;
    std::optional<qint64> stageId; // none: the entry has no stage
    int rateType = 0;
    int billType = 0;
    double qty = 0;
    double rate = 0;
};
// The actuals of the current row of q, read from its columns PROJECTID, PROJECTSTAGE, RATETYPE,
// BILLTYPE, QTY and RATE, in that order from column `first`.
EntryActuals ReadEntryActuals(const platform::firebird::Query& q, int first);

class DocumentWriter {
public:
    // The run's write transaction; it is started when needed and never committed here.
    explicit DocumentWriter(platform::firebird::Transaction& run);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    platform::firebird::Transaction& transaction() const { return m_run; }

    // Takes the settings row that holds the number counters for this run, before anything else
    // is written. Another workstation's run that holds it is waited for at most the transaction's
    // lock timeout (the run is started with kBillingLockTimeout when it is not running yet); then
    // CounterBusyError.
    void ClaimCounters();

    // Draws the next bill (bill run, write-down) or credit-note number (reversal) and checks that
    // no document of that type carries it, neither as its number nor as its ledger number (a
    // counter set back by hand). A blank number or one already issued raises EZYNError with the
    // run's own message.
    QString DrawNumber(NumberingRun run);
    // True when a document of the type carries the number as BILLNO or INVOICENR (this run's rows
    // included).
    bool NumberIssued(const QString& number, int docType);

    void InsertDocumentRow(const DocumentRow& row);
    // Sets BILLED = 1 on the entry.
    void MarkEntryBilled(qint64 entryId);
    // Adds (sign +1) or subtracts (-1) one entry's hours and value to its project's and stage's
    // actuals, by its bill type: 1 ACTUALHRS/ACTUALVALUE, 2 NOCHARGEHRS/NOCHARGEVALUE,
    // 3 NOBILLHRS/NOBILLVALUE. Only activity entries with a project count; a missing project leaves
    // the stage alone too; other bill types change nothing.
    void UpdateProjectActuals(qint64 entryId, int sign);
    // The same for an entry whose figures the caller has read in the run.
    void AddProjectActuals(const EntryActuals& entry, int sign);
    // Queues one document e-mail (EMAILSENT 0).
    void QueueEmail(const DocumentEmail& email);

    // A statement of the run under its key, prepared on first use and kept for the run's later
    // documents (a run prepares each of its statements once).
    platform::firebird::Query& Prepared(const QString& key, const QString& sql);

private:
    platform::firebird::Transaction& m_run;
    std::map<QString, std::unique_ptr<platform::firebird::Query>> m_statements;
};

} // namespace desktop
