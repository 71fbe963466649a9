#pragma once
#include "components/office365/zynoffice365.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailSettings.h"

#include <QDateTime>
#include <QString>

namespace platform::firebird {
class Database;
class Transaction;
} // namespace platform::firebird

namespace runner {

class RunLog;
struct RunnerSettings;

// How the report database's SMTPSETTING row sets up the mail client.
//   SMTPAUTH: 2 user name and password, 3 SASL LOGIN (both go out as AUTH LOGIN), any other none
//   SMTPSSL:  2 implicit TLS, 3 STARTTLS required, 4 STARTTLS when offered, any other none
// SSLVERSION names legacy protocol versions; the connection always uses TLS 1.2 or later with the
// server's certificate checked, so it sets nothing.
platform::mail::AuthKind MapAuthType(int code);
platform::mail::TlsMode MapUseTLS(int code);

// What the run's mail needs besides the database: certificates to trust besides the system's
// store, and the Office365 sender's options.
struct MailPorts {
    QString caFile;
    components::Office365Options office365;
};

// The first SMTPSETTING row as client settings. SMTPPWD is used as stored; a value enciphered the
// way the desktop keeps database secrets (leading "~") is deciphered first. Raises the database's
// error when the table cannot be read, EZYNError when it has no row.
platform::mail::ServerSettings LoadSMTPSettings(platform::firebird::Database& database,
                                                platform::firebird::Transaction& transaction, const QString& caFile);

// MSAZPORTNO of the first SMTPSETTING row; 0 when it cannot be read (the reason is logged).
int GetOAuthPortNo(platform::firebird::Database& database, platform::firebird::Transaction& transaction, RunLog& log);

// The report's message: sender and reply-to from the settings, the subject, the body lines joined
// by CR LF, the recipients of "EmailTo", "Emailcc" and "Emailbcc" (";" or "," between them, quoted
// names allowed) and the exported file attached.
platform::mail::MailMessage ReportMessage(const RunnerSettings& settings, const QString& attachment, const QDateTime& now);

// Sends the message over SMTP, or through the Office365 sender when the host is an Office365 one
// and the settings row has an authorization port. Raises on every failure (the caller logs it).
void SendReportMessage(platform::firebird::Database& database, platform::firebird::Transaction& read,
                       platform::firebird::Transaction& write, const platform::mail::MailMessage& message,
                       int oauthPort, const MailPorts& ports);

} // namespace runner
