/*
 * Passes a message to an external mail program as command-line arguments and turns its exit code
 * into a result. Send finds the program, starts it with the list from HandOffArguments, which is
 * built on RecipientEntries, and blocks until it ends. Every way out of Send goes through finish,
 * which records the outcome and fires the matching event. The message's own fields are only read,
 * so the same message can be sent again.
 */
#include "maker/MapiControl.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace maker {

namespace {
// The mail program's exit codes, as the results of a hand-over.
int ResultOfExitCode(int exitCode)
{
    switch (exitCode) {
    case 0:
        return MAPI_SUCCESS;
    case 2: // a file to attach does not exist
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    case 3: // no mail program of the desktop was found
        return MAPI_E_LOGIN_FAILURE;
    case 5: // a file to attach cannot be read
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    default: // 1 wrong arguments, 4 the mail program failed
        return MAPI_E_FAILURE;
    }
}

// The @ stays as it is, while a comma or question mark is encoded and cannot split the mailto:
// address: "a,b" becomes "a%2Cb".
QString Encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, "@")); }
} // namespace

void TMapiControl::Clear()
{
    Subject.clear();
    Body.clear();
    Recipients.clear();
    CopyTo.clear();
    BlindCopyTo.clear();
    AttachedFiles.clear();
    HTMLText.clear();
    m_displayFileName.clear();
    m_lastResult = MAPI_SUCCESS;
    m_lastError.clear();
}

QList<TMapiControl::Recipient> TMapiControl::RecipientEntries() const
{
    QList<Recipient> entries;
    const struct {
        const QStringList& lines;
        RecipientClass recipientClass;
    } classes[] = {{Recipients, MAPI_TO}, {CopyTo, MAPI_CC}, {BlindCopyTo, MAPI_BCC}};
    for (const auto& c : classes)
        for (const QString& line : c.lines)
            if (!line.trimmed().isEmpty())
                entries.append({c.recipientClass, line, QStringLiteral("SMTP:") + line.trimmed()});
    return entries;
}

QStringList TMapiControl::HandOffArguments() const
{
    QStringList to, arguments{QStringLiteral("--utf8")};
    for (const Recipient& r : RecipientEntries()) {
        const QString address = r.address.mid(5); // without "SMTP:"
        // Only the To addresses become part of the mailto: address and need encoding; Cc and Bcc
        // are whole arguments and go plain.
        if (r.recipientClass == MAPI_TO)
            to << Encoded(address);
        else
            arguments << (r.recipientClass == MAPI_CC ? QStringLiteral("--cc") : QStringLiteral("--bcc")) << address;
    }
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << Subject;
    // Blanks are trimmed for the test alone; a body with text keeps its leading and trailing
    // blanks.
    if (!Body.trimmed().isEmpty())
        arguments << QStringLiteral("--body") << Body;
    for (const QString& file : AttachedFiles)
        arguments << QStringLiteral("--attach") << file;
    arguments << QStringLiteral("mailto:") + to.join(u',');
    return arguments;
}

void TMapiControl::Send()
{
    // Filled before the program is looked for, so the names are there even when the hand-over
    // fails.
    m_displayFileName.clear();
    for (const QString& file : AttachedFiles)
        m_displayFileName << QFileInfo(file).fileName();
    // A name with a slash is used as a path without a search; a failed search gives an empty
    // string.
    const QString program = MailProgram.contains(u'/') ? MailProgram : QStandardPaths::findExecutable(MailProgram);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        finish(MAPI_E_LOGIN_FAILURE, QStringLiteral("The message cannot be handed to the mail program: \"%1\" is not "
                                                    "installed (it comes with the package xdg-utils).")
                                         .arg(MailProgram));
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, HandOffArguments());
    // -1 waits without a time limit; false also comes back when the program could not be started.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        finish(MAPI_E_FAILURE, QStringLiteral("The mail program \"%1\" failed: %2").arg(program, process.errorString()));
        return;
    }
    const int result = ResultOfExitCode(process.exitCode());
    finish(result, result == MAPI_SUCCESS ? QString()
                                          : QStringLiteral("The mail program \"%1\" refused the message (exit code %2).")
                                                .arg(program)
                                                .arg(process.exitCode()));
}

void TMapiControl::finish(int result, const QString& error)
{
    // Stored before a handler is called, so that it reads this outcome from LastResult and
    // LastErrorText.
    m_lastResult = result;
    m_lastError = error;
    if (result == MAPI_SUCCESS) {
        if (OnSuccess)
            OnSuccess(this);
    } else if (result == MAPI_USER_ABORT) {
        if (OnUserAbort)
            OnUserAbort(this);
    } else if (OnMapiError) {
        OnMapiError(this, result);
    }
}

} // namespace maker
