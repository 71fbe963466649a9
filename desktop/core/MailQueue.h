#pragma once
#include "components/office365/zynoffice365.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace desktop {

// What the queue and the senders need from around them. The main window fills it; tests leave the
// callbacks empty.
struct MailContext {
    // Status panel 4 of the main window: an image index (-1: none) and a text.
    std::function<void(int image, const QString& text)> showStatus;
    // The hourglass while the queue runs.
    std::function<void(bool busy)> setBusy;
    // Certificates to trust besides the system's store (SMTP and token endpoint).
    QString caFile;
    // The Office365 sender's choices (browser, waiting time).
    components::Office365Options office365;
};

// The address documents go to: DOCSEMAIL when it is not blank, else EMAIL.
QString GetCustomerDocEmail(const QString& account);
// True when EMAILSEND holds a row with EMAILSENT = 0 whose customer has an address to send it to.
bool HasQueuedEmails();
// The accounts, in order, whose queued documents (EMAILSENT = 0) wait for an address: their
// customer has neither a document nor another e-mail address, or is not on file.
QStringList QueuedAccountsWithoutAddress();

// The bill number a document file stands for: its base name without folder and extension.
QString BillNumberOfFile(const QString& documentFile);

// Fills subject and body from the message text of the record type (1 bill, 2 credit note) with the
// document's codes replaced: %BILLNO%, %BILLTOTAL%, %BILLACCOUNT%, %BILLNAME%, %EMAILTO%,
// %BILLCONTACT% (exact case).
void BuildEmailMessage(int recType, QString& subject, QString& body, const QString& recipient,
                       const QString& documentFile);

// The name of a sent message's copy: "msg_", the recipients without ",", ";", "." and blanks, the
// moment as yyyymmddhhnnss and milliseconds, ".eml".
QString EmlCopyFileName(const QString& recipient, const QDateTime& moment);

// Composes one document message and sends it over SMTP, or through the Office365 sender when the
// host is an Office365 host with an authorization port. Returns false when nothing was sent
// because the recipient or the SMTP host is blank; raises on a failure to send. A copy that cannot
// be saved is shown; the mail still counts as sent.
bool SendDocumentEmail(const QString& recipient, int recType, const QString& documentFile, const QStringList& extraFiles,
                       bool saveCopy, const MailContext& context = {});

// The folders whose files a queued row may send or the queue window open, as this workstation's
// settings file lists them ([SECTION_BILL] Mail_Folders and Attachment_Folders, separated by ";"):
// its PDF folders and its standard-attachment folders. Any database user may write the queue and
// the settings row, so neither decides what a workstation mails.
QStringList MailDocumentFolders();
// A workstation's first log-in keeps the default PDF folder (PdfFolderFor of a blank setting) as the
// one it mails from, never the settings row's: that is any database user's to change. The PDF folder
// the workstation's own system settings window saves is added there (AddMailFolder), and the folders
// of attachments chosen in its standard attachments window (AddAttachmentFolder).
void SetUpMailFolders();

// Why a queued file may not be sent (empty: it may): it must exist and its real path (links
// resolved) must lie inside one of the folders.
QString RefusedAttachmentReason(const QString& file, const QStringList& folders);

// Sends every queued document (EMAILSENT = 0), each in a transaction of its own that marks it sent.
// A row another workstation holds is skipped at once. A row whose document or standard attachment
// lies outside MailDocumentFolders stays queued; its reason goes to the log "MailQueue.log" in the
// settings folder and is shown once the run ends. Stops at the first failure with a message; true
// when nothing stopped it. A run started while one is under way (from the window messages it
// processes) leaves the queue to it.
bool SendQueuedEmails(bool saveCopies, const MailContext& context = {});

} // namespace desktop
