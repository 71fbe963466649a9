#pragma once
// Document numbers: timesheet bill references ("TB000001"), bill numbers ("BI000001") and credit-note
// numbers ("CF000001"), each a text that grows through NextCode. A stored counter always holds the
// number the next call hands out.
//
// A counter is taken with a conditional update on the value that was read, inside the transaction
// that draws it: a second workstation waits for that transaction and then draws the following
// number, so two workstations never receive the same one; a run that rolls back gives its number back.
#include <QString>
#include <QStringList>

namespace platform::firebird {
class Transaction;
}

namespace desktop {

// Document types of BILLINGDOCS.
constexpr int kDocInvoice = 103;
constexpr int kDocCreditNote = 104;

// The employee's next bill reference, else the settings row's; the counter is advanced and committed
// at once in the data module's write transaction. Raises when the counter cannot be stored.
QString GetNextBillNo(const QString& empId);
// The same, drawn inside the caller's write transaction (given back when it rolls back).
QString GetNextBillNo(const QString& empId, platform::firebird::Transaction& transaction);
// The references of many entries, one for each employee given (an employee once per entry), inside
// the caller's write transaction: the numbers GetNextBillNo would hand out drawing them one by one in
// this order, each counter read and stored once.
QStringList DrawBillNos(const QStringList& empIds, platform::firebird::Transaction& transaction);
// The next bill number, drawn inside the caller's write transaction; empty when the counter could not
// be stored (callers treat an empty number as a failure).
QString GetNextBillingNo(platform::firebird::Transaction& transaction);
// The next credit-note number, as GetNextBillingNo.
QString GetNextCreditNo(platform::firebird::Transaction& transaction);

bool InvoiceNrExists(const QString& number, int docType);
bool IsEntryBilled(qint64 entryId);

} // namespace desktop
