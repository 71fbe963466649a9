/*
 * Appends one composed message to an IMAP folder: the trimmed folder name becomes the path of a
 * CurlSession's URL, and setUpload must come before perform.
 */
#include "platform/mail/ImapClient.h"
#include "platform/mail/CurlSession.h"
#include "platform/mail/MailError.h"


namespace platform::mail {

void appendToImapFolder(const ServerSettings& settings, const QString& folder, const QByteArray& composed)
{
    const QString name = folder.trimmed();
    if (name.isEmpty())
        throw MailError(QStringLiteral("No IMAP folder given"));
    CurlSession session(settings, QStringLiteral("imap"), name);
    session.setUpload(composed);
    session.perform();
}

} // namespace platform::mail
