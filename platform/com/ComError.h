#pragma once
#include "platform/com/ComTypes.h"

#include <QString>
#include <stdexcept>

namespace platform::com {

// The system's text of a result code ("Class not registered"); unknown codes read as
// "Unspecified error (0x80004005)"-style texts with the code in hexadecimal.
QString HResultText(HRESULT hr);

// A failed COM call on the client side; the text is meant for the user.
class ComError : public std::runtime_error {
public:
    ComError(HRESULT hr, const QString& message) : std::runtime_error(message.toStdString()), m_hr(hr) {}
    explicit ComError(HRESULT hr) : ComError(hr, HResultText(hr)) {}
    HRESULT hr() const { return m_hr; }
    QString message() const { return QString::fromStdString(what()); }

private:
    HRESULT m_hr;
};

} // namespace platform::com
