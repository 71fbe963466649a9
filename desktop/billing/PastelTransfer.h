#pragma once
// The transfer of finished bills and credit notes into the Pastel company: per document a header,
// the comment line and one line per charged entry (one line of the new total, at the tax code of the
// window's tax rate, for a free-text bill), the totals Pastel computed checked against the bill's own
// (GetBillTotals, the correction rows counted: each line's value less its discount, and its tax
// rounded stepwise from four decimals, as the printed invoice has it), a rounding correction on the
// tax adjustment account where both the total and the tax differ (see PastelCorrection: Pastel then
// holds the goods the lines carry and the bill's tax, or for a customer whose tax code overrides the
// lines' the bill's total), numbered after the document's lines and totalled with them, and the
// document marked posted with Pastel's number and final totals.
//
// Each document is marked posted in its own local transaction as soon as Pastel has it, so a run
// that stops part-way leaves the documents already in Pastel posted. That transaction holds the
// document's rows before anything goes to Pastel: a document that another workstation's transfer
// holds or posted meanwhile is left to it (and named). A document that Pastel already holds is told
// by its number and its lines: when they are the first of the document's lines (an earlier run
// stopped between its calls, or before marking it), the lines it lacks are sent, the document is
// numbered, totalled, corrected as a run does, and marked posted; the run names it. Any other
// document Pastel holds under the number stays unposted and the run names it, for the user to check
// in Pastel. So no line is ever written into Pastel twice.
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
#include <optional>
#include <vector>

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
    // Bills whose number Pastel already held for other lines than the bill's, left unposted by the run.
    QStringList AlreadyInPastel;
    // Bills that Pastel already held whole, numbered and totalled (a run stopped before marking them),
    // marked posted by this run with Pastel's totals.
    QStringList MarkedFromPastel;
    // Bills that a run which stopped part-way had left unfinished in Pastel (lines, numbers, totals or
    // the correction line missing), finished by this run.
    QStringList CompletedInPastel;
    // Bills of the run that another workstation transferred meanwhile, left to it.
    QStringList TakenByAnotherWorkstation;
    // The last Create got past its checks and question (the list is then out of date).
    bool RunStarted = false;

private:
    void status(const QString& text) const;

    TfbData& m_data;
    PastelTransferOptions m_options;
    Status m_status;
};

} // namespace desktop
