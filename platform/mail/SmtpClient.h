#pragma once
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailSettings.h"

#include <QByteArray>
#include <memory>

namespace platform::mail {

class CurlSession;

// An SMTP client. connect() opens a session that greets the server and sets up TLS; send() hands
// one message over, logging in as the settings say (so a refused log-in shows as a failed send
// with status 535); disconnect() ends the session. Failures raise MailError carrying the
// server's last reply code, which lastStatus() also keeps.
class SmtpClient {
public:
    explicit SmtpClient(ServerSettings settings);
    ~SmtpClient();

    const ServerSettings& settings() const { return m_settings; }
    void setSettings(const ServerSettings& settings);

    void connect();
    bool isConnected() const { return m_connected; }
    // Sends the message and returns the composed text that went out (for an .eml copy).
    QByteArray send(const MailMessage& message);
    void disconnect();
    int lastStatus() const { return m_lastStatus; }

private:
    template <typename Run> void run(CurlSession& session, Run&& body);

    ServerSettings m_settings;
    bool m_connected = false;
    int m_lastStatus = 0;
};

} // namespace platform::mail
