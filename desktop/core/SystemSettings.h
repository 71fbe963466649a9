#pragma once
#include "desktop/core/LedgerServers.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace platform::report {
class MemoryTable;
}

namespace desktop {

struct MailContext;

// The rules of the system settings window, without the window: the settings row SYSTEMOPT and the
// report registry REPORTS, each on a write transaction of its own whose every post commits; the
// four credentials that the row keeps scrambled or enciphered, held in plain text while the window is open; the
// checks before a post, the folder, mail, POP3 and ledger buttons.
class SystemSettings {
public:
    SystemSettings();
    ~SystemSettings();
    SystemSettings(const SystemSettings&) = delete;
    SystemSettings& operator=(const SystemSettings&) = delete;

    platform::firebird::Dataset& settingsRow() { return m_row; }
    platform::firebird::Dataset& reports() { return m_reports; }

    // Opens the row (making it when the table has none), the plain credentials and the registry.
    void Open();

    // The unbound fields: plain texts of ACCOUNTUSER, ACCOUNTPWD, SMTPPWD and POP3PWD.
    QString ledgerUser, ledgerPassword, smtpPassword, pop3Password;

    // Writes a column of the row, putting it into edit first. Texts of the upper-case columns
    // (bill numbers, the tax adjustment GL code) are stored upper case. A PDF folder or shared report
    // folder set here is the user's choice: once posted, this workstation mails from the one and
    // loads its report templates from the other.
    void SetValue(const QString& column, const QVariant& value);
    // Puts the row into edit (a change of an unbound field).
    void EditRow();
    // Names a column in the messages of the row's refusals (the caption of its field).
    void SetLabel(const QString& column, const QString& label);
    // Posts a pending edit of the row; a refusal is shown and the row stays in edit. True when the
    // row is no longer in edit; `refused` gets the column of a value that does not fit.
    bool PostRow(QString* refused = nullptr);
    void CancelAll();

    // Lists that are read again whenever they drop down.
    struct Choice {
        QString key;
        QString description;
        QString value; // the rate group's own id, or the tax rate
    };
    static QList<Choice> RateGroups(); // RATECODE rows not blocked, by RATEID
    static QList<Choice> TaxCodes();   // ACCTAXCODES by TAXCODE

    // Which fields the link shows: the four Palladium fields with link 2, the Pastel group with 1.
    static bool PalladiumFieldsVisible(int link) { return link == 2; }
    static bool PastelGroupVisible(int link) { return link == 1; }
    // "MS/AZ Oauth2..." shows for an Office365 server when the stored authorization port is set.
    static bool OAuthButtonVisible(const QString& smtpServer);

    // The folder dialog of a folder column: its title and caption.
    struct FolderDialogText {
        QString title, caption;
    };
    static FolderDialogText FolderDialogFor(const QString& column);
    // Stores a chosen folder: ACCOUNTSDB as chosen, the shared folders as other workstations reach
    // them; then posts (a refusal is shown).
    void StoreFolder(const QString& column, const QString& folder);

    // "Send Test Message" with the two typed addresses; nothing when either is blank. Shows the
    // notice of success or the error text.
    void SendTestMessage(const QString& recipient, const QString& sender, const MailContext& context);
    // "Test connection": logs in to the POP3 server and out; shows the notice or the error text.
    void TestPop3(const QString& caFile = {});

    // "Print Settings": posts a pending edit (a refusal is shown), reads the row again and copies the
    // row and the registry into the report's datasets "tblSystemOpt" and "tblReports".
    void FillReportTables(platform::report::MemoryTable& systemOpt, platform::report::MemoryTable& reports);

    // "Save ": posts the row and the registry (refusals shown); with link 2 the credit-number
    // notice and the Palladium version check. False when a refusal keeps the row or the registry in
    // edit: the window stays, so that what was typed can be put right or cancelled.
    bool Save(QString* refused = nullptr);
    // Closing in any way: posts what is pending (refusals shown) and closes the registry. False, and
    // nothing closed, when a refusal keeps something in edit.
    bool Close(QString* refused = nullptr);

    // The values the ledger server gets: the stored server, the typed user, password, database
    // and port (1433 when the port does not read as a number).
    using PalladiumConnection = desktop::PalladiumConnection;
    PalladiumConnection PalladiumValues() const;

private:
    void beforePost(platform::firebird::Dataset& row);
    void loadCredentials();
    // Once the row is posted, keeps the PDF folder as one this workstation mails from and the shared
    // report folder as the one it follows (AcceptSharedReportFolder), each when the user chose or
    // typed it in this window (SetValue, StoreFolder); never the value the row came with.
    void keepChosenFolders();

    platform::firebird::Transaction m_rowTransaction;
    platform::firebird::Transaction m_reportTransaction;
    platform::firebird::Dataset m_row;
    platform::firebird::Dataset m_reports;
    QSet<QString> m_chosenFolders; // PDFFOLDER, SHAREDREPORT: set by the user since the last post
};

// The message of the Pastel bill-number rule.
extern const QString kPastelBillNumberMessage;

} // namespace desktop
