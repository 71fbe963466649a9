/*
 * Wraps one libcurl easy handle for transfers with a mail server. The constructor sets the
 * address, TLS, time limits, callbacks and log-in; setUpload may then supply the bytes to send,
 * and perform runs the transfer and turns a failure into a MailError. Meanwhile libcurl calls back
 * into the class: readChunk feeds it m_upload, onDebug stores refusals in m_lastReply and discard
 * swallows received data. The handle holds pointers to the object and its error buffer, so the
 * object must stay at one address.
 */
#include "platform/mail/CurlSession.h"
#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailError.h"

#include <QUrl>

namespace platform::mail {
namespace {

// POP3 and IMAP log in with a user name and password by the strongest way the server offers
// (SASL, then APOP or the LOGIN command); SMTP's "Login" is the SASL LOGIN mechanism.
QByteArray loginOptions(AuthKind auth, const QString& scheme)
{
    switch (auth) {
    case AuthKind::Login:
        return scheme == u"smtp" ? "AUTH=LOGIN" : "AUTH=*";
    case AuthKind::Apop:
        return "AUTH=+APOP";
    case AuthKind::XOAuth2:
        return "AUTH=XOAUTH2";
    case AuthKind::Sasl:
    case AuthKind::None:
        break;
    }
    return "AUTH=*";
}

curl_usessl tlsLevel(const ServerSettings& s)
{
    switch (s.tls) {
    case TlsMode::Required:
        return CURLUSESSL_ALL;
    case TlsMode::Explicit:
        // credentials never travel in clear text unless the settings ask for no TLS at all
        return s.auth == AuthKind::None ? CURLUSESSL_TRY : CURLUSESSL_ALL;
    // Implicit TLS comes from the "s" that the constructor adds to the scheme, so no upgrade of a
    // plain connection is asked for here.
    case TlsMode::Implicit:
    case TlsMode::None:
        break;
    }
    return CURLUSESSL_NONE;
}

} // namespace

CurlSession::CurlSession(const ServerSettings& settings, const QString& scheme, const QString& path)
    : m_curl(nullptr, Curl().easy_cleanup), m_settings(settings)
{
    m_curl.reset(Curl().easy_init());
    if (!m_curl)
        throw MailError(QStringLiteral("Cannot start a mail session"));
    // Throwing from here on still frees the handle: the destructor does not run, but the finished
    // member m_curl does its own clean-up.
    if (settings.host.trimmed().isEmpty())
        throw MailError(QStringLiteral("No mail server given"));

    const QString fullScheme = settings.tls == TlsMode::Implicit ? scheme + u's' : scheme;
    QUrl url;
    url.setScheme(fullScheme);
    url.setHost(settings.host.trimmed());
    // A port of 0 is left out of the URL, and libcurl then takes the scheme's default.
    if (settings.port > 0)
        url.setPort(settings.port);
    url.setPath(u'/' + path);
    CURL* c = m_curl.get();
    // libcurl copies string options, so the temporaries passed here and below may end with their
    // statement. toEncoded escapes the path, so "Sent Items" becomes "Sent%20Items".
    Curl().easy_setopt(c, CURLOPT_URL, url.toEncoded().constData());
    Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, fullScheme.toLatin1().constData());
    Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(settings.timeoutMs));
    Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, long(settings.timeoutMs));
    Curl().easy_setopt(c, CURLOPT_USE_SSL, long(tlsLevel(settings)));
    Curl().easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.isEmpty())
        Curl().easy_setopt(c, CURLOPT_CAINFO, settings.caFile.toLocal8Bit().constData());
    Curl().easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlSession::onDebug);
    Curl().easy_setopt(c, CURLOPT_DEBUGDATA, this);
    Curl().easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds onDebug, which keeps only the server's refusals
    Curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlSession::discard);

    if (settings.auth != AuthKind::None) {
        Curl().easy_setopt(c, CURLOPT_USERNAME, settings.userName.toUtf8().constData());
        // For XOAuth2 the password setting carries the bearer token.
        if (settings.auth == AuthKind::XOAuth2)
            Curl().easy_setopt(c, CURLOPT_XOAUTH2_BEARER, settings.password.toUtf8().constData());
        else
            Curl().easy_setopt(c, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
        Curl().easy_setopt(c, CURLOPT_LOGIN_OPTIONS, loginOptions(settings.auth, scheme).constData());
    }
}

CurlSession::~CurlSession() = default;

void CurlSession::setUpload(const QByteArray& data)
{
    m_upload = data;
    m_uploadOffset = 0;
    Curl().easy_setopt(m_curl.get(), CURLOPT_UPLOAD, 1L);
    Curl().easy_setopt(m_curl.get(), CURLOPT_READFUNCTION, &CurlSession::readChunk);
    Curl().easy_setopt(m_curl.get(), CURLOPT_READDATA, this);
    Curl().easy_setopt(m_curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
}

size_t CurlSession::readChunk(char* buffer, size_t size, size_t count, void* self)
{
    auto* s = static_cast<CurlSession*>(self);
    // With a 16384-byte buffer and 20000 bytes to send, successive calls give 16384, then 3616,
    // then 0, which tells libcurl that the data has ended.
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), s->m_upload.size() - s->m_uploadOffset);
    std::memcpy(buffer, s->m_upload.constData() + s->m_uploadOffset, size_t(n));
    s->m_uploadOffset += n;
    return size_t(n);
}

// Keeps the server's last refusal: an SMTP reply of class 4 or 5, a POP3 "-ERR", an IMAP NO or BAD.
int CurlSession::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    const QList<QByteArray> words = line.split(' ');
    // A tagged IMAP reply starts with its tag, so in "A1 NO denied" the verdict is the second
    // word; the size test covers one-word lines.
    const bool refusal = line.startsWith('4') || line.startsWith('5') || line.startsWith("-ERR")
                         || (words.size() > 1 && (words[1] == "NO" || words[1] == "BAD"));
    if (refusal)
        static_cast<CurlSession*>(self)->m_lastReply = line;
    return 0;
}

size_t CurlSession::discard(char*, size_t size, size_t count, void*)
{
    // Claims every byte as handled; a smaller count would make libcurl abort the transfer.
    return size * count;
}

int CurlSession::lastStatus() const
{
    long code = 0;
    Curl().easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &code);
    return int(code);
}

void CurlSession::perform()
{
    // Old texts are cleared so that a failure does not quote an earlier transfer, and the offset
    // returns to 0 so that a repeated perform sends the whole upload again.
    m_errorBuffer[0] = '\0';
    m_lastReply.clear();
    m_uploadOffset = 0;
    const CURLcode rc = Curl().easy_perform(m_curl.get());
    if (rc == CURLE_OK)
        return;
    // The buffer stays empty when libcurl has no detail to give; the general text for the code is
    // used then.
    QString text = QString::fromLatin1(m_errorBuffer[0] ? m_errorBuffer : Curl().easy_strerror(rc));
    if (!m_lastReply.isEmpty())
        text += QStringLiteral(": ") + QString::fromUtf8(m_lastReply);
    throw MailError(text, lastStatus());
}

} // namespace platform::mail
