/*
 * Turns the mail columns of the settings row into server settings for the SMTP, IMAP and POP3
 * clients. Both Configure functions hand serverFrom a small column reader, so system options and
 * an open dataset go through the same trimming, unscrambling and TLS translation. Authentication
 * codes are translated before that call, because the same number means different things to
 * different protocols.
 */
#include "desktop/core/MailSetup.h"

#include "desktop/core/CoreSettings.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Dataset.h"

#include <functional>

namespace desktop {

using platform::mail::AuthKind;
using platform::mail::ServerSettings;
using platform::mail::TlsMode;

namespace {

using Column = std::function<QString(const char* name)>;

// The mail columns of a settings row, whatever reads them.
ServerSettings serverFrom(const Column& column, const char* host, const char* port, const char* user,
                          const char* password, AuthKind auth, const char* tls, const QString& caFile)
{
    ServerSettings s;
    s.host = column(host).trimmed();
    // Blank or non-numeric text gives 0; for the TLS code below, 0 means no TLS.
    s.port = column(port).toInt();
    s.userName = column(user);
    // The column holds scrambled text, and ScrambleText turns it back into the plain password.
    // User name and password keep their blanks, unlike the host.
    s.password = maker::ScrambleText(column(password));
    s.auth = auth;
    s.tls = UseTlsFromCode(column(tls).toInt());
    s.caFile = caFile;
    return s;
}

} // namespace

AuthKind SmtpAuthFromCode(int code)
{
    switch (code) {
    case 2: return AuthKind::Login;
    case 3: return AuthKind::Sasl;
    default: return AuthKind::None;
    }
}

AuthKind ImapAuthFromCode(int code)
{
    return code == 3 ? AuthKind::Sasl : AuthKind::Login;
}

AuthKind Pop3AuthFromCode(int code)
{
    switch (code) {
    case 2: return AuthKind::Apop;
    case 3: return AuthKind::Sasl;
    default: return AuthKind::Login;
    }
}

TlsMode UseTlsFromCode(int code)
{
    switch (code) {
    case 2: return TlsMode::Implicit;
    case 3: return TlsMode::Required;
    case 4: return TlsMode::Explicit;
    default: return TlsMode::None;
    }
}

SmtpSetup ConfigureSmtp(const QString& caFile)
{
    const Column column = [](const char* name) { return GetSystemOption(QString::fromLatin1(name)); };
    const int authCode = column("SMTPAUTH").toInt();
    SmtpSetup setup;
    setup.smtp = serverFrom(column, "SMTPSERVER", "SMTPPORTNO", "SMTPUSER", "SMTPPWD", SmtpAuthFromCode(authCode), "SMTPSSL", caFile);
    // IMAP starts as a copy and differs only in authentication: SMTPAUTH 1 gives None for SMTP but
    // Login for IMAP, while 2 and 3 give both the same kind.
    setup.imap = setup.smtp;
    setup.imap.auth = ImapAuthFromCode(authCode);
    return setup;
}

ServerSettings ConfigurePop3(const platform::firebird::Dataset& systemOpt, const QString& caFile)
{
    // Reads the row the dataset stands on, so it must be open and positioned before the call.
    const Column column = [&](const char* name) { return systemOpt.FieldByName(QString::fromLatin1(name)).AsString(); };
    return serverFrom(column, "POP3SERVER", "POP3PORTNO", "POP3USERNAME", "POP3PWD",
                      Pop3AuthFromCode(column("POP3AUTH").toInt()), "POP3SSL", caFile);
}

bool ImapAppendEnabled()
{
    return false;
}

QString GetImapFolder()
{
    return GetSystemOption(QStringLiteral("IMAPFOLDER"));
}

QString GetSenderAddress()
{
    // An address of blanks only counts as missing, so the logged-in user's takes its place.
    const QString address = GetSystemOption(QStringLiteral("TBEMAILADDR")).trimmed();
    return address.isEmpty() ? GetLoginUserEmail() : address;
}

QString GetCcAddress()
{
    return GetSystemOption(QStringLiteral("TBCCADDR")).trimmed();
}

} // namespace desktop
