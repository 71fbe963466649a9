/*
 * Lists the documents still waiting for transfer with signed goods and tax, and closes the ticked
 * ones under the number typed for them. The private totals method serves the list, the single
 * lookup and the closing, so the three can be compared with each other. PostClosed relies on this:
 * it locks a document's rows, works the totals out again and writes only if they match those of
 * the list. Credit notes are negative in memory and lose the sign when stored.
 */
#include "desktop/billing/InvoiceSummary.h"
#include "desktop/billing/BillingDocuments.h"
#include "desktop/core/DocumentTotals.h"

#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QSet>

#include <cmath>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

QString SummaryDocTypeText(int docType)
{
    switch (docType) {
    case kDocInvoice: return QStringLiteral("Invoice");
    case kDocCreditNote: return QStringLiteral("Credit Note");
    default: return QString::number(docType);
    }
}

InvoiceSummary::InvoiceSummary(TfbData& data) : m_data(data) {}

// Runs in the caller's transaction, so PostClosed sees the rows it has just locked. The type
// decides the sign: a credit note of 100 goods and 20 tax gives -100 and -20, an invoice of the
// same amounts 100 and 20. Any other type gives two zeros.
std::pair<double, double> InvoiceSummary::totals(Transaction& tr, const QString& billNo)
{
    // The document as it was printed, less the lines a reversal closed: those are on no transfer.
    const int docType = platform::firebird::Reader(tr.database(), tr)
                            .Value(QStringLiteral("SELECT FIRST 1 DOCTYPE FROM BILLINGDOCS WHERE BILLNO = :BILLNO"),
                                   {{QStringLiteral("BILLNO"), billNo}})
                            .AsInteger();
    if (docType != kDocInvoice && docType != kDocCreditNote)
        return {0, 0};
    const bool credit = docType == kDocCreditNote;
    const DocumentTotals document = ReadDocumentTotals(tr, billNo, credit, false);
    const double sign = credit ? -1 : 1;
    return {sign * document.goods, sign * document.tax};
}

std::pair<double, double> InvoiceSummary::ComputeDocumentTotals(const QString& billNo)
{
    Transaction tr(m_data.zynDB, TransactionKind::Read);
    return platform::firebird::InTransaction(tr, [&] { return totals(tr, billNo); });
}

QList<SummaryDocument> InvoiceSummary::LoadOpenDocuments()
{
    Transaction TransWrite(m_data.zynDB, TransactionKind::Write);
    TransWrite.StartWithLockTimeout(kBillingLockTimeout);
    return platform::firebird::InTransaction(TransWrite, [&] {
        QList<SummaryDocument> documents;
        QSet<QString> seen;
        // DISTINCT works on the whole row, so a document whose entries belong to two accounts
        // still comes back twice; the loop below drops the second.
        Query q(m_data.zynDB, TransWrite,
                QStringLiteral("SELECT DISTINCT D.BILLNO, D.BILLDATE, B.ACCOUNTNR, C.NAME, D.DOCTYPE FROM BILLINGDOCS D "
                               "LEFT JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                               "WHERE D.POSTED = 0 AND D.NOTTRANSFER = 0 ORDER BY D.DOCTYPE, D.BILLNO"));
        // The key is type plus number, for example "103" followed by the bill number. The first
        // row read supplies the date, account and name.
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            SummaryDocument d;
            // Kept untrimmed, since this value is the key for the later lookups and updates; only
            // the numbers PostClosed reports are trimmed.
            d.billNo = q.Fields(0).AsString();
            d.docType = int(q.Fields(4).AsInt64());
            // One row per document, whatever its entries say.
            if (seen.contains(QString::number(d.docType) + d.billNo))
                continue;
            seen.insert(QString::number(d.docType) + d.billNo);
            d.billDate = q.Fields(1).AsDate();
            d.account = q.Fields(2).AsString().trimmed();
            d.name = q.Fields(3).AsString().trimmed();
            documents.append(d);
        }
        // The totals follow in a second pass, after the list's cursor is closed, and in the same
        // transaction.
        q.Close();
        for (SummaryDocument& d : documents)
            std::tie(d.goods, d.tax) = totals(TransWrite, d.billNo);
        return documents;
    });
}

QStringList InvoiceSummary::PostClosed(const QList<SummaryDocument>& documents)
{
    QStringList changed;
    Transaction TransWrite(m_data.zynDB, TransactionKind::Write);
    TransWrite.StartWithLockTimeout(kBillingLockTimeout);
    platform::firebird::InTransaction(TransWrite, [&] {
        // Holds the document's open rows; none when another workstation closed it since the list was read.
        Query hold(m_data.zynDB, TransWrite,
                   QStringLiteral("UPDATE BILLINGDOCS SET POSTED = POSTED WHERE BILLNO = :BILLNO AND COALESCE(POSTED, 0) = 0 "
                                  "AND COALESCE(NOTTRANSFER, 0) = 0"));
        // Matches by number alone, so every row of the document receives the full document totals,
        // not a share of them.
        Query update(m_data.zynDB, TransWrite,
                     QStringLiteral("UPDATE BILLINGDOCS SET POSTED = 1, INVOICENR = :INVOICENR, GOODSTOTAL = :GOODSTOTAL, "
                                    "VATAMOUNT = :VATAMOUNT WHERE BILLNO = :BILLNO"));
        for (const SummaryDocument& d : documents) {
            // An unticked document is passed over silently and does not appear in the returned
            // list.
            if (!d.complete)
                continue;
            hold.SetParam(QStringLiteral("BILLNO"), d.billNo);
            // The lock must come before the totals are read; the other way round, a change could
            // slip in between the comparison and the update.
            hold.ExecQuery();
            // Closed at the totals the user saw, or not at all.
            const auto [goods, tax] = totals(TransWrite, d.billNo);
            // Half a cent absorbs floating-point noise: 100.00 against 100.004 still matches,
            // 100.00 against 100.01 does not. A mismatch skips this document only, and the others
            // are still closed.
            if (hold.RowsAffected() == 0 || std::abs(goods - d.goods) >= 0.005 || std::abs(tax - d.tax) >= 0.005) {
                changed << d.billNo.trimmed();
                continue;
            }
            update.SetParam(QStringLiteral("INVOICENR"), d.invoiceNr);
            // Stored as the ledgers store them: without sign, the document type telling a credit.
            const double sign = d.docType == kDocCreditNote ? -1 : 1;
            // The listed amounts are stored, not the ones just recomputed. A credit note listed at
            // -100 is multiplied by -1 and stored as 100.
            update.SetParam(QStringLiteral("GOODSTOTAL"), sign * d.goods);
            update.SetParam(QStringLiteral("VATAMOUNT"), sign * d.tax);
            update.SetParam(QStringLiteral("BILLNO"), d.billNo);
            update.ExecQuery();
        }
    });
    return changed;
}

} // namespace desktop
