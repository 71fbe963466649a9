#pragma once
// The transfer of finished bills and credit notes into the Pastel company: per document a header,
// the comment line and one line per charged entry (one line of the new total for a free-text bill),
// the totals Pastel computed checked against the bill's own (a correction line on the tax
// adjustment account when they differ), and the document marked posted with Pastel's number and
// totals.
//
// Each document is marked posted in its own local transaction as soon as Pastel has it, so a run
// that stops part-way leaves the documents already in Pastel posted. That transaction holds the
// document's rows before anything goes to Pastel: a document that another workstation's transfer
// holds or posted meanwhile is left to it (and named). A document that Pastel already
// holds is never sent again. When an earlier run stopped between its calls (the header and some of
// the lines in Pastel, never totalled), the lines it holds are numbered and totalled, the lines it
// lacks sent, and the document marked posted; the run names it. A document Pastel holds totalled
// as billed (a run stopped before marking it) is marked posted with Pastel's totals and named. Any
// other document Pastel holds (totalled otherwise, or one whose lines cannot be told apart) stays
// unposted and the run names it, for the user to check in Pastel. So no line is ever written into
// Pastel twice.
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
    // Bills that Pastel already held otherwise than billed, left unposted by the run.
    QStringList AlreadyInPastel;
    // Bills that Pastel already held whole and as billed (a run stopped before marking them), marked
    // posted by this run with Pastel's totals.
    QStringList MarkedFromPastel;
    // Bills that a run which stopped part-way had left unfinished in Pastel, finished by this run.
    QStringList CompletedInPastel;
    // Bills of the run that another workstation transferred meanwhile, left to it.
    QStringList TakenByAnotherWorkstation;
    // The last Create got past its checks and question (the list is then out of date).
    bool RunStarted = false;

    // One fee line of a document: its text and its amount in cents.
    struct FeeLine {
        FeeLine(const QString& account, const QString& code, double amount, int taxCode,
                const QString& description = QStringLiteral("Consulting fees >>>"));
        QString account;
        QString text;
        qint64 cents = 0;
    };

private:
    void status(const QString& text) const;
    // How many of `lines` a document that an earlier run left without totals already holds; nothing
    // when that cannot be told.
    std::optional<size_t> LinesOfInterruptedDocument(const QString& billNo, int docType, const std::vector<FeeLine>& lines);

    TfbData& m_data;
    PastelTransferOptions m_options;
    Status m_status;
};

} // namespace desktop
