#pragma once
#include <QString>

namespace platform::mail {

// How a connection is secured.
enum class TlsMode {
    None,     // plain text from start to end
    Implicit, // TLS from the first byte (smtps, pop3s, imaps)
    Required, // STARTTLS, and the session ends when the server does not offer it
    Explicit, // STARTTLS when the server offers it; required whenever credentials are sent
};

// How the client logs in.
enum class AuthKind {
    None,    // no log-in
    Login,   // user name and password: SMTP AUTH LOGIN, POP3 USER/PASS, IMAP LOGIN
    Apop,    // POP3 APOP (MD5 of the greeting's stamp and the password)
    Sasl,    // the strongest SASL mechanism both sides know (PLAIN, LOGIN, CRAM-MD5, ...)
    XOAuth2, // SASL XOAUTH2 with the access token as bearer
};

struct ServerSettings {
    QString host;
    int port = 0;
    QString userName;
    QString password;     // or the access token with AuthKind::XOAuth2
    AuthKind auth = AuthKind::None;
    TlsMode tls = TlsMode::None;
    QString caFile;       // certificates to trust besides the system's store; empty: the system's only
    int timeoutMs = 60000;
};

} // namespace platform::mail
