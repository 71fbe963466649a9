/*
 * Runs the OAuth2 consent and refresh flows against a local token endpoint, with the test playing
 * the browser. A consent test starts the flow, takes the state and redirect address from the login
 * URL, visits that address and waits for the flow to end. Tokens, state and recorded requests are
 * checked afterwards. The flow goes on while the test thread merely sleeps, so it must not need
 * the caller's event loop. The remaining tests cover refused addresses, a busy port, cancelling
 * and stray connections.
 */
#include "platform/mail/MailError.h"
#include "platform/mail/OAuth2Flow.h"
#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace platform::mail;
using testsupport::TokenEndpoint;
using testsupport::visitPage;

namespace {

const QString kAllow = QStringLiteral("<html><body>allowed</body></html>");
const QString kDeny = QStringLiteral("<html><body>denied</body></html>");

// The listening port is left at its default, so tests ask the flow for the port it really uses.
// The login address is never contacted; tests just read the URL built from it.
OAuth2Settings settingsFor(const TokenEndpoint& endpoint)
{
    OAuth2Settings s;
    s.authorizationEndpoint = QStringLiteral("https://login.example.test/authorize");
    s.tokenEndpoint = endpoint.url();
    s.clientId = QStringLiteral("client-1");
    s.clientSecret = QStringLiteral("secret-1");
    s.scope = QStringLiteral("openid offline_access https://mail.example.test/SMTP.Send");
    return s;
}

// The redirect can be answered before the token request is done, so tests wait here before reading
// tokens. After 20 seconds the current state is returned as it is, and the caller's comparison
// then fails with it.
int waitForEnd(const OAuth2Flow& flow)
{
    QDeadlineTimer deadline(20000);
    // Relies on the order of the enum: Idle and WaitingForRedirect come before Completed, while
    // Denied and Failed must come after it. A new unfinished state has to be placed before
    // Completed.
    while (flow.authFlowState() < OAuth2Flow::Completed && !deadline.hasExpired())
        QThread::msleep(10);
    return flow.authFlowState();
}

// What a browser would know from the login URL: its query, and the address to return to.
struct Started {
    QUrlQuery query;
    QString redirect;
};

Started start(OAuth2Flow& flow)
{
    const QUrl url(flow.startAuth());
    // Both pages are set after listening has begun but before any test visits the redirect
    // address, so the flow has to read them when it answers.
    flow.setRedirectAllowHtml(kAllow);
    flow.setRedirectDenyHtml(kDeny);
    Started s{QUrlQuery(url), QString()};
    // The address is percent-encoded inside the login URL; full decoding turns it back into one
    // that can be visited.
    s.redirect = s.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    return s;
}

// The query is added as it stands, so callers encode it themselves, as in User%20declined.
QString redirectWith(const Started& s, const QString& query)
{
    return s.redirect + u'?' + query;
}

} // namespace

TEST(OAuth2Flow, ConsentTradesTheCodeWithThePkceVerifier)
{
    TokenEndpoint endpoint(QStringLiteral("code-1"), QString(), QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    OAuth2Flow flow(settingsFor(endpoint));
    const Started s = start(flow);

    EXPECT_EQ(flow.authFlowState(), OAuth2Flow::WaitingForRedirect);
    EXPECT_EQ(s.redirect, QStringLiteral("http://localhost:%1/").arg(flow.listenPort()));
    EXPECT_EQ(s.query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-1"));
    EXPECT_EQ(s.query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(s.query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), settingsFor(endpoint).scope);
    EXPECT_EQ(s.query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    const QString state = s.query.queryItemValue(QStringLiteral("state"));
    // The state ties a redirect to this flow, so it has to be long enough not to be guessed; the
    // test asks for at least 32 characters.
    EXPECT_GE(state.size(), 32);

    const auto page = visitPage(redirectWith(s, QStringLiteral("code=code-1&state=") + state));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, kAllow.toUtf8());
    ASSERT_EQ(waitForEnd(flow), OAuth2Flow::Completed) << flow.failureInfo().toStdString();
    EXPECT_EQ(flow.accessToken(), QStringLiteral("access-1"));
    EXPECT_EQ(flow.refreshToken(), QStringLiteral("refresh-1"));

    const auto requests = endpoint.requests();
    // A code can be traded once, so a second request would be an error. Stopping here also keeps
    // requests[0] from reading an empty list.
    ASSERT_EQ(requests.size(), 1);
    const QVariantMap r = requests[0];
    EXPECT_EQ(r.value("grant_type").toString(), QStringLiteral("authorization_code"));
    // OAuth2 requires the token request to repeat the redirect address of the login URL exactly,
    // port included.
    EXPECT_EQ(r.value("redirect_uri").toString(), s.redirect);
    EXPECT_EQ(r.value("client_secret").toString(), QStringLiteral("secret-1"));
    // Recomputes the PKCE challenge from the verifier sent with the code: SHA-256, then URL-safe
    // base64 without padding, so 32 bytes become 43 characters. It must equal the challenge in the
    // login URL, which proves that both requests come from the same flow.
    const QByteArray challenge = QCryptographicHash::hash(r.value("code_verifier").toString().toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(QString::fromLatin1(challenge), s.query.queryItemValue(QStringLiteral("code_challenge")));
}

TEST(OAuth2Flow, ARedirectWithAnotherStateIsTurnedAwayAndTheFlowWaitsOn)
{
    TokenEndpoint endpoint(QStringLiteral("code-1"), QString(), QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    OAuth2Flow flow(settingsFor(endpoint));
    const Started s = start(flow);
    // The right code with a wrong state, the right code without a state, and an error with a wrong
    // state. The last matters because a stray error must not end the flow as denied.
    for (const QString& query : {QStringLiteral("code=code-1&state=forged"), QStringLiteral("code=code-1"),
                                 QStringLiteral("error=access_denied&state=forged")})
        EXPECT_EQ(visitPage(redirectWith(s, query)).status, 400) << query.toStdString();
    // Browsers ask for this icon on their own. The redirect address ends in a slash, so this is
    // another path, and it must not count as the redirect.
    EXPECT_EQ(visitPage(s.redirect + QStringLiteral("favicon.ico")).status, 404);
    EXPECT_EQ(flow.authFlowState(), OAuth2Flow::WaitingForRedirect);
    EXPECT_TRUE(endpoint.requests().isEmpty());

    // After four rejected requests the genuine redirect still has to work.
    visitPage(redirectWith(s, QStringLiteral("code=code-1&state=") + s.query.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(waitForEnd(flow), OAuth2Flow::Completed);
}

TEST(OAuth2Flow, RefusalAndFailureEndTheFlowWithTheirTexts)
{
    TokenEndpoint endpoint(QStringLiteral("code-1"), QString(), QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    {
        // The block ends this flow before the next one starts; the endpoint is shared by both.
        OAuth2Flow flow(settingsFor(endpoint));
        const Started s = start(flow);
        const auto page = visitPage(redirectWith(s, QStringLiteral("error=access_denied&error_description=User%20declined&state=")
                                                        + s.query.queryItemValue(QStringLiteral("state"))));
        EXPECT_EQ(page.body, kDeny.toUtf8());
        EXPECT_EQ(waitForEnd(flow), OAuth2Flow::Denied);
        // The error code and its description are joined with a colon, and the description arrives
        // decoded.
        EXPECT_EQ(flow.accessTokenResponse(), QStringLiteral("access_denied: User declined"));
        EXPECT_TRUE(flow.accessToken().isEmpty());
    }
    {
        OAuth2Flow flow(settingsFor(endpoint));
        const Started s = start(flow);
        // The state is right but the endpoint knows only code-1, so the exchange itself fails.
        // This ends as Failed, whereas a refusal by the user ends as Denied.
        visitPage(redirectWith(s, QStringLiteral("code=stale-code&state=") + s.query.queryItemValue(QStringLiteral("state"))));
        EXPECT_EQ(waitForEnd(flow), OAuth2Flow::Failed);
        EXPECT_TRUE(flow.failureInfo().contains(QStringLiteral("invalid_grant"))) << flow.failureInfo().toStdString();
        EXPECT_TRUE(flow.accessToken().isEmpty());
    }
}

TEST(OAuth2Flow, CancelStopsListening)
{
    TokenEndpoint endpoint(QStringLiteral("code-1"), QString(), QString(), QString());
    OAuth2Flow flow(settingsFor(endpoint));
    const Started s = start(flow);
    flow.cancel();
    // Status 0 stands for no HTTP answer at all. While the flow listens, the same query without a
    // state is answered with 400, so 0 shows that the port is closed.
    EXPECT_EQ(visitPage(redirectWith(s, QStringLiteral("code=code-1"))).status, 0);
    // Cancelling leaves the state as it was. Calling waitForEnd after a cancel would therefore run
    // into its full time limit.
    EXPECT_EQ(flow.authFlowState(), OAuth2Flow::WaitingForRedirect);
}

TEST(OAuth2Flow, ABusyPortIsAnError)
{
    QTcpServer busy;
    // Port 0 lets the system choose a free port, which this server then holds until the test ends.
    // The flow is told to use that very port and must raise an error instead of moving to another.
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    TokenEndpoint endpoint;
    OAuth2Settings s = settingsFor(endpoint);
    s.listenPort = busy.serverPort();
    OAuth2Flow flow(s);
    EXPECT_THROW(flow.startAuth(), MailError);
}

TEST(OAuth2Flow, RefreshTradesTheRefreshToken)
{
    TokenEndpoint endpoint(QString(), QStringLiteral("refresh-1"), QStringLiteral("access-2"), QStringLiteral("refresh-2"));
    OAuth2Flow flow(settingsFor(endpoint));
    flow.setRefreshToken(QStringLiteral("refresh-1"));
    flow.refreshAccessToken();
    // The refresh runs within the call, so the tokens can be read without waiting. The endpoint
    // hands out a new refresh token, and refresh-2 must replace refresh-1 or the next refresh
    // would send the old one.
    EXPECT_EQ(flow.accessToken(), QStringLiteral("access-2"));
    EXPECT_EQ(flow.refreshToken(), QStringLiteral("refresh-2"));
    ASSERT_EQ(endpoint.requests().size(), 1);
    EXPECT_EQ(endpoint.requests()[0].value("grant_type").toString(), QStringLiteral("refresh_token"));
    EXPECT_EQ(endpoint.requests()[0].value("client_id").toString(), QStringLiteral("client-1"));

    OAuth2Flow refused(settingsFor(endpoint));
    refused.setRefreshToken(QStringLiteral("revoked"));
    // Caught by hand because the status inside the error is checked as well; ADD_FAILURE covers
    // the case that nothing is thrown.
    try {
        refused.refreshAccessToken();
        ADD_FAILURE() << "no error";
    } catch (const MailError& e) {
        EXPECT_EQ(e.status(), 400);
    }
    EXPECT_TRUE(refused.accessToken().isEmpty());
}

TEST(OAuth2Flow, TokenEndpointMustBeHttpsUnlessOnLoopback)
{
    OAuth2Settings s;
    s.tokenEndpoint = QStringLiteral("http://tokens.example.test/token");
    OAuth2Flow flow(s);
    flow.setRefreshToken(QStringLiteral("r"));
    try {
        flow.refreshAccessToken();
        ADD_FAILURE() << "no error";
    } catch (const MailError& e) {
        // The configured address contains "http:" but not "https", so the match has to come from
        // the error's own wording and not from the address quoted in it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("https"))) << e.message().toStdString();
    }
}

TEST(OAuth2Flow, AuthorizationEndpointMustBeHttps)
{
    // Besides other schemes, the list has https without a host, an address without a scheme and an
    // empty one. None may be handed out as a login URL, because such a URL is meant to be opened
    // on the user's machine.
    const char* refused[] = {"file:///etc/passwd", "smb://server/share/run.exe", "javascript:alert(1)",
                             "http://login.example.test/authorize", "ftp://login.example.test/", "https://", "login.example.test/authorize",
                             ""};
    for (const char* endpoint : refused) {
        OAuth2Settings s;
        s.authorizationEndpoint = QString::fromLatin1(endpoint);
        OAuth2Flow flow(s);
        try {
            const QString url = flow.startAuth();
            ADD_FAILURE() << endpoint << " gave " << url.toStdString();
        } catch (const MailError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("https"))) << e.message().toStdString();
        }
        // The check comes before any change of state, so a refused flow is still Idle.
        EXPECT_EQ(flow.authFlowState(), OAuth2Flow::Idle) << endpoint;
    }
    OAuth2Settings s;
    // Blanks around the address and a scheme in capitals are accepted; the URL comes back trimmed
    // and with a lower-case scheme.
    s.authorizationEndpoint = QStringLiteral(" HTTPS://login.example.test/authorize ");
    OAuth2Flow flow(s);
    EXPECT_TRUE(flow.startAuth().startsWith(QStringLiteral("https://login.example.test/authorize?")));
}

TEST(OAuth2Flow, AnIdleConnectionDoesNotHoldUpTheRedirect)
{
    TokenEndpoint endpoint(QStringLiteral("code-1"), QString(), QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    OAuth2Flow flow(settingsFor(endpoint));
    const Started s = start(flow);
    // a local program connects first and sends nothing
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, quint16(flow.listenPort()));
    // Waiting here makes sure the silent connection is really ahead of the redirect. A listener
    // that reads one connection to its end before taking the next would hang at this point.
    ASSERT_TRUE(idle.waitForConnected(5000));

    const auto page = visitPage(redirectWith(s, QStringLiteral("code=code-1&state=") + s.query.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(page.status, 200);
    ASSERT_EQ(waitForEnd(flow), OAuth2Flow::Completed) << flow.failureInfo().toStdString();
    // the redirect was served while the idle connection stayed open and unanswered
    EXPECT_EQ(idle.bytesAvailable(), 0);
    // Gives late bytes 100 ms to arrive, since bytesAvailable counts just what the socket has
    // already taken in.
    idle.waitForReadyRead(100);
    EXPECT_TRUE(idle.readAll().isEmpty());
}
