/*
 * Tests the POP3 log-in check and the filing of a message in an IMAP folder against a local mail
 * server. Table rows pair what the server offers with what the client asks for, and the server's
 * own log then tells which mechanism was used and whether TLS was on. Every row gets a fresh
 * server, so logs and messages start empty. Failing cases also check that nothing reached the
 * server that should not have.
 */
#include "platform/mail/ImapClient.h"
#include "platform/mail/MailError.h"
#include "platform/mail/Pop3Client.h"
#include "testing/smtp/MailServer.h"

#include <gtest/gtest.h>

using namespace platform::mail;
using testsupport::MailServer;
using Options = testsupport::MailServerOptions;

namespace {

// The caller chooses the password, which lets one server see both a good and a bad log-in. Passing
// on the server's CA file is what makes its test certificate trusted.
ServerSettings settingsFor(const MailServer& server, TlsMode tls, AuthKind auth, const QString& password)
{
    ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.tls = tls;
    s.auth = auth;
    s.userName = QStringLiteral("clerk");
    s.password = password;
    s.caFile = server.caFile();
    s.timeoutMs = 20000;
    return s;
}

Options serverOptions(Options::Protocol protocol, Options::Tls tls)
{
    Options o;
    o.protocol = protocol;
    o.tls = tls;
    o.user = QStringLiteral("clerk");
    o.password = QStringLiteral("s3cret");
    return o;
}

} // namespace

TEST(Pop3Login, LogsInWithEveryKindAndReportsARefusal)
{
    struct Case {
        const char* name;
        Options::Tls serverTls;
        QStringList excluded;
        TlsMode tls;
        AuthKind auth;
        const char* record;
    };
    // The excluded mechanisms steer the choice. With Login, SASL PLAIN is used where it is
    // offered, and USER/PASS remains once PLAIN and APOP are gone. A record reads mechanism, user,
    // result and connection, so the "plain" at its end means no TLS, not the PLAIN mechanism.
    const Case cases[] = {
        {"USER/PASS when nothing stronger is offered", Options::Tls::None, {"PLAIN", "APOP"}, TlsMode::None, AuthKind::Login, "USER clerk ok plain"},
        {"user and password by SASL when offered", Options::Tls::Implicit, {}, TlsMode::Implicit, AuthKind::Login, "PLAIN clerk ok tls"},
        {"STLS required, APOP", Options::Tls::StartTls, {}, TlsMode::Required, AuthKind::Apop, "APOP clerk ok tls"},
        {"implicit TLS, SASL", Options::Tls::Implicit, {"APOP"}, TlsMode::Implicit, AuthKind::Sasl, "PLAIN clerk ok tls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o = serverOptions(Options::Protocol::Pop3, c.serverTls);
        o.excludedMechanisms = c.excluded;
        MailServer server(o);
        EXPECT_NO_THROW(testPop3Login(settingsFor(server, c.tls, c.auth, QStringLiteral("s3cret"))));
        EXPECT_THROW(testPop3Login(settingsFor(server, c.tls, c.auth, QStringLiteral("wrong"))), MailError);
        // One entry for each of the two log-ins above, in that order; the entries are then read by
        // index.
        ASSERT_EQ(server.authLog().size(), 2);
        EXPECT_EQ(server.authLog()[0], QString::fromLatin1(c.record));
        EXPECT_TRUE(server.authLog()[1].contains(QStringLiteral("refused")));
    }
}

TEST(Pop3Login, UntrustedCertificateIsRefusedBeforeLoggingIn)
{
    MailServer server(serverOptions(Options::Protocol::Pop3, Options::Tls::Implicit));
    ServerSettings s = settingsFor(server, TlsMode::Implicit, AuthKind::Login, QStringLiteral("s3cret"));
    // Without the CA file the server's certificate is unknown to the client.
    s.caFile.clear();
    EXPECT_THROW(testPop3Login(s), MailError);
    // Refused log-ins are logged too, so an empty log shows that no password was sent, not merely
    // that none was accepted.
    EXPECT_TRUE(server.authLog().isEmpty());
}

TEST(ImapAppend, FilesTheMessageInTheFolder)
{
    struct Case {
        const char* name;
        Options::Tls serverTls;
        QStringList excluded;
        TlsMode tls;
        AuthKind auth;
        const char* record;
    };
    // Leaving out PLAIN makes the client use IMAP's own LOGIN command; with PLAIN on offer, Sasl
    // picks it.
    const Case cases[] = {
        {"implicit TLS, LOGIN command", Options::Tls::Implicit, {"PLAIN"}, TlsMode::Implicit, AuthKind::Login, "LOGIN clerk ok tls"},
        {"STARTTLS, SASL", Options::Tls::StartTls, {}, TlsMode::Required, AuthKind::Sasl, "PLAIN clerk ok tls"},
    };
    const QByteArray composed = "From: a@b.test\r\nSubject: filed\r\n\r\nBody\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o = serverOptions(Options::Protocol::Imap, c.serverTls);
        o.excludedMechanisms = c.excluded;
        MailServer server(o);
        // The folder name contains a blank, so it reaches the server whole only if it is quoted in
        // the command.
        appendToImapFolder(settingsFor(server, c.tls, c.auth, QStringLiteral("s3cret")), QStringLiteral("Sent Items"), composed);
        const auto filed = server.messages();
        ASSERT_EQ(filed.size(), 1);
        EXPECT_EQ(filed[0].folder, QStringLiteral("Sent Items"));
        // The message must be stored byte for byte, CR LF line ends included.
        EXPECT_EQ(filed[0].content, composed);
        EXPECT_TRUE(filed[0].tls);
        EXPECT_EQ(server.authLog(), QStringList{QString::fromLatin1(c.record)});
    }
}

TEST(ImapAppend, RefusedLogInAndBlankFolderAreErrors)
{
    MailServer server(serverOptions(Options::Protocol::Imap, Options::Tls::Implicit));
    EXPECT_THROW(appendToImapFolder(settingsFor(server, TlsMode::Implicit, AuthKind::Login, QStringLiteral("wrong")),
                                    QStringLiteral("Sent"), "x"),
                 MailError);
    // The password is right this time, so the blank folder name is the sole reason for the error.
    EXPECT_THROW(appendToImapFolder(settingsFor(server, TlsMode::Implicit, AuthKind::Login, QStringLiteral("s3cret")),
                                    QStringLiteral(" "), "x"),
                 MailError);
    EXPECT_TRUE(server.messages().isEmpty());
}
