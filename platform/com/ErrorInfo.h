#pragma once
// The error information of the calling thread, as COM keeps it beside a failed call: the server
// that fails a member leaves its source and text here, and a caller that uses the interface
// directly (early bound) reads them after the failure code. A caller that goes through Invoke gets
// the same text in its EXCEPINFO instead.
//
//   server:  catch (const std::exception& e) { SetErrorInfo("zyntbpalladium", e.what()); return E_FAIL; }
//   caller:  if (FAILED(hr)) { if (auto info = TakeErrorInfo()) message = info->description; }
//
// A server library carries its own copy of this code; the host hands it a sink (SetErrorInfoSink)
// through which what the server sets reaches the host's thread. Only texts cross: no object of one
// library is ever released by the other.
#include <QString>

#include <optional>

namespace platform::com {

struct ErrorInfo {
    QString source;
    QString description;
};

// Replaces the thread's error information (an empty description clears it).
void SetErrorInfo(const QString& source, const QString& description);
inline void ClearErrorInfo() { SetErrorInfo(QString(), QString()); }
// The thread's error information, which is cleared; nothing when there is none.
std::optional<ErrorInfo> TakeErrorInfo();

// A zero-terminated UTF-16 source and description, or a null description to clear.
extern "C" {
using ErrorInfoSink = void (*)(const char16_t* source, const char16_t* description);
}
// The sink of this library's SetErrorInfo; null keeps it in this library's own thread slot.
void SetErrorInfoSink(ErrorInfoSink sink);
// The sink of this library's own thread slot, for a host to hand to its servers.
ErrorInfoSink OwnErrorInfoSink();

} // namespace platform::com
