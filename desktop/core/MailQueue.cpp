/*
 * Sends the documents waiting in EMAILSEND as e-mails and marks each row once its mail has gone. A
 * run reads the unsent rows into memory, finds each customer's address, checks that the files lie
 * in folders this workstation sends from, locks the row, composes and sends the message, then
 * marks the row and commits. The lock keeps two workstations from sending the same row, and a flag
 * keeps a second run from starting inside this program. A row that is skipped stays unsent for a
 * later run, whereas an exception ends the run.
 */
#include "desktop/core/MailQueue.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/MailSetup.h"
#include "desktop/core/OAuthSettings.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MimeComposer.h"
#include "platform/mail/SmtpClient.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using platform::mail::MailMessage;

namespace {

constexpr int kMailImage = 12;
const QString kClosingLine = QStringLiteral("sent directly from zyn tolvan time and billing");

// Firebird's answers when another transaction holds the row: lock conflict, deadlock, update conflict.
constexpr long kRowConflictCodes[] = {335544345L, 335544336L, 335544451L};


QString firstText(const QString& sql, const QVariantMap& params, const QString& column)
{
    return CoreReads().First(sql, params, [&](const Query& q) { return q.FieldByName(column).AsString(); });
}

// The status callback is optional, so a caller without a window can leave it empty.
void showStatus(const MailContext& context, int image, const QString& text)
{
    if (context.showStatus)
        context.showStatus(image, text);
}

// The file parts of a message: the document, then the extra files; missing files are left out
// and a failure with an extra file is ignored.
void attachFiles(MailMessage& message, const QString& documentFile, const QStringList& extraFiles)
{
    const QString document = documentFile.trimmed();
    if (QFile::exists(document))
        message.parts << platform::mail::filePart(document);
    for (const QString& extra : extraFiles) {
        try {
            if (QFile::exists(extra.trimmed()))
                message.parts << platform::mail::filePart(extra.trimmed());
        } catch (const std::exception&) {
            // Safe to drop, as the mail goes out without that extra file by design (the document
            // itself is attached above; a standard attachment that cannot be read is left out).
        }
    }
}

// Sends through the Office365 sender, which writes fresh tokens into the settings row, enciphered
// like the client secret (a value an older program left in clear is enciphered first).
void sendThroughOffice365(const platform::mail::ServerSettings& smtp, const MailMessage& message, const MailContext& context)
{
    TfbData& data = fbData();
    // This has to come before the dataset is opened, so that the row it reads already holds the
    // enciphered values.
    SealOAuthSecrets(data.zynDB);
    // The dataset is passed to the sender as a writable view of the settings row; with AutoCommit
    // on, new tokens are stored without a commit here.
    platform::firebird::Dataset settings(data.zynDB, data.UpdateTrans, data.UpdateTrans);
    settings.SelectSQL = QStringLiteral("SELECT * FROM SYSTEMOPT ORDER BY ID");
    settings.TableName = QStringLiteral("SYSTEMOPT");
    settings.KeyFields = QStringList{QStringLiteral("ID")};
    settings.AutoCommit = true;
    settings.Open();
    // A copy is changed here because the context is const and belongs to the caller. A certificate
    // file named in the Office365 options wins over the general one of the context.
    components::Office365Options options = context.office365;
    if (options.caFile.isEmpty())
        options.caFile = context.caFile;
    KeepOAuthSecretsEnciphered(options);
    QString error;
    // The sender reports failure by returning false with a text. Raising it here lets callers
    // treat it like a failure of the plain SMTP route, which raises as well.
    if (!components::SendMailOAuth2(smtp, message, QDir::tempPath() + u'/', error, settings, options))
        throw maker::EZYNError(error);
}

// The standard attachments of a set: existing, not blank, not blocked, in the order of DETAILS.
QStringList standardAttachments(const QVariant& setId)
{
    // A row without an attachment set needs no query and simply has no extra files.
    if (setId.isNull())
        return {};
    // The set id may match either the main or the sub id of an attachment, so one query serves
    // both levels.
    return CoreReads().First(QStringLiteral("SELECT ATTACHMENT FROM EMLATTACHMENT WHERE (MAINID = :SETID OR SUBID = :SETID) "
                                    "AND BLOCKED = 0 ORDER BY DETAILS"),
                     {{QStringLiteral("SETID"), setId}}, [](Query& q) {
                             QStringList files;
                             for (; !q.Eof(); q.Next()) {
                             const QString file = q.FieldByName(QStringLiteral("ATTACHMENT")).AsString().trimmed();
                             if (!file.isEmpty() && QFile::exists(file))
                                 files << file;
                             }
                             return files;
                     });
}

// One unsent row of EMAILSEND, copied out of the query so that the run can walk the list while it
// opens a transaction for each row.
struct QueuedEmail {
    QString id;
    QString attachFile;
    QString account;
    // Selects the subject and text in EMAILMSG.
    int recType = 0;
    // Stays a QVariant so that a null, meaning no attachment set, can be told from a real id.
    QVariant attachmentSet;
};

// The list shows the queue at the moment of reading. Another workstation may send a row before the
// run reaches it, which is why lockQueuedRow tests EMAILSENT again.
QList<QueuedEmail> queuedEmails()
{
    return CoreReads().First(QStringLiteral("SELECT ID, ATTACHFILE, ACCOUNT, RECTYPE, EMLATTACHMENT FROM EMAILSEND WHERE EMAILSENT = 0"), {},
                     [](Query& q) {
                             QList<QueuedEmail> rows;
                             for (; !q.Eof(); q.Next())
                             rows << QueuedEmail{q.FieldByName(QStringLiteral("ID")).AsString(),
                                                 q.FieldByName(QStringLiteral("ATTACHFILE")).AsString().trimmed(),
                                                 q.FieldByName(QStringLiteral("ACCOUNT")).AsString(),
                                                 q.FieldByName(QStringLiteral("RECTYPE")).AsInteger(),
                                                 q.FieldByName(QStringLiteral("EMLATTACHMENT")).Value()};
                             return rows;
                     });
}

// Locks a queued row for the transaction, which does not wait for locks; false when another
// workstation has sent it or is sending it now.
bool lockQueuedRow(Transaction& tr, const QString& id)
{
    try {
        // WITH LOCK takes the row as an update would, and the lock lasts until the transaction
        // ends. If another workstation has already committed its mark, EMAILSENT = 0 finds no row
        // and the result is false.
        Query q(tr.database(), tr, QStringLiteral("SELECT ID FROM EMAILSEND WHERE ID = :ID AND EMAILSENT = 0 WITH LOCK"));
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
        return !q.Eof();
    } catch (const platform::firebird::FbError& e) {
        // A conflict means that the row is in use elsewhere, which is a normal answer here. Other
        // database errors are raised again and end the run.
        for (long code : kRowConflictCodes)
            if (e.errorCode() == code)
                return false;
        throw;
    }
}

// Has to use the transaction that holds the row's lock: any other would conflict with it. The
// caller commits, so the mark is stored and the lock released together.
void markSent(Transaction& tr, const QString& id)
{
    Query q(tr.database(), tr, QStringLiteral("UPDATE EMAILSEND SET EMAILSENT = 1, EMAILDATE = :NOW WHERE ID = :ID"));
    q.SetParam(QStringLiteral("NOW"), QDateTime::currentDateTime());
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
}

// The closing slash makes a prefix test stop at a folder boundary: without it, /data/pdf would
// also match /data/pdf2/a.pdf.
QString withSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// The real paths of the files a row would send, or the reason why it may not send them.
struct RowFiles {
    QString document;
    QStringList attachments;
    // Empty when the files may go out; otherwise the other two members are not to be used, as they
    // may be filled only in part.
    QString refused;
};

// One refused file refuses the whole row, so a customer does not get a document with part of its
// attachments missing for that reason.
RowFiles checkedFiles(const QueuedEmail& row, const QStringList& folders)
{
    RowFiles files;
    // The document is put first in the list, and the loop relies on this: the first path that
    // passes becomes the document and later ones become attachments.
    for (const QString& file : QStringList{row.attachFile} + standardAttachments(row.attachmentSet)) {
        const QString reason = RefusedAttachmentReason(file, folders);
        if (!reason.isEmpty()) {
            files.refused = reason;
            return files;
        }
        // The resolved path is handed on instead of the stored one, so the file that is mailed is
        // named by the same path that was compared with the folders.
        const QString real = QFileInfo(file).canonicalFilePath();
        if (files.document.isEmpty())
            files.document = real;
        else
            files.attachments << real;
    }
    return files;
}

void logRefusal(const QString& text)
{
    maker::WriteLogLine(text, maker::SettingsFolder(), QStringLiteral("MailQueue.log"));
}

// Does nothing without an application object, so the queue can also run where no event loop was
// set up.
void processPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

// Reads the workstation's settings file on each call, so a folder added there counts from the next
// run. Both kinds of folder are joined, and a file may lie in either.
QStringList MailDocumentFolders()
{
    const BillSettings settings = LoadBillSettings(SettingsFileName());
    return settings.mailFolders + settings.attachmentFolders;
}

// Adds the default PDF folder only while no mail folders have been set, so a list that was already
// saved is not extended.
void SetUpMailFolders()
{
    // Never the settings row's PDF folder: any database user may have set it.
    if (!LoadBillSettings(SettingsFileName()).mailFoldersSet)
        AddMailFolder(SettingsFileName(), PdfFolderFor(QString()));
}

// An empty result means that the file may be sent. Both sides are resolved to canonical paths
// first, so links and ".." parts cannot make a file seem to lie in a folder it is not in.
QString RefusedAttachmentReason(const QString& file, const QStringList& folders)
{
    const QString real = QFileInfo(file.trimmed()).canonicalFilePath();
    if (real.isEmpty())
        return QStringLiteral("The file %1 does not exist.").arg(file);
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder.trimmed()).canonicalFilePath();
        // Subfolders count as well: with the folder /data/pdf, the file /data/pdf/may/a.pdf
        // passes. A blank entry or a folder that does not exist allows nothing; without these
        // tests an empty root would become "/" and match absolute paths.
        if (!folder.trimmed().isEmpty() && !root.isEmpty() && real.startsWith(withSlash(root)))
            return {};
    }
    return QStringLiteral("The file %1 is not in the PDF folder or a standard-attachment folder of this workstation; "
                          "it was not sent. A PDF folder saved in this workstation's system settings, and the folder of "
                          "an attachment chosen in its standard attachments window, are folders it sends from.")
        .arg(file);
}

// The address for documents comes first, and the general one is used when it is blank or only
// spaces. The text is returned untrimmed, so callers trim it before testing for an empty address.
QString GetCustomerDocEmail(const QString& account)
{
    return CoreReads().First(QStringLiteral("SELECT EMAIL, DOCSEMAIL FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"),
                     {{QStringLiteral("ACCOUNT"), account}}, [](const Query& q) {
                             const QString documents = q.FieldByName(QStringLiteral("DOCSEMAIL")).AsString();
                             return documents.trimmed().isEmpty() ? q.FieldByName(QStringLiteral("EMAIL")).AsString() : documents;
                     });
}

bool HasQueuedEmails()
{
    // A row whose customer has no address to send to waits for one; it is not offered meanwhile.
    return CoreReads().First(QStringLiteral("SELECT FIRST 1 S.ID FROM EMAILSEND S JOIN ACCCUSTOMER C ON C.ACCOUNTNR = S.ACCOUNT "
                                            "WHERE S.EMAILSENT = 0 AND (TRIM(COALESCE(C.DOCSEMAIL, '')) <> '' "
                                            "OR TRIM(COALESCE(C.EMAIL, '')) <> '')"),
                             {}, [](const Query& q) { return !q.Eof(); });
}

// The left join keeps rows whose account has no customer record; their missing addresses read as
// blank, so these accounts are listed too. DISTINCT names an account once, however many documents
// wait for it.
QStringList QueuedAccountsWithoutAddress()
{
    return CoreReads().First(QStringLiteral("SELECT DISTINCT COALESCE(TRIM(S.ACCOUNT), '') FROM EMAILSEND S "
                                            "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = S.ACCOUNT "
                                            "WHERE S.EMAILSENT = 0 AND TRIM(COALESCE(C.DOCSEMAIL, '')) = '' "
                                            "AND TRIM(COALESCE(C.EMAIL, '')) = '' ORDER BY 1"),
                             {}, [](Query& q) {
                                 QStringList accounts;
                                 for (; !q.Eof(); q.Next())
                                     accounts << q.Fields(0).AsString();
                                 return accounts;
                             });
}

// Accepts both kinds of slash and cuts only the last extension: C:\docs\INV.100.pdf gives INV.100.
// A name without a dot is returned whole.
QString BillNumberOfFile(const QString& documentFile)
{
    QString name = documentFile;
    // Without a slash both searches give -1, so the cut below starts at 0 and keeps the whole
    // name.
    const qsizetype slash = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Fetches the subject and text for the record type, then fills in their codes. The bill number
// comes from the file name, so a renamed document file would no longer find its bill, account,
// customer name or total.
void BuildEmailMessage(int recType, QString& subject, QString& body, const QString& recipient, const QString& documentFile)
{
    const QString billNo = BillNumberOfFile(documentFile);
    // The results leave through the two reference parameters; the returned 0 only gives the
    // callback a value to hand back.
    CoreReads().First(QStringLiteral("SELECT MSGSUBJECT, MSGTEXT FROM EMAILMSG WHERE RECTYPE = :RECTYPE"),
              {{QStringLiteral("RECTYPE"), recType}}, [&](const Query& q) {
                      subject = q.FieldByName(QStringLiteral("MSGSUBJECT")).AsString().trimmed();
                      body = q.FieldByName(QStringLiteral("MSGTEXT")).AsString().trimmed();
                      return 0;
              });

    struct Document {
        QString account, name;
    };
    // The left joins still give a row when the bill or the customer is missing. If several
    // documents carry the number, the one with the lowest ID is taken.
    const Document document = CoreReads().First(
        QStringLiteral("SELECT FIRST 1 B.ACCOUNTNR, C.NAME FROM BILLINGDOCS D "
                       "LEFT JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                       "WHERE D.BILLNO = :BILLNO ORDER BY D.ID"),
        {{QStringLiteral("BILLNO"), billNo}}, [](const Query& q) {
            return Document{q.FieldByName(QStringLiteral("ACCOUNTNR")).AsString().trimmed(),
                            q.FieldByName(QStringLiteral("NAME")).AsString().trimmed()};
        });
    // The document's total as it is owed: a document mailed before it reaches the ledger has no
    // stored totals yet, and is owed what it prints.
    const double total = ReadDocumentDue(fbData().TransRead, billNo).owed;
    const QString contact = firstText(QStringLiteral("SELECT FIRST 1 CONTACT FROM ACCCUSTOMER WHERE EMAIL = :EMAIL"),
                                      {{QStringLiteral("EMAIL"), recipient}}, QStringLiteral("CONTACT"))
                                .trimmed();

    // The total is written with two decimals and a point whatever the workstation's locale: 1234.5
    // becomes 1234.50.
    const QList<QPair<QString, QString>> codes = {
        {QStringLiteral("%BILLNO%"), billNo},
        {QStringLiteral("%BILLTOTAL%"), QString::number(total, 'f', 2)},
        {QStringLiteral("%BILLACCOUNT%"), document.account},
        {QStringLiteral("%BILLNAME%"), document.name},
        {QStringLiteral("%EMAILTO%"), recipient.trimmed()},
        {QStringLiteral("%BILLCONTACT%"), contact},
    };
    // Codes are matched with their exact case, so %billno% stays in the text as typed. Each code
    // is replaced wherever it occurs, in the subject and the body alike.
    for (const auto& [code, value] : codes) {
        subject.replace(code, value, Qt::CaseSensitive);
        body.replace(code, value, Qt::CaseSensitive);
    }
}

QString EmlCopyFileName(const QString& recipient, const QDateTime& moment)
{
    QString name = recipient;
    for (QChar c : {u',', u';', u'.', u' '})
        name.remove(c);
    return QStringLiteral("msg_") + name.trimmed() + moment.toString(QStringLiteral("yyyyMMddhhmmss")) +
           QString::number(moment.time().msec()) + QStringLiteral(".eml");
}

// Returns false when there is no recipient or no SMTP host, and nothing has been sent then. A
// failure while sending raises, and true means that the mail has gone, whether or not a copy was
// saved.
bool SendDocumentEmail(const QString& recipient, int recType, const QString& documentFile, const QStringList& extraFiles,
                       bool saveCopy, const MailContext& context)
{
    const QString sender = GetSenderAddress();
    const QString cc = GetCcAddress();
    QString subject, body;
    BuildEmailMessage(recType, subject, body, recipient, documentFile);
    const QString copyName = EmlCopyFileName(recipient, QDateTime::currentDateTime());
    if (recipient.trimmed().isEmpty())
        return false;
    const SmtpSetup setup = ConfigureSmtp(context.caFile);
    if (setup.smtp.host.isEmpty())
        return false;

    MailMessage message;
    message.charset = QStringLiteral("iso-8859-1");
    message.from = {sender, sender};
    message.replyTo = {sender, sender};
    message.subject = subject;
    message.date = QDateTime::currentDateTime();
    message.recipients = platform::mail::parseAddressList(recipient);
    if (!cc.isEmpty())
        message.ccList = platform::mail::parseAddressList(cc);
    // A line holding a single space separates the message text from the closing line.
    message.body = QStringList{body, QStringLiteral(" "), kClosingLine}.join(QStringLiteral("\r\n"));
    attachFiles(message, documentFile, extraFiles);

    QByteArray composed;
    const int oauthPort = GetOAuthListenPort();
    // The Office365 route needs both a matching host and a listening port above 0; in all other
    // cases the plain SMTP client sends the mail.
    if (maker::IsOffice365Host(setup.smtp.host, oauthPort) && oauthPort > 0) {
        sendThroughOffice365(setup.smtp, message, context);
        // The Office365 sender hands back no message text, so it is composed here for the saved
        // copy. The SMTP client below returns what it sent.
        composed = platform::mail::composeMessage(message);
    } else {
        platform::mail::SmtpClient client(setup.smtp);
        client.connect();
        composed = client.send(message);
        client.disconnect();
    }
    if (saveCopy) {
        try {
            platform::mail::saveEml(composed, maker::SettingsFolder() + QStringLiteral("emlMsg/") + copyName);
        } catch (const platform::mail::MailError& e) {
            // the mail has gone: it counts as sent, and the user learns that no copy was kept
            maker::ShowTaskMessage(QString(), QStringLiteral("The e-mail to %1 was sent, but its copy could not be saved").arg(recipient),
                                   e.message(), maker::cbOK, maker::tiInformation, maker::mrOK);
        }
    }
    return true;
}

// Returns false only when an exception ended the run. Rows that were refused, skipped or left to
// another workstation still give true, as does a call made while a run is already going on.
bool SendQueuedEmails(bool saveCopies, const MailContext& context)
{
    // Window messages are processed while a document goes out; a run started from one of them would
    // share the open transaction and its row lock and send that document a second time.
    static std::atomic<bool> running{false};
    // The exchange sets the flag and reads its old value in one step, so two callers cannot both
    // find it clear.
    if (running.exchange(true))
        return true;
    // Clears the flag however the function is left; otherwise an exception outside the try block
    // would stop later runs until the program restarts.
    const auto finished = qScopeGuard([] { running = false; });
    if (context.setBusy)
        context.setBusy(true);
    showStatus(context, kMailImage, QStringLiteral("Sending queued emails..."));
    TfbData& data = fbData();
    bool result = true;
    QStringList refusals;
    // The try block surrounds the whole walk, so the first failing mail stops it. Rows committed
    // before that stay marked as sent, and the remaining ones stay queued.
    try {
        const QList<QueuedEmail> rows = queuedEmails();
        // Without a server nothing can go out: the rows stay queued for a run that can send them.
        if (!rows.isEmpty() && ConfigureSmtp(context.caFile).smtp.host.isEmpty())
            throw maker::EZYNError(QStringLiteral("No SMTP server is set up in the System Settings; the queued emails were not sent."));
        // Read once, so the rows of one run are checked against the same folders.
        const QStringList folders = MailDocumentFolders();
        for (const QueuedEmail& row : rows) {
            const QString address = GetCustomerDocEmail(row.account);
            if (address.trimmed().isEmpty())
                continue; // it waits for an address; the queue window shows it so
            // Tested before the folder check so that the user gets a plain message about the
            // missing document. The row is not changed and comes up again in the next run.
            if (!QFile::exists(row.attachFile)) {
                refusals << QStringLiteral("%1: the document's file cannot be found").arg(QDir::toNativeSeparators(row.attachFile));
                continue;
            }
            const RowFiles files = checkedFiles(row, folders);
            if (!files.refused.isEmpty()) {
                logRefusal(files.refused);
                refusals << files.refused;
                continue;
            }
            // A row another workstation is sending is left to it without waiting.
            Transaction tr(data.zynDB, TransactionKind::WriteNoWait);
            tr.Start();
            // From here on the order matters: lock, send, mark, commit. Sending before the lock is
            // held could let two workstations mail the same document.
            if (!lockQueuedRow(tr, row.id))
                continue;
            showStatus(context, kMailImage, QStringLiteral("sending document to ") + address + u'/' + row.attachFile);
            // Lets the window paint the new status before the send, which may block for a while.
            processPendingEvents();
            // Nothing was sent when this is false, so the row must not reach markSent.
            if (!SendDocumentEmail(address, row.recType, files.document, files.attachments, saveCopies, context))
                continue;
            showStatus(context, kMailImage, QStringLiteral("Message sent"));
            // Reached only after the send has returned true. A send that raises skips it, and
            // EMAILSENT stays 0.
            markSent(tr, row.id);
            tr.Commit();
        }
    } catch (const std::exception& e) {
        result = false;
        const QString text = QString::fromStdString(e.what());
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("ERROR: While trying to send the email. The following message was recieved\r") + text,
                               maker::cbOK, maker::tiInformation, 0);
        showStatus(context, kMailImage, QStringLiteral("ERROR: ") + text);
    }
    // Refusals are collected and shown in one message after the walk, so they do not stop the
    // other rows. They are shown after a failed run too.
    if (!refusals.isEmpty())
        maker::ShowTaskMessage(QString(), QStringLiteral("Some queued emails were not sent"), refusals.join(u'\r'), maker::cbOK,
                               maker::tiWarning, 0);
    if (context.setBusy)
        context.setBusy(false);
    // Takes the last status text off the window; after an error the message box has already shown
    // the reason.
    showStatus(context, -1, QString());
    return result;
}

} // namespace desktop
