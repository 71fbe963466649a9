/*
 * Sends messages through the SMTP client to a local server and checks both ends: what the client
 * reports and what the server logged and received. The tests cover the TLS modes and log-in kinds,
 * the status passed on with a refusal, certificate checks and the rule that a password is not sent
 * without TLS unless the settings turn TLS off. Client and server options have to match in each
 * test, since the server's setup decides what the client can negotiate.
 */
#include "platform/mail/MailError.h"
#include "platform/mail/SmtpClient.h"
#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"

#include <gtest/gtest.h>

using namespace platform::mail;
using testsupport::MailServer;
using Options = testsupport::MailServerOptions;

namespace {

// Has one recipient of each kind and one attachment, so a delivery shows the envelope and the
// encoding at once. Tests that need other recipients replace the lists.
MailMessage message()
{
    MailMessage m;
    m.from = {QStringLiteral("Billing"), QStringLiteral("billing@zyn.test")};
    m.recipients = {{QString(), QStringLiteral("ann@client.test")}};
    m.ccList = {{QString(), QStringLiteral("copy@zyn.test")}};
    m.bccList = {{QString(), QStringLiteral("hidden@zyn.test")}};
    m.subject = QStringLiteral("Statement");
    m.body = QStringLiteral("Body text");
    m.parts = {{QString(), QStringLiteral("BI000001.pdf"), QString(), QByteArray("%PDF-1.4 test")}};
    return m;
}

// The host is given as a number, so the server's certificate has to be valid for that address when
// TLS is used.
ServerSettings settingsFor(const MailServer& server, TlsMode tls, AuthKind auth, const QString& password = QStringLiteral("s3cret"))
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

} // namespace

TEST(SmtpClient, DeliversOverEveryTlsModeAndLogInKind)
{
    struct Case {
        const char* name;
        Options::Tls serverTls;
        QStringList excluded;
        TlsMode tls;
        AuthKind auth;
        const char* mechanism; // expected in the server's log-in record; empty: no log-in
        bool overTls;
    };
    // The fourth row leaves out LOGIN, so Sasl has to settle on PLAIN. Its TLS is optional, yet
    // the server offers STARTTLS and the message is expected to travel encrypted.
    const Case cases[] = {
        {"plain, no log-in", Options::Tls::None, {}, TlsMode::None, AuthKind::None, "", false},
        {"implicit TLS, LOGIN", Options::Tls::Implicit, {}, TlsMode::Implicit, AuthKind::Login, "LOGIN", true},
        {"STARTTLS required, LOGIN", Options::Tls::StartTls, {}, TlsMode::Required, AuthKind::Login, "LOGIN", true},
        {"STARTTLS optional, SASL picks PLAIN", Options::Tls::StartTls, {"LOGIN"}, TlsMode::Explicit, AuthKind::Sasl, "PLAIN", true},
        {"STARTTLS required, XOAUTH2", Options::Tls::StartTls, {}, TlsMode::Required, AuthKind::XOAuth2, "XOAUTH2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.tls = c.serverTls;
        o.excludedMechanisms = c.excluded;
        // A token and a password exclude each other on the server. With no log-in neither is set.
        // The comma joins both assignments into one statement, so both belong to the else branch.
        if (c.auth == AuthKind::XOAuth2)
            o.token = QStringLiteral("access-1");
        else if (c.auth != AuthKind::None)
            o.user = QStringLiteral("clerk"), o.password = QStringLiteral("s3cret");
        MailServer server(o);
        // For XOAUTH2 the access token takes the place of the password in the settings.
        SmtpClient client(settingsFor(server, c.tls, c.auth, c.auth == AuthKind::XOAuth2 ? QStringLiteral("access-1")
                                                                                                      : QStringLiteral("s3cret")));
        client.connect();
        EXPECT_TRUE(client.isConnected());
        const QByteArray sent = client.send(message());
        EXPECT_EQ(client.lastStatus(), 250);
        client.disconnect();

        const auto received = server.messages();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].mailFrom, QStringLiteral("billing@zyn.test"));
        // The blind copy must be in the envelope, or that recipient would get nothing; it comes
        // last, after To and Cc.
        EXPECT_EQ(received[0].recipients, (QStringList{"ann@client.test", "copy@zyn.test", "hidden@zyn.test"}));
        EXPECT_EQ(received[0].tls, c.overTls);
        // The bytes returned by send must be the ones that arrived. Blank space at both ends is
        // ignored, as the transfer may alter the final line end.
        EXPECT_EQ(received[0].content.trimmed(), sent.trimmed());
        const auto parsed = testsupport::parseMessage(received[0].content);
        // Stops here if the part is missing, because the next line follows the pointer.
        ASSERT_NE(parsed.find(QStringLiteral("application/pdf")), nullptr);
        EXPECT_EQ(parsed.find(QStringLiteral("application/pdf"))->data, QByteArray("%PDF-1.4 test"));
        if (*c.mechanism) {
            // The record can end in a fixed "tls" because every row with a log-in runs over TLS. A
            // row with a log-in in plain text would need its own ending.
            EXPECT_EQ(server.authLog(), QStringList{QStringLiteral("%1 clerk ok tls").arg(c.mechanism)});
            EXPECT_EQ(received[0].login, QStringLiteral("clerk"));
        } else {
            EXPECT_TRUE(server.authLog().isEmpty());
        }
    }
}

TEST(SmtpClient, RefusalsComeBackWithTheServersStatus)
{
    Options o;
    o.tls = Options::Tls::Implicit;
    o.user = QStringLiteral("clerk");
    o.password = QStringLiteral("s3cret");
    o.rejectRecipient = QStringLiteral("nobody");
    MailServer server(o);

    struct Case {
        const char* name;
        QString password;
        QString recipient;
        int status;
        const char* text;
    };
    // The first row fails while logging in, the second when the recipient is named. The server is
    // shared by both, which works because neither delivers a message.
    const Case cases[] = {
        {"wrong password", QStringLiteral("wrong"), QStringLiteral("ann@client.test"), 535, "535"},
        {"mailbox refused", QStringLiteral("s3cret"), QStringLiteral("nobody@client.test"), 550, "Mailbox unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpClient client(settingsFor(server, TlsMode::Implicit, AuthKind::Login, c.password));
        MailMessage m = message();
        m.recipients = {{QString(), c.recipient}};
        try {
            // There is no connect call before this: send opens the connection and logs in by
            // itself, so log-in errors surface here as well.
            client.send(m);
            ADD_FAILURE() << "no error";
        } catch (const MailError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.text))) << e.message().toStdString();
            // The first row's password is the word "wrong", so the server's refusal text must not
            // contain that word either.
            EXPECT_FALSE(e.message().contains(c.password)) << "the password shows in the error";
        }
        // The status stays readable on the client after the throw and agrees with the one in the
        // error.
        EXPECT_EQ(client.lastStatus(), c.status);
    }
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(SmtpClient, CertificatesAreVerified)
{
    Options o;
    o.tls = Options::Tls::Implicit;
    MailServer server(o);
    ServerSettings s = settingsFor(server, TlsMode::Implicit, AuthKind::None);
    s.caFile.clear(); // the test certificate is not among the system's trusted ones
    SmtpClient client(s);
    EXPECT_THROW(client.connect(), MailError);
    // Sending after the failed connect tries again, and must not slip past the certificate check.
    EXPECT_THROW(client.send(message()), MailError);
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(SmtpClient, CredentialsNeverTravelInClearTextUnlessTheSettingsAskForNoTls)
{
    Options o; // a plain server that offers AUTH but no STARTTLS
    o.user = QStringLiteral("clerk");
    o.password = QStringLiteral("s3cret");
    MailServer server(o);
    // Explicit normally puts up with a server without STARTTLS, but not when a log-in is due: then
    // it has to fail just as Required does.
    for (TlsMode tls : {TlsMode::Required, TlsMode::Explicit}) {
        SmtpClient client(settingsFor(server, tls, AuthKind::Login));
        EXPECT_THROW(client.send(message()), MailError);
    }
    // The log is checked as well as the messages, since a password sent and then rejected would
    // already have been exposed.
    EXPECT_TRUE(server.authLog().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());

    // With TlsMode::None the settings ask for plain text outright, so the same server now accepts
    // the log-in; the record ends in "plain".
    SmtpClient noTls(settingsFor(server, TlsMode::None, AuthKind::Login));
    noTls.send(message());
    EXPECT_EQ(server.authLog(), QStringList{QStringLiteral("LOGIN clerk ok plain")});
}

// The counterpart of the test above: without a log-in there is no password to protect, so Explicit
// may go on unencrypted when STARTTLS is not offered.
TEST(SmtpClient, OptionalTlsWithoutLogInFallsBackToPlainText)
{
    MailServer server(Options{});
    SmtpClient client(settingsFor(server, TlsMode::Explicit, AuthKind::None));
    client.send(message());
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages()[0].tls);
}

TEST(SmtpClient, NoServerNoHostAndNoRecipientAreErrors)
{
    int closedPort = 0;
    {
        // The inner block starts a server to get a port number and shuts it down again, which
        // leaves a port where nothing should be listening.
        MailServer gone(Options{});
        closedPort = gone.port();
    }
    ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = closedPort;
    s.timeoutMs = 5000;
    SmtpClient client(s);
    EXPECT_THROW(client.connect(), MailError);
    EXPECT_FALSE(client.isConnected());

    // The first client was built before this change, so a new one is made. A host of blanks counts
    // as no host.
    s.host = QStringLiteral("  ");
    EXPECT_THROW(SmtpClient(s).connect(), MailError);

    MailServer server(Options{});
    // This server can be reached and needs no log-in, so the error has to come from the empty
    // recipient lists. All three are cleared, because a Cc or Bcc alone would still be a
    // recipient.
    SmtpClient reachable(settingsFor(server, TlsMode::None, AuthKind::None));
    MailMessage m = message();
    m.recipients.clear();
    m.ccList.clear();
    m.bccList.clear();
    EXPECT_THROW(reachable.send(m), MailError);
}
