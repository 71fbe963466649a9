#pragma once
#include "platform/mail/MailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <curl/curl.h>
#include <memory>

namespace platform::mail {

// One libcurl easy handle set up for a mail server: URL, TLS (1.2 at least, certificate and host
// name verified), log-in. Keeps the server's last refusal for error texts; what the
// client sends (credentials included) is never recorded.
class CurlSession {
public:
    // `scheme` is the plain scheme ("smtp", "pop3", "imap"); the implicit-TLS one adds "s".
    CurlSession(const ServerSettings& settings, const QString& scheme, const QString& path = {});
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    CURL* handle() const { return m_curl.get(); }

    // Runs the transfer; raises MailError with the server's last reply (or libcurl's error text)
    // when it fails.
    void perform();

    // The last reply code of the server, 0 before any.
    int lastStatus() const;

    // Plain-text upload of `data` (SMTP DATA, IMAP APPEND).
    void setUpload(const QByteArray& data);

private:
    static size_t readChunk(char* buffer, size_t size, size_t count, void* self);
    static size_t discard(char*, size_t size, size_t count, void*);
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);

    std::unique_ptr<CURL, void (*)(CURL*)> m_curl;
    ServerSettings m_settings;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray m_lastReply;
    QByteArray m_upload;
    qsizetype m_uploadOffset = 0;
};

} // namespace platform::mail
