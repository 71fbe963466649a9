#pragma once
#include <QString>
#include <stdexcept>

namespace platform::mail {

// A failure of a mail transfer or of the message itself. `status` is the last reply code of the
// server (SMTP, or the HTTP status of a token request), 0 when the server said nothing.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), m_status(status) {}
    QString message() const { return QString::fromStdString(what()); }
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace platform::mail
