#pragma once
#include <QString>
#include <stdexcept>

namespace Firebird {
class IStatus;
}

namespace platform::firebird {

// A failure of the data layer; its text is the server's message (or ours, where no server spoke).
class FbError : public std::runtime_error {
public:
    explicit FbError(const QString& message, long errorCode = 0);
    QString message() const { return QString::fromStdString(what()); }
    // The first Firebird error code of the status vector (isc_...), 0 when not from the server.
    long errorCode() const { return m_errorCode; }
    // True when the error means the connection to the server is gone.
    bool isConnectionLost() const;

    // Builds the error from a failed call's status vector.
    static FbError fromStatus(Firebird::IStatus* status);

private:
    long m_errorCode;
};

} // namespace platform::firebird
