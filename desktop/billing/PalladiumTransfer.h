#pragma once
// The Palladium invoice transfer ("Transfer documents to Palladium Enterprise..."): the bills and
// credit notes not yet posted are listed, and each ticked one is posted into the Palladium company
// (PalladiumPostDocument), its Palladium totals read back and the document marked posted.
//
// Each document is marked posted in its own local transaction, committed as soon as Palladium has
// committed the document, so that a run that stops part-way leaves the documents already in
// Palladium marked. A document whose mark was lost all the same is found in Palladium by the next
// run, which marks it posted without sending it again.
//
// The run posts every document and reads its totals back through one object of the Palladium
// server, made when the first document needs it: the ledger is connected to once per run, while
// each document remains a Palladium transaction of its own.
//
//   PalladiumTransfer transfer(fbData());
//   transfer.LoadDocuments();
//   transfer.glCode = "1000";
//   transfer.Run(status);                 // asks, posts, reports
#include "desktop/billing/TransferDocuments.h"
#include "desktop/core/LedgerServers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::firebird {
class Transaction;
}
namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace desktop {

class TfbData;

class PalladiumTransfer {
public:
    // settingsFile: the "vozurev.ini" whose section PalladiumInvoice keeps the window's texts.
    explicit PalladiumTransfer(TfbData& data, QString settingsFile = DefaultSettingsFile());
    static QString DefaultSettingsFile();

    // The window's texts: read from the settings file (each key only when present), written back by
    // SaveSettings. The customer reference is "FEE INVOICE" when it is blank.
    QDate documentDate = QDate::currentDate();
    QString glCode;
    QString customerRef;
    QString itemCode;
    QString narrative;
    void SaveSettings() const;

    // The documents with POSTED 0 and NOTTRANSFER 0, by number, all ticked.
    QList<TransferDocument> documents;
    void LoadDocuments();

    // The run: checks the texts, asks, then posts the ticked documents in list order, each committed
    // on its own. status receives the progress text. Messages go through the message routine.
    enum class Outcome { NotRun, Failed, Completed };
    Outcome Run(const std::function<void(const QString&)>& status = {});

    // The first and the last document posted by the last run.
    QString firstInvoiceNr() const { return m_first; }
    QString lastInvoiceNr() const { return m_last; }
    // Documents of the last run that Palladium held already (marked posted, not sent again), and
    // documents posted whose totals Palladium could not give back (marked with their posted totals,
    // each with the reason); the run tells the user of both.
    QStringList alreadyInLedger() const { return m_alreadyInLedger; }
    QStringList totalsNotRead() const { return m_totalsNotRead; }
    // Documents of the run that another workstation transferred meanwhile (named to the user).
    QStringList takenByAnotherWorkstation() const { return m_takenElsewhere; }

    // Previews the documents of the last run ("createdinvoice.fr3", dataset dbInvoiceCreated); nothing
    // when the run posted none.
    void ShowCreatedInvoices(platform::report::Report& report, platform::report::OutputUi& ui);

private:
    // One document, its marks committed in tr (a started write transaction) once Palladium has it.
    // ledger is the run's object of the Palladium server; made here when still empty.
    void CreatePalladiumDocument(platform::firebird::Transaction& tr, const QString& billNo, int docType,
                                 platform::com::ComPtr<ledger::Izyntbpalladium>& ledger,
                                 const std::function<void(const QString&)>& status);
    bool CheckBeforeRun(const QList<TransferDocument>& ticked) const;
    void TellAboutLedgerDocuments() const;

    TfbData& m_data;
    QString m_settingsFile;
    QString m_first;
    QString m_last;
    QStringList m_alreadyInLedger;
    QStringList m_takenElsewhere; // left to another workstation's transfer
    QStringList m_totalsNotRead;
    QStringList m_accounts; // Palladium's customers, read once per run
};

} // namespace desktop
