#pragma once
// Closing documents by hand where no ledger is linked: the documents waiting for transfer are listed
// with their goods and tax, and the ticked ones are marked posted with the number under which the
// user entered them in the accounts and those totals, all in one write transaction.
//
//   InvoiceSummary summary(fbData());
//   QList<SummaryDocument> docs = summary.LoadOpenDocuments();
//   docs[0].invoiceNr = "INV-77";
//   summary.PostClosed(docs);          // the ticked ones; raises (after rolling back) on failure;
//                                      // gives those changed elsewhere since they were listed
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace platform::firebird {
class Transaction;
}

namespace desktop {

class TfbData;

// One document of the list.
struct SummaryDocument {
    QString billNo;
    QDate billDate;
    QString account;
    QString name;
    int docType = 0;
    double goods = 0;
    double tax = 0;
    bool complete = true; // "Flag as complete"
    QString invoiceNr;    // "Accounts Invoice Nr.", as typed

    double total() const { return goods + tax; }
};

// The characters a document keeps of the accounts' number.
constexpr int kSummaryInvoiceNrLength = 8;

// "Invoice" (103), "Credit Note" (104).
QString SummaryDocTypeText(int docType);

class InvoiceSummary {
public:
    explicit InvoiceSummary(TfbData& data);

    // The documents neither posted nor kept from transfer, by type and number, with their totals.
    QList<SummaryDocument> LoadOpenDocuments();
    // Goods and tax of the document as it prints (DocumentTotals), less the lines a reversal closed;
    // credit notes count negative.
    std::pair<double, double> ComputeDocumentTotals(const QString& billNo);
    // Marks every row of each ticked document posted with its typed number and its totals (stored
    // without sign, as the ledgers store a credit note's). A document closed on another workstation
    // since the list was read, or whose totals changed since, is left as it is: gives their numbers.
    QStringList PostClosed(const QList<SummaryDocument>& documents);

private:
    std::pair<double, double> totals(platform::firebird::Transaction& tr, const QString& billNo);

    TfbData& m_data;
};

} // namespace desktop
