#pragma once
// The transfer of finished bills and credit notes into the Pastel company: per document a header,
// the comment line and one line per charged entry (one line of the new total for a free-text bill),
// the totals Pastel computed checked against the bill's own (a correction line on the tax
// adjustment account when they differ), and the document marked posted with Pastel's number and
// totals.
//
// Each document is marked posted in its own local transaction as soon as Pastel has it, so a run
// that stops part-way leaves the documents already in Pastel posted. A document that Pastel already
// holds (an earlier run stopped inside it) is not sent again: it stays unposted and the run names
// it, for the user to check in Pastel. So no document is ever written into Pastel twice.
//
//   PastelTransfer transfer(fbData(), options);
//   QList<TransferDocument> list = LoadTransferDocuments();   // each ticked
//   if (transfer.Create(list, [&](const QString& step) { label->setText(step); }))
//       ... report the documents from transfer.FirstInvoiceNr to transfer.LastInvoiceNr
#include "desktop/billing/TransferDocuments.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace desktop {

class TfbData;

// What the transfer window asks for; kept in section "PastelInvoice" of the program folder's
// settings file.
struct PastelTransferOptions {
    QDate documentDate;
    QString glCode;
    int userNo = 0;
    QString customerRef = QStringLiteral("FEE INVOICE");
    QString salesCode = QStringLiteral("ADMIN");
    double taxRate = 15;
};
// The stored options (each key only when present), dated today.
PastelTransferOptions ReadPastelInvoiceSettings(const QString& iniFile, const QDate& today);
void WritePastelInvoiceSettings(const QString& iniFile, const PastelTransferOptions& options);

class PastelTransfer {
public:
    using Status = std::function<void(const QString&)>;

    PastelTransfer(TfbData& data, PastelTransferOptions options);

    // The run over the ticked documents, with its checks and questions. True when it went through
    // (every ticked document transferred or named as already in Pastel); false when it was refused,
    // declined or stopped by a failure, which has been shown.
    bool Create(const QList<TransferDocument>& documents, const Status& status = {});

    // One document inside the run's transaction of that document; raises on any failure.
    void CreatePastelDocument(const QString& billNo, int docType);

    // The first and the last Pastel document number the run created (empty when none).
    QString FirstInvoiceNr, LastInvoiceNr;
    // Bills that Pastel already held, left unposted by the run.
    QStringList AlreadyInPastel;
    // The last Create got past its checks and question (the list is then out of date).
    bool RunStarted = false;

private:
    void status(const QString& text) const;

    TfbData& m_data;
    PastelTransferOptions m_options;
    Status m_status;
};

} // namespace desktop
