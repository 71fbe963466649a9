#pragma once
#include "platform/mail/MailSettings.h"

#include <QString>

namespace platform::firebird {
class Dataset;
}

namespace desktop {

// How the settings row's mail codes set up the mail clients.
//   SMTPAUTH (SMTP): 2 user name and password, 3 SASL, any other none
//   SMTPAUTH (IMAP): 3 SASL, any other user name and password
//   POP3AUTH:        2 APOP, 3 SASL, any other user name and password
//   SMTPSSL, POP3SSL: 2 implicit TLS, 3 STARTTLS required, 4 STARTTLS when offered, any other none
// SSLVERSION names legacy protocol versions; connections always use TLS 1.2 or later with the
// server's certificate checked, so it sets nothing.
platform::mail::AuthKind SmtpAuthFromCode(int code);
platform::mail::AuthKind ImapAuthFromCode(int code);
platform::mail::AuthKind Pop3AuthFromCode(int code);
platform::mail::TlsMode UseTlsFromCode(int code);

// The SMTP client and the IMAP client that files sent messages, as the settings row sets them up.
struct SmtpSetup {
    platform::mail::ServerSettings smtp;
    platform::mail::ServerSettings imap;
};

// Reads the SMTP settings of the first SYSTEMOPT row (password unscrambled). `caFile` names
// certificates to trust besides the system's store.
SmtpSetup ConfigureSmtp(const QString& caFile = {});
// The POP3 settings of an open SYSTEMOPT dataset (password unscrambled).
platform::mail::ServerSettings ConfigurePop3(const platform::firebird::Dataset& systemOpt, const QString& caFile = {});

// Sent messages are not filed in an IMAP folder.
bool ImapAppendEnabled();
QString GetImapFolder();
// TBEMAILADDR trimmed, else the logged-in user's e-mail address.
QString GetSenderAddress();
// TBCCADDR trimmed.
QString GetCcAddress();

} // namespace desktop
