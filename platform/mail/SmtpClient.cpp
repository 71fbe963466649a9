/*
 * Sends mail through libcurl, with a separate CurlSession for the check in connect() and for each
 * send(). m_connected records that the check succeeded, and send() runs it first when needed. Both
 * go through run(), which keeps the server's last status.
 */
#include "platform/mail/SmtpClient.h"
#include "platform/mail/CurlSession.h"
#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MimeComposer.h"

namespace platform::mail {

SmtpClient::SmtpClient(ServerSettings settings) : m_settings(std::move(settings)) {}

SmtpClient::~SmtpClient() = default;

void SmtpClient::setSettings(const ServerSettings& settings)
{
    disconnect();
    m_settings = settings;
}

// The body sets the options, then the transfer runs; the status is kept on success and on
// MailError alike.
template <typename Run> void SmtpClient::run(CurlSession& session, Run&& body)
{
    try {
        body();
        session.perform();
        m_lastStatus = session.lastStatus();
    } catch (const MailError&) {
        m_lastStatus = session.lastStatus();
        throw;
    }
}

void SmtpClient::connect()
{
    // The greeting, EHLO and TLS without logging in: the log-in belongs to the send.
    ServerSettings anonymous = m_settings;
    anonymous.auth = AuthKind::None;
    CurlSession session(anonymous, QStringLiteral("smtp"));
    run(session, [&] { Curl().easy_setopt(session.handle(), CURLOPT_CUSTOMREQUEST, "NOOP"); });
    m_connected = true;
}

QByteArray SmtpClient::send(const MailMessage& message)
{
    if (!m_connected)
        connect();
    // Composing comes before the sending session, so an unusable address raises its error before
    // any mail is handed over.
    const QByteArray composed = composeMessage(message);
    const QStringList recipients = message.envelopeRecipients();
    if (recipients.isEmpty())
        throw MailError(QStringLiteral("The message has no recipient"));

    CurlSession session(m_settings, QStringLiteral("smtp"));
    curl_slist* raw = nullptr;
    for (const QString& r : recipients) {
        // On failure the append returns null and leaves the old list intact, so that list must
        // still be freed.
        curl_slist* grown = Curl().slist_append(raw, ('<' + r.toUtf8() + '>').constData());
        if (!grown) {
            Curl().slist_free_all(raw);
            throw MailError(QStringLiteral("Out of memory"));
        }
        raw = grown;
    }
    // libcurl keeps just the pointer to the list, so it has to live until run() returns.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(raw, Curl().slist_free_all);
    run(session, [&] {
        Curl().easy_setopt(session.handle(), CURLOPT_MAIL_FROM, ('<' + message.from.address.toUtf8() + '>').constData());
        Curl().easy_setopt(session.handle(), CURLOPT_MAIL_RCPT, list.get());
        session.setUpload(composed);
    });
    return composed;
}

void SmtpClient::disconnect()
{
    m_connected = false;
}

} // namespace platform::mail
