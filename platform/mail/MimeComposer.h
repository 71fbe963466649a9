#pragma once
#include "platform/mail/MailMessage.h"

#include <QByteArray>
#include <QString>

namespace platform::mail {

// Writes a message as RFC 5322 / MIME text with CRLF line ends:
//   multipart/mixed( multipart/related( multipart/alternative(text, html), inline parts ), attachments )
// where a level with a single child collapses into that child. Texts go out in the message's
// charset, or in UTF-8 when that charset cannot hold them (a text is never mangled); bodies are
// quoted-printable, files base64. Line breaks in header texts become blanks, so no text can add
// a header. Raises MailError for an address that cannot stand in a header.
QByteArray composeMessage(const MailMessage& message);

// Writes composed message text as an .eml file; raises MailError when the file cannot be written.
void saveEml(const QByteArray& composed, const QString& path);

} // namespace platform::mail
