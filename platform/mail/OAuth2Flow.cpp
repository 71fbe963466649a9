/*
 * Runs the browser log-in on two threads. The caller's thread makes the state and verifier values,
 * starts the listener thread and waits for its port; the listener then serves the redirect and
 * does the token request itself. Results travel back through texts guarded by m_mutex and the
 * atomic m_state, which is set after the texts it announces. cancel() joins the listener, and both
 * startAuth() and the destructor rely on it. refreshAccessToken() works without the listener, on
 * the caller's thread.
 */
#include "platform/mail/OAuth2Flow.h"
#include "platform/mail/MailError.h"
#include "platform/mail/TokenRequest.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <future>

namespace platform::mail {

// Carries the outcome of binding from the listener thread to startAuth(). It stands outside the
// unnamed namespace because the header declares it as a member of platform::mail.
struct ListenerStart {
    std::promise<int> port; // the bound port, or an exception
};

namespace {

// How often the listener looks at the stop flag and the state, and so about how long cancel()
// waits for an idle listener.
constexpr int kPollMs = 100;
// Lifetime of a connection counted from its acceptance, not from the last byte received.
constexpr int kReadMs = 5000;

// The text grows by a third over the bytes: 24 bytes give 32 characters and 32 bytes give 43, the
// shortest PKCE verifier allowed. The characters need no escaping in an address.
QString randomUrlText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray httpAnswer(const char* status, const QString& html)
{
    // Converted first because Content-Length counts bytes, not characters.
    const QByteArray body = html.toUtf8();
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

OAuth2Flow::OAuth2Flow(OAuth2Settings settings) : m_settings(std::move(settings)) {}

OAuth2Flow::~OAuth2Flow()
{
    // The listener thread uses this object, so it must have ended before the members are
    // destroyed.
    cancel();
}

// Holds a real port once startAuth() has bound one. The authorization request and the token
// request both take the address from here, as the server compares the two.
QString OAuth2Flow::redirectUri() const
{
    return QStringLiteral("http://localhost:%1/").arg(m_port);
}

void OAuth2Flow::setRedirectAllowHtml(const QString& html)
{
    QMutexLocker lock(&m_mutex);
    m_allowHtml = html;
}

void OAuth2Flow::setRedirectDenyHtml(const QString& html)
{
    QMutexLocker lock(&m_mutex);
    m_denyHtml = html;
}

QString OAuth2Flow::failureInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_failureInfo;
}

QString OAuth2Flow::accessTokenResponse() const
{
    QMutexLocker lock(&m_mutex);
    return m_response;
}

QString OAuth2Flow::accessToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_accessToken;
}

QString OAuth2Flow::refreshToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_refreshToken;
}

void OAuth2Flow::setRefreshToken(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    m_refreshToken = token;
}

QString OAuth2Flow::startAuth()
{
    // Ends an earlier run first: its listener reads the state and verifier values that are
    // replaced below.
    cancel();
    const QUrl endpoint(m_settings.authorizationEndpoint.trimmed());
    // The address goes to the desktop's opener, which would run any scheme it knows.
    if (!endpoint.isValid() || endpoint.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || endpoint.host().isEmpty())
        throw MailError(QStringLiteral("The authorization endpoint must be an https address: %1").arg(m_settings.authorizationEndpoint));

    m_expectedState = randomUrlText(24);
    m_verifier = randomUrlText(32);
    // cancel() has just set the flag; left set, it would stop the new listener at its first check.
    m_stop = false;
    auto start = std::make_shared<ListenerStart>();
    std::future<int> bound = start->port.get_future();
    m_listener.reset(QThread::create([this, start] { listen(start); }));
    m_listener->start();
    try {
        // Blocks until the listener has bound its port, or rethrows the error it met there.
        m_port = bound.get();
    } catch (...) {
        // The thread must have finished before its QThread object is deleted.
        m_listener->wait();
        m_listener.reset();
        throw;
    }
    m_state = WaitingForRedirect;

    // Only the hash of the verifier goes through the browser; the verifier itself follows in the
    // token request, which proves that both come from the same program.
    const QByteArray challenge = QCryptographicHash::hash(m_verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl url(endpoint);
    // Starts from the endpoint's own query, so parameters already in the configured address are
    // kept.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("client_id"), m_settings.clientId);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri());
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("query"));
    query.addQueryItem(QStringLiteral("scope"), m_settings.scope);
    query.addQueryItem(QStringLiteral("state"), m_expectedState);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // encode every reserved character, so that the scope's blanks and slashes survive any browser
    QString encoded;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += u'&';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    }
    // The text is already percent-encoded and is taken as it stands; decoded mode would turn each
    // "%" into "%25".
    url.setQuery(encoded, QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// Blocks until the listener has ended, which includes a token request under way. It must not run
// on the listener thread, which would wait for itself.
void OAuth2Flow::cancel()
{
    m_stop = true;
    if (m_listener) {
        m_listener->wait();
        m_listener.reset();
    }
}

void OAuth2Flow::listen(std::shared_ptr<ListenerStart> start)
{
    // Server, loop and timer are created here so that they belong to the listener thread and their
    // signals are handled on it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(m_settings.listenPort))) {
        start->port.set_exception(std::make_exception_ptr(
            MailError(QStringLiteral("Cannot listen on port %1: %2").arg(m_settings.listenPort).arg(server.errorString()))));
        return;
    }
    // Lets startAuth() go on before the loop runs; a browser that connects in between waits in the
    // queue of the listening socket.
    start->port.set_value(server.serverPort());
    // Every connection is served on its own as its bytes arrive, so a connection that sends
    // nothing holds up no other; it is dropped after a while.
    QEventLoop loop;
    QObject::connect(&server, &QTcpServer::newConnection, &loop, [&] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server.nextPendingConnection())
            serve(socket);
    });
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        // Completed, Denied and Failed have the highest numbers, so one comparison covers every
        // final state, while WaitingForToken keeps the loop alive.
        if (m_stop || m_state.load() >= Completed)
            loop.quit();
    });
    stopCheck.start(kPollMs);
    loop.exec();
}

void OAuth2Flow::serve(QTcpSocket* socket)
{
    // Collects the request across several readyRead signals, since TCP may deliver it in pieces;
    // the handler's copy of the pointer keeps it alive.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // With the socket as context, the timer lapses if the socket is deleted earlier.
    QTimer::singleShot(kReadMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        // Waits for the blank line that ends the headers; the size limit bounds what one
        // connection can make the program hold.
        if (!request->contains("\r\n\r\n") && request->size() < 65536)
            return;
        // Later bytes must not cause a second answer or a second code exchange.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        answerRedirect(*socket, *request);
    });
}

void OAuth2Flow::answerRedirect(QTcpSocket& socket, const QByteArray& request)
{
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    auto reply = [&socket](const QByteArray& answer) {
        socket.write(answer);
        // Pushes the page out now, because exchangeCode() may block this thread before the event
        // loop could send it.
        socket.flush();
        socket.disconnectFromHost();
    };
    if (requestLine.size() < 2 || requestLine[0] != "GET") {
        reply(httpAnswer("400 Bad Request", QStringLiteral("Bad request")));
        return;
    }
    // The second word of the request line: "GET /?code=abc&state=xyz HTTP/1.1" gives
    // "/?code=abc&state=xyz".
    const QUrl target(QString::fromLatin1(requestLine[1]));
    const QUrlQuery query(target);
    const bool redirect = target.path() == u"/" && (query.hasQueryItem(QStringLiteral("code"))
                                                     || query.hasQueryItem(QStringLiteral("error")));
    // Browsers also ask for things such as a page icon; those requests leave the state alone and
    // the wait goes on.
    if (!redirect) {
        reply(httpAnswer("404 Not Found", QStringLiteral("Not found")));
        return;
    }
    // a redirect that does not carry the state of this flow did not come from our request
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_expectedState) {
        reply(httpAnswer("400 Bad Request", QStringLiteral("The authorization answer does not belong to this request.")));
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (query.hasQueryItem(QStringLiteral("error"))) {
        m_response = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        const QString description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        if (!description.isEmpty())
            m_response += QStringLiteral(": ") + description;
        // The page is copied under the lock and sent after unlocking, so slow network work does
        // not hold up callers.
        const QByteArray answer = httpAnswer("200 OK", m_denyHtml);
        lock.unlock();
        reply(answer);
        // Set after m_response, so a caller that sees Denied also finds the reason.
        m_state = Denied;
        return;
    }
    const QByteArray answer = httpAnswer("200 OK", m_allowHtml);
    lock.unlock();
    reply(answer);
    m_state = WaitingForToken;
    exchangeCode(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
}

// Runs on the listener thread and blocks it until the endpoint answers. A MailError ends in the
// Failed state here, as an exception must not leave the thread function.
void OAuth2Flow::exchangeCode(const QString& code)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                          {QStringLiteral("code"), code},
                                          {QStringLiteral("redirect_uri"), redirectUri()},
                                          {QStringLiteral("client_id"), m_settings.clientId},
                                          {QStringLiteral("code_verifier"), m_verifier}};
    if (!m_settings.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_settings.clientSecret});
    if (!m_settings.scope.isEmpty())
        fields.append({QStringLiteral("scope"), m_settings.scope});
    try {
        takeTokens(postTokenRequest(m_settings.tokenEndpoint, fields, m_settings.caFile));
        m_state = Completed;
    } catch (const MailError& e) {
        fail(e.message());
    }
}

// Serves both the code exchange and the refresh. An answer that is not a JSON object yields an
// empty object and so ends in the same error as a missing token.
void OAuth2Flow::takeTokens(const QByteArray& answer)
{
    const QJsonObject json = QJsonDocument::fromJson(answer).object();
    const QString access = json.value(QStringLiteral("access_token")).toString();
    QMutexLocker lock(&m_mutex);
    // Stored before the check, so that accessTokenResponse() shows the endpoint's answer even when
    // no token came.
    m_response = QString::fromUtf8(answer);
    if (access.isEmpty())
        throw MailError(QStringLiteral("The token endpoint gave no access token"));
    m_accessToken = access;
    // an endpoint that keeps the refresh token sends none back; the one held stays valid then
    const QString refresh = json.value(QStringLiteral("refresh_token")).toString();
    if (!refresh.isEmpty())
        m_refreshToken = refresh;
}

// The text is written and the lock released before the state changes, so a caller that sees Failed
// can read the reason at once.
void OAuth2Flow::fail(const QString& info)
{
    {
        QMutexLocker lock(&m_mutex);
        m_failureInfo = info;
    }
    m_state = Failed;
}

// Blocks the caller and leaves authFlowState() unchanged; errors reach the caller as exceptions
// rather than through failureInfo().
void OAuth2Flow::refreshAccessToken()
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("refresh_token"), refreshToken()},
                                          {QStringLiteral("client_id"), m_settings.clientId}};
    if (!m_settings.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_settings.clientSecret});
    if (!m_settings.scope.isEmpty())
        fields.append({QStringLiteral("scope"), m_settings.scope});
    takeTokens(postTokenRequest(m_settings.tokenEndpoint, fields, m_settings.caFile));
}

} // namespace platform::mail
