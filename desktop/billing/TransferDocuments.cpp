/*
 * Carries a ledger transfer's documents from the unposted list to the report of what was created.
 * LoadTransferDocuments reads the candidates and DocumentsToTransfer narrows them to the ticked
 * ones. For each document the caller then opens a transaction with StartDocumentTransaction,
 * claims the rows with HoldUnposted, and ends with MarkDocumentPosted in that same transaction.
 * Nothing here commits, so the claim and the mark last only if the caller does.
 * ReadCreatedInvoices finds the results by the ledger numbers that the marking stored.
 */
#include "desktop/billing/TransferDocuments.h"
#include "desktop/billing/BillingDocuments.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Dataset.h"
#include "platform/report/Report.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

void inform(const QString& content)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, maker::tiInformation, 0);
}

} // namespace

QList<TransferDocument> LoadTransferDocuments()
{
    QList<TransferDocument> documents;
    // A bill can have several BILLINGDOCS rows; DISTINCT folds those that agree in all five
    // columns into one list entry. The left joins keep a document listed even when its billing or
    // customer row is missing.
    CoreReads().Rows(QStringLiteral("SELECT DISTINCT D.BILLNO, D.BILLDATE, D.DOCTYPE, A.ACCOUNTNR, C.NAME"
                                    " FROM BILLINGDOCS D LEFT JOIN BILLING A ON A.ID = D.BILLID"
                                    " LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = A.ACCOUNTNR"
                                    " WHERE D.POSTED = 0 AND D.NOTTRANSFER = 0 ORDER BY D.BILLNO"),
                     {}, [&](const Query& q) {
                         TransferDocument d;
                         d.billNo = q.FieldByName(QStringLiteral("BILLNO")).AsString().trimmed();
                         d.billDate = q.FieldByName(QStringLiteral("BILLDATE")).AsDate();
                         d.docType = q.FieldByName(QStringLiteral("DOCTYPE")).AsInteger();
                         d.account = q.FieldByName(QStringLiteral("ACCOUNTNR")).AsString().trimmed();
                         d.name = q.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
                         documents.append(d);
                     });
    return documents;
}

QString DocumentTypeText(int docType)
{
    switch (docType) {
    case kDocInvoice:
        return QStringLiteral("Invoice");
    case kDocCreditNote:
        return QStringLiteral("Credit Note");
    default:
        return QString::number(docType);
    }
}

QList<TransferDocument> DocumentsToTransfer(const QList<TransferDocument>& documents, const QString& glCode)
{
    if (documents.isEmpty())
        return {};
    // Checked ahead of the ticks, so a refused run shows one message at most.
    if (glCode.trimmed().isEmpty()) {
        inform(QStringLiteral("Please enter a valid GL Code to continue"));
        return {};
    }
    QList<TransferDocument> ticked;
    for (const TransferDocument& d : documents)
        if (d.transfer)
            ticked.append(d);
    if (ticked.isEmpty())
        inform(QStringLiteral("Please select some Documents to transfer."));
    return ticked;
}

void StartDocumentTransaction(Transaction& tr) { tr.StartWithLockTimeout(kBillingLockTimeout); }

bool HoldUnposted(Transaction& tr, const QString& billNo)
{
    // Writing 0 over 0 changes no value, but the update makes tr the holder of these rows until it
    // ends, so another transaction's update of them has to wait or fail. The POSTED = 0 condition
    // leaves a posted bill with no row to match.
    Query q(tr.database(), tr, QStringLiteral("UPDATE BILLINGDOCS SET POSTED = 0 WHERE BILLNO = :BILLNO AND POSTED = 0"));
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    try {
        q.ExecQuery();
    } catch (const platform::firebird::FbError& e) {
        // Only a lock conflict means that someone else has the document. Other database errors go
        // on to the caller, so that a real failure is not reported as a document taken elsewhere.
        if (IsLockWait(e))
            return false;
        throw;
    }
    // This counts rows, not documents: a bill of two entries gives 2, and one already posted gives
    // 0.
    return q.RowsAffected() > 0;
}

QString TakenByAnotherWorkstationText(const QStringList& billNos)
{
    if (billNos.isEmpty())
        return {};
    return QStringLiteral("These documents were transferred by another workstation while this transfer ran, and were "
                          "left to it: %1.")
        .arg(billNos.join(QStringLiteral(", ")));
}

void MarkDocumentPosted(Transaction& tr, const QString& billNo, const QString& documentNo, double goods, double vat)
{
    // Each row of the bill receives the whole document's totals: with goods of 300 and two rows,
    // both hold 300, so adding GOODSTOTAL over the rows would count it twice. POSTED is not tested
    // here; the claim made by HoldUnposted earlier in tr is what keeps a second transfer out.
    Query q(tr.database(), tr,
            QStringLiteral("UPDATE BILLINGDOCS SET INVOICENR = :INVOICENR, GOODSTOTAL = :GOODSTOTAL, VATAMOUNT = :VATAMOUNT,"
                           " POSTED=1 WHERE BILLNO = :BILLNO"));
    q.SetParam(QStringLiteral("INVOICENR"), documentNo);
    q.SetParam(QStringLiteral("GOODSTOTAL"), goods);
    q.SetParam(QStringLiteral("VATAMOUNT"), vat);
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    q.ExecQuery();
}

void MarkDocumentPosted(Transaction& tr, const QString& billNo)
{
    // INVOICENR and the totals stay as they were, since there is no ledger document to take them
    // from.
    Query q(tr.database(), tr, QStringLiteral("UPDATE BILLINGDOCS SET POSTED=1 WHERE BILLNO = :BILLNO"));
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    q.ExecQuery();
}

bool ReadCreatedInvoices(const QString& first, const QString& last, platform::report::MemoryTable& rows)
{
    // Emptied first, so that rows of an earlier call cannot make the result true.
    rows.Clear();
    // Both bounds are inclusive, so a run that created one document passes the same number twice.
    // The conditions on B also drop billings without a document, which the left join alone would
    // keep.
    CoreReads().First(QStringLiteral("SELECT A.BILLNO, A.EXTREF, A.ACCOUNTNR, C.NAME, B.BILLDATE, B.INVOICENR, B.GOODSTOTAL,"
                                     " B.VATAMOUNT, B.UPDATEDON"
                                     " FROM BILLING A LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = A.ACCOUNTNR"
                                     " LEFT JOIN BILLINGDOCS B ON B.BILLID = A.ID"
                                     " WHERE B.INVOICENR >= :INVOICESTART AND B.INVOICENR <= :INVOICEEND"
                                     " ORDER BY B.INVOICENR, A.BILLNO"),
                      {{QStringLiteral("INVOICESTART"), first}, {QStringLiteral("INVOICEEND"), last}}, [&](Query& q) {
                          // Values are appended by position, so the names must come from the same
                          // query, in its column order.
                          rows.SetFields(q.FieldNames());
                          for (; !q.Eof(); q.Next())
                              rows.AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
                          return 0;
                      });
    return rows.RowCount() > 0;
}

void LoadCreatedInvoicesReport(platform::report::Report& report)
{
    // These are defaults that GetReportFile can replace, so the load and the naming below must use
    // the variables and not the literals.
    QString file = QStringLiteral("createdinvoice.fr3");
    QString title = QStringLiteral("Created Invoices");
    GetReportFile(QStringLiteral("Created Invoices"), file, title);
    report.Clear();
    report.LoadFromFile(file);
    report.SetName(title);
    SetReportFullName(&report, file);
}

} // namespace desktop
