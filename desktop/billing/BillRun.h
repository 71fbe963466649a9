#pragma once
// The bill run ("Create Fee Invoices..."): the unbilled entries of the accounts the user ticks become
// numbered bills in one write transaction; the documents are output (DocumentOutput), the user
// confirms, and only then does anything stay: a declined confirmation, a cancel or any failure leaves
// the database as it was, the number counter included.
//
//   BillRun run(fbData());
//   run.Load();                                 // one row per account with unbilled entries
//   run.accounts[0].discount = 5;
//   run.Create({report, pdf, ui, clock}, ports);
#include "desktop/billing/DocumentOutput.h"
#include "desktop/core/MailQueue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace desktop {

class TfbData;

// One row of the account list.
struct BillAccount {
    bool bill = true; // "Create Bill"
    QString account;
    QString name;
    double value = 0; // billable value of the unbilled entries
    double discount = 0;
    QString info; // discount reason or narrative, at most kBillInfoLength characters
    std::optional<qint64> attachmentGroup;
};
constexpr int kBillInfoLength = 40;

// A standard attachment group (EMLATTACHMENT rows with MAINID -1).
struct AttachmentGroup {
    qint64 subId = 0;
    QString details;
};

// The unblocked attachment groups by DETAILS.
QList<AttachmentGroup> ReadAttachmentGroups();

// What the run reaches besides the database and the message routine.
struct BillRunPorts {
    // The hourglass while the run works.
    std::function<void(bool busy)> setBusy;
    // Called before each account is billed and before each document is output, with what is done,
    // its count and what comes now (the first call comes after the user agreed to the run), and
    // once more with an empty text when all are done; false cancels the run.
    std::function<bool(int done, int total, const QString& label)> progress;
    // Sending the queued e-mails after the run (status bar, hourglass, Office365 choices).
    MailContext mail;
};

class BillRun {
public:
    explicit BillRun(TfbData& data);

    // The window's choices; they stay as set between runs.
    bool readyToBillOnly = true;
    QDate billDate;
    int destination = bdWindow;
    bool saveEmlLocal = true;
    // The account list: emptied after a confirmed run, kept as it is after a declined, cancelled or
    // failed one.
    QList<BillAccount> accounts;

    QList<AttachmentGroup> AttachmentGroups() const { return ReadAttachmentGroups(); }
    // Fills the account list: every customer account with unbilled entries (ready to bill ones only,
    // when so chosen) and the billable value of them, all rows ticked, discount 0.
    void Load();

    // The run. False when nothing was committed (declined, cancelled, failed or nothing to do).
    bool Create(OutputPorts output, const BillRunPorts& ports = {});

    // The first and last document number of the last run.
    QString firstNumber() const { return m_first; }
    QString lastNumber() const { return m_last; }
    // The documents of the last run sent to the printer because their customer has no e-mail address.
    const PrintedInstead& printedForWantOfAddress() const { return m_printedInstead; }

    // Shows the entries of the documents firstNumber to lastNumber ("SummaryList.fr3", dbSummary).
    void PrintSummaryList(OutputPorts output);

private:
    struct Entry {
        qint64 id;
        bool billSep;
        int billType;
        QString rateId;
        EntryActuals actuals;
    };
    // A document written in the run, to be output once all are written.
    struct WrittenDocument {
        QString number;
        const BillAccount* account;
    };
    bool CreateAccountBill(const BillAccount& account, DocumentWriter& writer);
    QList<Entry> unbilledEntries(DocumentWriter& writer, const QString& account) const;
    void documentWritten(const QString& number, const BillAccount& account);

    TfbData& m_data;
    QString m_first;
    QString m_last;
    PrintedInstead m_printedInstead;
    QList<WrittenDocument> m_written;
};

} // namespace desktop
