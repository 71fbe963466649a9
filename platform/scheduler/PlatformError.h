#pragma once
#include <QString>
#include <stdexcept>

namespace platform::scheduler {

// Result codes the scheduler layer reports, in the Windows HRESULT numbering that the
// component's callers know from the original platform.
namespace ResultCode {
constexpr quint32 FileNotFound = 0x80070002;
constexpr quint32 AccessDenied = 0x80070005;
constexpr quint32 InvalidArgument = 0x80070057;
constexpr quint32 AlreadyExists = 0x800700B7;
constexpr quint32 DirectoryNotEmpty = 0x80070091;
constexpr quint32 NoInterface = 0x80004002;
constexpr quint32 RemoteUnavailable = 0x800706BA;
constexpr quint32 ServiceNotRunning = 0x80041315;
constexpr quint32 TaskNotRunning = 0x8004130B;
constexpr quint32 DataTooLarge = 0x80070018;
constexpr quint32 NotSupported = 0x80070032;
constexpr quint32 ProcessCrashed = 0x8007042B;
} // namespace ResultCode

// A failing call of the scheduler layer: the result code and the message.
class PlatformError : public std::runtime_error {
public:
    PlatformError(quint32 code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code) {}
    quint32 code() const { return code_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    quint32 code_;
};

} // namespace platform::scheduler
