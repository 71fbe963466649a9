#pragma once
#include "testing/smtp/ScriptServer.h"
#include "testing/smtp/TestCertificate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A real SMTP (aiosmtpd), POP3 or IMAP server on 127.0.0.1 and a free port, for one test.
struct MailServerOptions {
    enum class Protocol { Smtp, Pop3, Imap };
    enum class Tls { None, Implicit, StartTls };
    Protocol protocol = Protocol::Smtp;
    Tls tls = Tls::None;
    QString user;       // non-empty: log-in required with this user and `password`
    QString password;
    QString token;      // non-empty: SMTP AUTH XOAUTH2 accepts this bearer token (and requires log-in)
    QStringList excludedMechanisms; // SMTP AUTH mechanisms not offered, e.g. "LOGIN"
    QString rejectRecipient;        // RCPT TO addresses containing this text get 550
};

struct ReceivedMail {
    QString mailFrom;
    QStringList recipients;
    QString login; // empty: not logged in
    QString folder; // IMAP APPEND
    bool tls = false;
    QByteArray content;
};

class MailServer {
public:
    explicit MailServer(const MailServerOptions& options);

    int port() const { return m_server->port(); }
    // The self-signed certificate the client must trust (empty without TLS).
    QString caFile() const { return m_certificate.certFile; }
    // The messages received so far, oldest first.
    QList<ReceivedMail> messages() const;
    // One line per log-in attempt: "<mechanism> <user> ok|refused tls|plain".
    QStringList authLog() const;

private:
    QTemporaryDir m_certFolder;
    TestCertificate m_certificate;
    std::unique_ptr<ScriptServer> m_server;
};

// An OAuth2 token endpoint on 127.0.0.1 and a free port: grants tokens for one authorization
// code and one refresh token, and records every request.
class TokenEndpoint {
public:
    // With nothing given, every grant is refused.
    explicit TokenEndpoint(const QString& code = {}, const QString& refreshToken = {}, const QString& newAccessToken = {},
                           const QString& newRefreshToken = {});

    QString url() const;
    // The forms posted so far, oldest first (with "path" added).
    QList<QVariantMap> requests() const;

private:
    ScriptServer m_server;
};

} // namespace testsupport
