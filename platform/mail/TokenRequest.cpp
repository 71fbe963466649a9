/*
 * Sends name and value pairs as a form-encoded HTTP POST through libcurl and hands back the body
 * of a 2xx answer. The address is checked first, then the form is built, then a curl handle is set
 * up for this one request and run, with collect gathering the answer. A bad address, a transport
 * error or another status leaves as a MailError.
 */
#include "platform/mail/TokenRequest.h"
#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailError.h"

#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace platform::mail {
namespace {

// libcurl may call this several times for one answer, so it appends. Returning a number other than
// the bytes received would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

bool loopbackHttp(const QUrl& url)
{
    if (url.scheme() != u"http")
        return false;
    if (url.host() == u"localhost")
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

QByteArray postTokenRequest(const QString& endpoint, const QList<QPair<QString, QString>>& fields,
                            const QString& caFile, int timeoutMs)
{
    const QUrl url(endpoint.trimmed());
    if (!url.isValid() || (url.scheme() != u"https" && !loopbackHttp(url)))
        throw MailError(QStringLiteral("The token endpoint must be an https address: %1").arg(endpoint));

    // Encoding keeps separators inside a value apart from the form's own: scope with the value "a
    // b&c" becomes scope=a%20b%26c.
    QByteArray form;
    for (const auto& [name, value] : fields) {
        if (!form.isEmpty())
            form += '&';
        form += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }

    std::unique_ptr<CURL, void (*)(CURL*)> curl(Curl().easy_init(), Curl().easy_cleanup);
    if (!curl)
        throw MailError(QStringLiteral("Cannot start an HTTP session"));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray answer;
    CURL* c = curl.get();
    const QByteArray target = url.toEncoded();
    Curl().easy_setopt(c, CURLOPT_URL, target.constData());
    Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    Curl().easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        Curl().easy_setopt(c, CURLOPT_CAINFO, caFile.toLocal8Bit().constData());
    // libcurl keeps this pointer without copying the bytes, so form must stay unchanged until
    // easy_perform returns.
    Curl().easy_setopt(c, CURLOPT_POSTFIELDS, form.constData());
    Curl().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
    Curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    Curl().easy_setopt(c, CURLOPT_WRITEDATA, &answer);

    const CURLcode rc = Curl().easy_perform(c);
    // Stays 0 when no response arrived, and the MailError then carries 0. Redirects are not
    // followed, so a 302 ends as an error too.
    long status = 0;
    Curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK)
        throw MailError(QString::fromLatin1(errorBuffer[0] ? errorBuffer : Curl().easy_strerror(rc)), int(status));
    if (status < 200 || status > 299)
        throw MailError(QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(answer)), int(status));
    return answer;
}

} // namespace platform::mail
