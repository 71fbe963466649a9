#pragma once
// TMapiControl hands a message with its recipients and attached files to the desktop's mail program
// (xdg-email), where the user sees it and sends it. Nothing is raised: the outcome comes back through
// the events and LastResult.
//
//     maker::TMapiControl mail;
//     mail.Recipients = {"accounts@example.com"};
//     mail.Subject = "Invoice TB000012";
//     mail.AttachedFiles = {"/home/anna/Bills/TB000012.pdf"};
//     mail.OnMapiError = [](maker::TMapiControl* m, int) { qWarning() << m->LastErrorText(); };
//     mail.Send();
#include <QString>
#include <QStringList>
#include <functional>

namespace maker {

// The results of a hand-over (the mail programming interface's own numbers).
enum TMapiResult : int {
    MAPI_SUCCESS = 0,
    MAPI_USER_ABORT = 1,
    MAPI_E_FAILURE = 2,
    MAPI_E_LOGIN_FAILURE = 3, // no mail program to hand the message to
    MAPI_E_ATTACHMENT_NOT_FOUND = 11,
    MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
};

class TMapiControl;
using TMapiEvent = std::function<void(TMapiControl* sender)>;
using TMapiErrEvent = std::function<void(TMapiControl* sender, int errorCode)>;

class TMapiControl {
public:
    enum RecipientClass { MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3 };
    struct Recipient {
        RecipientClass recipientClass;
        QString name;
        QString address; // "SMTP:" and the address
    };

    QString Subject;
    QString Body; // a body of blanks goes as no text
    QStringList Recipients, CopyTo, BlindCopyTo; // one address per entry: To, Cc, Bcc
    QStringList AttachedFiles;                   // full paths
    QString HTMLText;                            // kept with the component; not sent
    // The program the message is handed to: a name looked up on the PATH, or a path.
    QString MailProgram = QStringLiteral("xdg-email");

    TMapiEvent OnSuccess;
    TMapiEvent OnUserAbort;
    TMapiErrEvent OnMapiError;

    // Empties every text and list and resets the last result.
    void Clear();
    // Hands the message over and waits until the mail program took it; fires one event.
    void Send();

    int LastResult() const { return m_lastResult; }
    // What went wrong in the last hand-over, for the user; empty after a success.
    QString LastErrorText() const { return m_lastError; }
    // The attachments' file names without folder, filled at sending.
    QStringList DisplayFileName() const { return m_displayFileName; }

    // The recipients in the order To, Cc, Bcc (blank lines skipped).
    QList<Recipient> RecipientEntries() const;
    // The arguments handed to the mail program: the recipients go in one "mailto:" address whose
    // parts are percent-encoded, every other value follows its option as an argument of its own,
    // so no text of the message can be read as an option.
    QStringList HandOffArguments() const;

private:
    void finish(int result, const QString& error);

    int m_lastResult = MAPI_SUCCESS;
    QString m_lastError;
    QStringList m_displayFileName;
};

} // namespace maker
