/*
 * Keeps one error record per thread and routes new ones to a host's sink when one is set.
 * TakeErrorInfo reads only the slot of this copy of the code, so records sent to another library's
 * sink must be taken there.
 */
#include "platform/com/ErrorInfo.h"

#include <atomic>

namespace platform::com {

namespace {

thread_local std::optional<ErrorInfo> t_errorInfo;
std::atomic<ErrorInfoSink> g_sink{nullptr};

extern "C" void KeepOwnErrorInfo(const char16_t* source, const char16_t* description)
{
    if (!description || !*description) {
        t_errorInfo.reset();
        return;
    }
    t_errorInfo = ErrorInfo{source ? QString::fromUtf16(source) : QString(), QString::fromUtf16(description)};
}

} // namespace

void SetErrorInfo(const QString& source, const QString& description)
{
    // Loaded once, so the test and the call use the same pointer even if another thread changes
    // the sink.
    const ErrorInfoSink sink = g_sink.load();
    (sink ? sink : KeepOwnErrorInfo)(source.isEmpty() ? nullptr : reinterpret_cast<const char16_t*>(source.utf16()),
                                     description.isEmpty() ? nullptr
                                                           : reinterpret_cast<const char16_t*>(description.utf16()));
}

std::optional<ErrorInfo> TakeErrorInfo()
{
    std::optional<ErrorInfo> info;
    // The swap leaves the slot empty, so a second take returns nothing.
    info.swap(t_errorInfo);
    return info;
}

void SetErrorInfoSink(ErrorInfoSink sink) { g_sink.store(sink == KeepOwnErrorInfo ? nullptr : sink); }

ErrorInfoSink OwnErrorInfoSink() { return KeepOwnErrorInfo; }

} // namespace platform::com
