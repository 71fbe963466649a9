/*
 * Runs the Office365 mail sending end to end against a temporary Firebird database, a local SMTP
 * server and a local token endpoint, with a callback in place of the browser. Each test stores a
 * SYSTEMOPT row, opens it as a dataset and hands that dataset to the send or sign-in functions,
 * which read tokens from it and write new ones back. The outcome is checked from outside: in the
 * server's sign-in log and messages, in the requests the endpoint received and in the tokens a
 * second connection reads.
 */
#include "components/office365/zynoffice365.h"

#include "maker/EZYNError.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace components;
using namespace platform::firebird;
using platform::mail::MailMessage;
using testsupport::MailServer;
using testsupport::TokenEndpoint;
using Options = testsupport::MailServerOptions;

namespace {

// Has to equal the page served by the code under test byte for byte, carriage returns included,
// because the sign-in test compares the whole body the browser receives.
const char* kAllowPage =
    "<html>\r<head>\r<title>Zyn POS Link</title>\r</head>\r<body>Thank you for allowing access for Zyn to send/read emails</body></html>";
const char* kDenyPage =
    "<html>\r<head>\r<title>Zyn Email Link</title>\r\r</head>\r<body>Outlook Office365 denied authorisation</body></html>";

// A company database whose SYSTEMOPT row holds the OAuth2 settings, opened as the caller's dataset.
class Office365Sender : public ::testing::Test {
protected:
    // The connection comes first because storeSettings starts a transaction on db. A fatal
    // assertion that fails in SetUp keeps the test body from running, so no test works with an
    // unusable folder.
    void SetUp() override
    {
        temp.connect(db);
        ASSERT_TRUE(workFolder.isValid());
    }

    // Writes the row with ID 1 and opens it as the dataset under test. MATCHING (ID) turns a
    // second call into an update of the same row, so a loop can call this once per case, provided
    // it closes the dataset first.
    void storeSettings(const QString& tokenEndpoint, const QString& access, const QString& refresh, int port = 0)
    {
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr,
                "UPDATE OR INSERT INTO SYSTEMOPT (ID, MSAZPORTNO, MSAUTHENDPOINT, MSTOKENENDPOINT, MSAZCLIENTID, "
                "MSAZSCRETID, OLACCESSTOKEN, OLREFRESHTOKEN) VALUES (1, :PORT, :AUTH, :TOKEN, 'client-1', 'secret-1', "
                ":ACCESS, :REFRESH) MATCHING (ID)");
        q.SetParam("PORT", port);
        q.SetParam("AUTH", QStringLiteral("https://login.example.test/authorize"));
        q.SetParam("TOKEN", tokenEndpoint);
        q.SetParam("ACCESS", access);
        q.SetParam("REFRESH", refresh);
        q.ExecQuery();
        // The commit has to come before Open: the dataset works in other transactions, and
        // Firebird does not show them uncommitted changes.
        tr.Commit();
        settings.SelectSQL = "SELECT * FROM SYSTEMOPT";
        settings.TableName = "SYSTEMOPT";
        settings.KeyFields = {"ID"};
        settings.Open();
    }

    // The tokens as another connection reads them from the database.
    QStringList storedTokens()
    {
        // A separate connection sees committed data alone, so a token found here was really
        // written and is not just waiting in the dataset's edit buffer.
        Database other;
        temp.connect(other);
        Transaction tr(other, TransactionKind::Read);
        Query q(other, tr, "SELECT OLACCESSTOKEN, OLREFRESHTOKEN FROM SYSTEMOPT");
        q.ExecQuery();
        return {q.FieldByName("OLACCESSTOKEN").AsString(), q.FieldByName("OLREFRESHTOKEN").AsString()};
    }

    // The password is a dummy that the send replaces with the access token. caFile lets the client
    // verify the certificate of the local server.
    platform::mail::ServerSettings smtpOf(const MailServer& server) const
    {
        platform::mail::ServerSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.userName = QStringLiteral("clerk@zyn.test");
        s.password = QStringLiteral("not used with tokens");
        s.caFile = server.caFile();
        s.timeoutMs = 20000;
        return s;
    }

    // Carries a To, a Cc and a Bcc address so that a test can see each of them reach the server.
    // The body has no closing body tag, so the message gets no HTML version unless a test changes
    // the body or adds a part.
    static MailMessage message()
    {
        MailMessage m;
        m.from = {QStringLiteral("Zyn Billing"), QStringLiteral("clerk@zyn.test")};
        m.recipients = {{QStringLiteral("Ann"), QStringLiteral("ann@client.test")}};
        m.ccList = {{QString(), QStringLiteral("cc@zyn.test")}};
        m.bccList = {{QString(), QStringLiteral("bcc@zyn.test")}};
        m.subject = QStringLiteral("Invoice");
        m.body = QStringLiteral("Please find the invoice attached.");
        return m;
    }

    // The pointer is captured as it is, so the counter must outlive the returned options. The
    // callback merely counts and never answers; a test that needs an answer replaces openBrowser.
    Office365Options options(int* browserCalls = nullptr) const
    {
        Office365Options o;
        o.mailResource = QStringLiteral("https://mail.example.test");
        o.openBrowser = [browserCalls](const QString&) {
            if (browserCalls)
                ++*browserCalls;
        };
        return o;
    }

    // STARTTLS is switched on because the send insists on TLS. The reject text selects the
    // recipients the server refuses.
    static Options tokenServer(const QString& token, const QString& reject = {})
    {
        Options o;
        o.tls = Options::Tls::StartTls;
        o.token = token;
        o.rejectRecipient = reject;
        return o;
    }

    // The order of declaration matters: members are destroyed in reverse, so the dataset goes
    // before its transactions, those go before the connection, and the temporary database goes
    // last.
    testing_support::TempDatabase temp = testing_support::TempDatabase::Company();
    Database db;
    Transaction read{db, TransactionKind::Read};
    Transaction write{db, TransactionKind::Write};
    Dataset settings{db, read, write};
    QTemporaryDir workFolder;
};

} // namespace

TEST_F(Office365Sender, AStoredTokenIsUsedWithoutTheBrowser)
{
    MailServer server(tokenServer(QStringLiteral("access-1")));
    TokenEndpoint endpoint;
    // The blanks around the stored token check the trimming: the server takes access-1 and would
    // refuse the padded form.
    storeSettings(endpoint.url(), QStringLiteral("  access-1 "), QStringLiteral("refresh-1"));
    int browserCalls = 0;
    QString error;
    EXPECT_TRUE(SendMailOAuth2(smtpOf(server), message(), workFolder.path(), error, settings, options(&browserCalls)))
        << error.toStdString();
    EXPECT_EQ(browserCalls, 0);
    EXPECT_TRUE(endpoint.requests().isEmpty());
    // A single entry means one sign-in and no retry; its last word shows that it went over TLS.
    EXPECT_EQ(server.authLog(), QStringList{QStringLiteral("XOAUTH2 clerk@zyn.test ok tls")});
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    // This is the envelope, the list the server delivers to, so the Bcc address has to be in it,
    // after To and Cc.
    EXPECT_EQ(received[0].recipients, (QStringList{"ann@client.test", "cc@zyn.test", "bcc@zyn.test"}));
    const auto parsed = testsupport::parseMessage(received[0].content);
    // message() sets no reply address, so this value was filled in from the sender.
    EXPECT_EQ(parsed.headers.value(QStringLiteral("Reply-To")), QStringLiteral("clerk@zyn.test"));
    EXPECT_EQ(parsed.parts[0].charset, QStringLiteral("iso-8859-1"));
}

// Starts each case from the stored pair stale and refresh-1 and varies what the server and the
// endpoint accept, to show how far the retry goes and which tokens remain afterwards.
TEST_F(Office365Sender, ARefusedTokenIsRefreshedOnceAndTheMessageSentOnceMore)
{
    struct Case {
        const char* name;
        const char* serverToken;   // the token the server takes
        const char* grantedRefresh; // the refresh token the endpoint takes
        const char* reject;        // recipients the server refuses
        bool sent;
        const char* error;
        int refreshRequests;
        QStringList tokensAfter;
        QStringList authLog;
    };
    // In the third case the server takes neither token: stale is refused, refresh-1 is exchanged
    // for fresh and refresh-2, and fresh is refused too. The send ends with 535 after one refresh
    // request, yet the new pair stays stored. In the fourth case the sign-in with stale succeeds
    // and a recipient is refused, which is no sign-in failure, so no refresh is requested.
    const Case cases[] = {
        {"refresh, then sent", "fresh", "refresh-1", "", true, "", 1, {"fresh", "refresh-2"},
         {"XOAUTH2 clerk@zyn.test refused tls", "XOAUTH2 clerk@zyn.test ok tls"}},
        {"refresh refused", "fresh", "other", "", false, "Failed to get a Refesh access token", 1, {"stale", "refresh-1"},
         {"XOAUTH2 clerk@zyn.test refused tls"}},
        {"fresh token refused too: no second refresh", "never", "refresh-1", "", false, "535", 1, {"fresh", "refresh-2"},
         {"XOAUTH2 clerk@zyn.test refused tls", "XOAUTH2 clerk@zyn.test refused tls"}},
        {"mailbox error: reported at once", "stale", "refresh-1", "ann@", false, "Mailbox unavailable", 0, {"stale", "refresh-1"},
         {"XOAUTH2 clerk@zyn.test ok tls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on the dataset is still open with the values of the case before;
        // closing it makes storeSettings load the new row.
        if (settings.Active())
            settings.Close();
        MailServer server(tokenServer(QString::fromLatin1(c.serverToken), QString::fromLatin1(c.reject)));
        // The first two arguments are the authorization code and the refresh token the endpoint
        // accepts, the last two the access and refresh tokens it issues.
        TokenEndpoint endpoint(QString(), QString::fromLatin1(c.grantedRefresh), QStringLiteral("fresh"), QStringLiteral("refresh-2"));
        storeSettings(endpoint.url(), QStringLiteral("stale"), QStringLiteral("refresh-1"));
        QString error;
        EXPECT_EQ(SendMailOAuth2(smtpOf(server), message(), workFolder.path(), error, settings, options()), c.sent);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_EQ(endpoint.requests().size(), c.refreshRequests);
        // A granted refresh replaces both tokens, while a refused one must leave the old pair in
        // place.
        EXPECT_EQ(storedTokens(), c.tokensAfter);
        EXPECT_EQ(server.authLog(), c.authLog);
        EXPECT_EQ(server.messages().size(), c.sent ? 1 : 0);
        // The refresh token is a credential and must not leak into an error text.
        EXPECT_FALSE(error.contains(QStringLiteral("refresh-1")));
    }
}

// Runs the sign-in alone and then as part of a send. Both must give the same text on failure, but
// the first returns false and the second throws EZYNError.
TEST_F(Office365Sender, WithoutATokenTheBrowserAuthorizationRunsFirst)
{
    enum class Browser { Consents, Declines, NeverAnswers };
    struct Case {
        const char* name;
        Browser browser;
        bool authorized;
        QString error;
        const char* page;
        QStringList tokensAfter;
    };
    // The text expected for the refusal joins a fixed sentence, a carriage return, and the error
    // and description from the redirect, where each %20 has become a blank.
    const Case cases[] = {
        {"consent", Browser::Consents, true, QString(), kAllowPage, {"fresh", "refresh-2"}},
        {"refusal", Browser::Declines, false, QStringLiteral("OAuth2 authorization was denied.\raccess_denied: The user declined"),
         kDenyPage, {"", ""}},
        {"no answer", Browser::NeverAnswers, false, QStringLiteral("No response from the browser!"), "", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (settings.Active())
            settings.Close();
        MailServer server(tokenServer(QStringLiteral("fresh")));
        TokenEndpoint endpoint(QStringLiteral("code-7"), QString(), QStringLiteral("fresh"), QStringLiteral("refresh-2"));
        storeSettings(endpoint.url(), QString(), QString());

        Office365Options o = options();
        // Keeps the unanswered case short: at 100 ms a poll, the sign-in gives up after five
        // polls.
        o.waitMs = 500;
        testsupport::PageVisit page;
        QUrlQuery asked;
        // Called on the test's own thread before the polling starts, so page is already filled
        // when the flow's state is first looked at. The redirect address and the state are taken
        // from the URL, as the sign-in service would do; returning the state lets the flow match
        // the answer to its request.
        o.openBrowser = [&](const QString& url) {
            asked = QUrlQuery(QUrl(url));
            // The redirect address is percent-encoded inside the query and has to be decoded
            // before it can be visited.
            const QString redirect = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            const QString state = asked.queryItemValue(QStringLiteral("state"));
            if (c.browser == Browser::Consents)
                page = testsupport::visitPage(redirect + QStringLiteral("?code=code-7&state=") + state);
            else if (c.browser == Browser::Declines)
                page = testsupport::visitPage(redirect + QStringLiteral("?error=access_denied&error_description=The%20user%20declined&state=") + state);
        };

        QString error;
        EXPECT_EQ(AuthorizeOAuth2(settings, error, o), c.authorized);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(page.body, QByteArray(c.page));
        EXPECT_EQ(storedTokens(), c.tokensAfter);
        EXPECT_EQ(asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
                  QStringLiteral("openid profile offline_access https://mail.example.test/SMTP.Send "
                                 "https://mail.example.test/POP.AccessAsUser.All https://mail.example.test/IMAP.AccessAsUser.All"));

        // the same flow as part of a send: sent with the new token, or the send raises the error
        if (c.authorized) {
            // The row now holds fresh, so this send goes straight to the mail server without
            // another browser visit.
            EXPECT_TRUE(SendMailOAuth2(smtpOf(server), message(), workFolder.path(), error, settings, o));
            EXPECT_EQ(server.authLog(), QStringList{QStringLiteral("XOAUTH2 clerk@zyn.test ok tls")});
        } else {
            try {
                // The token is still missing, so the send starts a second sign-in with the same
                // callback and throws before it contacts the mail server.
                SendMailOAuth2(smtpOf(server), message(), workFolder.path(), error, settings, o);
                ADD_FAILURE() << "no error raised";
            } catch (const maker::EZYNError& e) {
                EXPECT_EQ(e.message(), c.error);
            }
            EXPECT_TRUE(server.messages().isEmpty());
        }
    }
}

TEST_F(Office365Sender, AListenerThatCannotStartIsAnAuthorizationError)
{
    // Port 0 lets the system pick a free port, and busy keeps it occupied until the test ends.
    // Storing that number in the row makes the flow's own listener collide with it.
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    TokenEndpoint endpoint;
    storeSettings(endpoint.url(), QString(), QString(), busy.serverPort());
    int browserCalls = 0;
    QString error;
    EXPECT_FALSE(AuthorizeOAuth2(settings, error, options(&browserCalls)));
    EXPECT_TRUE(error.contains(QString::number(busy.serverPort()))) << error.toStdString();
    // Without a listener nothing could receive the browser's answer, so the browser must not be
    // opened at all.
    EXPECT_EQ(browserCalls, 0);
}

TEST_F(Office365Sender, PartsBecomeHtmlInlineFilesAndAttachmentsAndNoCopyStays)
{
    MailServer server(tokenServer(QStringLiteral("access-1")));
    TokenEndpoint endpoint;
    storeSettings(endpoint.url(), QStringLiteral("access-1"), QString());

    MailMessage m = message();
    // The upper-case tags check that the closing body tag is recognised whatever its case.
    m.body = QStringLiteral("<HTML><BODY>Statement</BODY></HTML>");
    // The image has a content ID, so it is expected inline, with the blanks around logo1 removed;
    // the PDF has none and is expected as an attachment. The image's file name would lead two
    // levels out of the working folder if it were used as a path.
    m.parts = {{QStringLiteral("image/png"), QStringLiteral("../../logo.png"), QStringLiteral(" logo1 "), QByteArray("PNG")},
               {QStringLiteral("application/pdf"), QStringLiteral("BI000123.pdf"), QString(), QByteArray("%PDF")}};
    QString error;
    ASSERT_TRUE(SendMailOAuth2(smtpOf(server), m, workFolder.path(), error, settings, options())) << error.toStdString();
    const auto parsed = testsupport::parseMessage(server.messages().value(0).content);
    ASSERT_NE(parsed.find(QStringLiteral("text/html")), nullptr);
    EXPECT_TRUE(parsed.find(QStringLiteral("text/html"))->data.startsWith("<HTML><BODY>Statement"));
    const auto* inlined = parsed.find(QStringLiteral("image/png"));
    ASSERT_NE(inlined, nullptr);
    EXPECT_EQ(inlined->disposition, QStringLiteral("inline"));
    EXPECT_EQ(inlined->contentId, QStringLiteral("logo1"));
    EXPECT_EQ(inlined->data, QByteArray("PNG"));
    const auto* attached = parsed.find(QStringLiteral("application/pdf"));
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->disposition, QStringLiteral("attachment"));
    EXPECT_EQ(attached->fileName, QStringLiteral("BI000123.pdf"));
    EXPECT_EQ(attached->data, QByteArray("%PDF"));
    // the temporary copies are gone, and a part's name never reached outside the private folder
    EXPECT_TRUE(QDir(workFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(workFolder.path()).filePath(QStringLiteral("../../logo.png"))));

    // an HTML part replaces the HTML body
    m.parts = {{QStringLiteral("text/html"), QString(), QString(), QByteArray("<p>from the part</p>")}};
    ASSERT_TRUE(SendMailOAuth2(smtpOf(server), m, workFolder.path(), error, settings, options()));
    // The server still holds the message from the first send at index 0, so the second one is at
    // index 1.
    const auto second = testsupport::parseMessage(server.messages().value(1).content);
    ASSERT_NE(second.find(QStringLiteral("text/html")), nullptr);
    EXPECT_TRUE(second.find(QStringLiteral("text/html"))->data.startsWith("<p>from the part</p>"));
}

TEST_F(Office365Sender, AnUnreachableServerIsReportedNotRaised)
{
    int closedPort = 0;
    {
        // This server is started just to obtain a port number. It is destroyed at the end of the
        // block, so the send below finds nobody listening there.
        MailServer gone(tokenServer(QStringLiteral("x")));
        closedPort = gone.port();
    }
    TokenEndpoint endpoint;
    storeSettings(endpoint.url(), QStringLiteral("access-1"), QString());
    // Filled by hand because smtpOf needs a running server. No CA file is set, since the
    // connection fails before TLS begins.
    platform::mail::ServerSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = closedPort;
    s.userName = QStringLiteral("clerk@zyn.test");
    QString error;
    EXPECT_FALSE(SendMailOAuth2(s, message(), workFolder.path(), error, settings, options()));
    EXPECT_FALSE(error.isEmpty());
    // A failed connection is not a refused token, so it must not cause a refresh.
    EXPECT_TRUE(endpoint.requests().isEmpty());
}
