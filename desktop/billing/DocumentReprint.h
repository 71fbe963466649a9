#pragma once
// Reprinting documents: existing bills or credit notes of a date range are listed, and the ticked
// ones go through the document output again (preview, printer, PDF files or the e-mail queue). No
// document changes; the only writes are queued e-mails, which commit with the run or roll back
// with it.
//
//   DocumentReprint reprint(fbData());
//   QList<ReprintDocument> docs = reprint.LoadDocuments(kDocInvoice, from, to);
//   docs[0].reprint = true;
//   reprint.Reprint(kDocInvoice, docs, bdPdfCombined, true, ports);
#include "desktop/billing/DocumentOutput.h"

#include <QDate>
#include <QList>
#include <QString>
#include <vector>

namespace desktop {

class TfbData;

// One listed document.
struct ReprintDocument {
    bool reprint = false; // "Re-print"
    QString billNo;
    QDate billDate;
    QString account;
    QString name;
};

// A report dataset of the reprint as a select with its parameters and their current values.
struct ReprintDataset {
    QString name; // "dbBillings", "dbBillNotes", "dbCustomer", "dbSummary"
    QString sql;
    QList<QPair<QString, QVariant>> params;
};

class DocumentReprint {
public:
    explicit DocumentReprint(TfbData& data);

    // The documents of the type (invoices 103, credit notes 104) dated from..to with a number, by number.
    QList<ReprintDocument> LoadDocuments(int docType, const QDate& from, const QDate& to);

    // Outputs the ticked documents in list order: a free-text document in the free-text layout
    // (its "Summary" variable set to summary), the others in the ordinary one. A failure rolls back
    // the queued e-mails and shows "ERROR" / "Operation Aborted"; false then. True after a run.
    bool Reprint(int docType, const QList<ReprintDocument>& documents, int destination, bool summary, OutputPorts ports);

    // The report datasets with the values of the last reprint (the last document, the range of
    // numbers), as a scheduled task stores them.
    std::vector<ReprintDataset> Datasets(int docType) const;

private:
    TfbData& m_data;
    QString m_firstNo, m_lastNo, m_lastAccount;
};

} // namespace desktop
