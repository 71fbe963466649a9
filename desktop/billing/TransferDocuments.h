#pragma once
// What the two ledger transfers (Pastel and Palladium) share: the list of finished bills and credit
// notes not yet in the ledger, the checks before a run, and the rows and report of the documents a
// run created.
#include "desktop/core/DocumentNumbers.h"

#include <QDate>
#include <QList>
#include <QString>

namespace platform::firebird {
class Transaction;
}
namespace platform::report {
class MemoryTable;
class Report;
} // namespace platform::report

namespace desktop {

// One document of the list; "Transfer Document" is its tick.
struct TransferDocument {
    bool transfer = true;
    QString billNo;
    QDate billDate;
    QString account;
    QString name;
    int docType = kDocInvoice;
};

// The documents with POSTED 0 and NOTTRANSFER 0, by bill number, all ticked.
QList<TransferDocument> LoadTransferDocuments();

// "Invoice" or "Credit Note"; any other type as its number.
QString DocumentTypeText(int docType);

// The ticked documents of a run, in list order. Empty when the run cannot start: no documents
// listed (nothing said), no GL code or none ticked (the user is told).
QList<TransferDocument> DocumentsToTransfer(const QList<TransferDocument>& documents, const QString& glCode);

// Starts the transaction of one document of a transfer: it waits for rows that another workstation
// holds as long as a billing run waits for them.
void StartDocumentTransaction(platform::firebird::Transaction& tr);

// Takes the document's unposted rows in tr (started by StartDocumentTransaction) before anything of it
// goes to the ledger, so that no other workstation's transfer sends it meanwhile. False when the
// document is not this run's to send: posted since the list was loaded, or taken by another
// workstation's transfer (held beyond the wait, or changed while this one waited).
bool HoldUnposted(platform::firebird::Transaction& tr, const QString& billNo);

// The message naming the documents that another workstation transferred while this run went on;
// empty when there are none.
QString TakenByAnotherWorkstationText(const QStringList& billNos);

// Marks the document posted in tr, with the ledger's document number and totals.
void MarkDocumentPosted(platform::firebird::Transaction& tr, const QString& billNo, const QString& documentNo,
                        double goods, double vat);
// Marks a document posted that holds nothing for the ledger (only do-not-bill entries).
void MarkDocumentPosted(platform::firebird::Transaction& tr, const QString& billNo);

// The rows of the documents numbered first to last (dataset "dbInvoiceCreated" of the report
// "Created Invoices"); false when there are none.
bool ReadCreatedInvoices(const QString& first, const QString& last, platform::report::MemoryTable& rows);

// Loads the report "Created Invoices" ("createdinvoice.fr3" unless the report list names another)
// into a cleared report component.
void LoadCreatedInvoicesReport(platform::report::Report& report);

} // namespace desktop
