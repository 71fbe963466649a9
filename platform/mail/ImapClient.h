#pragma once
#include "platform/mail/MailSettings.h"

#include <QByteArray>
#include <QString>

namespace platform::mail {

// Files a composed message into a folder of an IMAP mailbox (APPEND). Raises
// MailError when the connection, the log-in or the append fails.
void appendToImapFolder(const ServerSettings& settings, const QString& folder, const QByteArray& composed);

} // namespace platform::mail
