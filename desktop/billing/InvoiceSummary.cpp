#include "desktop/billing/InvoiceSummary.h"
#include "desktop/billing/BillingDocuments.h"

#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QSet>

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

std::pair<double, double> InvoiceSummary::totals(Transaction& tr, const QString& billNo)
{
    Query q(tr.database(), tr,
            QStringLiteral("SELECT B.QTY, B.RATE, B.BILLTYPE, COALESCE(B.CONTRACTTIME, 0), B.TAXCODE, D.BILLDISCOUNT, "
                           "D.DOCTYPE, D.INVOICETYPE, D.NEWTOTAL FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                           "WHERE D.BILLNO = :BILLNO AND B.BILLTYPE IN (1, 2, 4) ORDER BY B.TAXCODE, B.ID"));
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    double goods = 0;
    double tax = 0;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const int docType = int(q.Fields(6).AsInt64());
        const double sign = docType == kDocInvoice ? 1 : docType == kDocCreditNote ? -1 : 0;
        if (q.Fields(7).AsInt64() == 2) {
            // A free-text document is worth its new total, taxed at its entries' tax code.
            const double value = q.Fields(8).AsDouble();
            return {sign * value, sign * CalcTaxAmount(int(q.Fields(4).AsInt64()), value)};
        }
        const double line = q.Fields(0).AsDouble() * q.Fields(1).AsDouble();
        const double discount = maker::RoundHalfUp(q.Fields(5).AsDouble() / 100 * line, -2);
        const bool free = q.Fields(2).AsInt64() == 2 || q.Fields(3).AsInt64() == 1;
        const double net = free ? 0 : line - discount;
        goods += sign * net;
        tax += sign * CalcTaxAmount(int(q.Fields(4).AsInt64()), net);
    }
    return {goods, tax};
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
        Query q(m_data.zynDB, TransWrite,
                QStringLiteral("SELECT DISTINCT D.BILLNO, D.BILLDATE, B.ACCOUNTNR, C.NAME, D.DOCTYPE FROM BILLINGDOCS D "
                               "LEFT JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                               "WHERE D.POSTED = 0 AND D.NOTTRANSFER = 0 ORDER BY D.DOCTYPE, D.BILLNO"));
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            SummaryDocument d;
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
        q.Close();
        for (SummaryDocument& d : documents)
            std::tie(d.goods, d.tax) = totals(TransWrite, d.billNo);
        return documents;
    });
}

void InvoiceSummary::PostClosed(const QList<SummaryDocument>& documents)
{
    Transaction TransWrite(m_data.zynDB, TransactionKind::Write);
    TransWrite.StartWithLockTimeout(kBillingLockTimeout);
    platform::firebird::InTransaction(TransWrite, [&] {
        Query update(m_data.zynDB, TransWrite,
                     QStringLiteral("UPDATE BILLINGDOCS SET POSTED = 1, INVOICENR = :INVOICENR, GOODSTOTAL = :GOODSTOTAL, "
                                    "VATAMOUNT = :VATAMOUNT WHERE BILLNO = :BILLNO"));
        for (const SummaryDocument& d : documents) {
            if (!d.complete)
                continue;
            update.SetParam(QStringLiteral("INVOICENR"), d.invoiceNr);
            update.SetParam(QStringLiteral("GOODSTOTAL"), d.goods);
            update.SetParam(QStringLiteral("VATAMOUNT"), d.tax);
            update.SetParam(QStringLiteral("BILLNO"), d.billNo);
            update.ExecQuery();
        }
    });
}

} // namespace desktop
