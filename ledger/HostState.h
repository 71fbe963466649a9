#pragma once
// What the desktop and a ledger server share in one process. A server links its own copy of
// maker, so its message presenter, application title, code page and regional settings would be
// its own defaults (a presenter that only logs and answers 0). The host hands its values over each
// time it creates an object of a server (ledger/LedgerObjects.h); the server makes them its own
// before the object exists, so a server's question is shown by the host's presenter.
//
// Only plain C types and a function pointer cross the boundary. Texts are zero-terminated UTF-16
// owned by the host and valid only during the hand-over: the server copies them.
#include "platform/com/ComTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" {

// One message for the host's presenter, as maker::TaskMessage has it.
struct zynHostTaskMessage {
    const char16_t* title;
    const char16_t* instruction;
    const char16_t* content;
    std::uint32_t buttons;      // maker::TCommonButtons
    std::int32_t icon;          // maker::TTaskDialogIcon
    std::int32_t defaultButton; // a maker::TaskResult value
};

struct zynHostState {
    std::uint32_t size; // sizeof(zynHostState) of the host
    // Shows the message through the host's current presenter; the pressed button's value or 0.
    std::int32_t (*presentTaskMessage)(const zynHostTaskMessage* message);
    const char16_t* applicationTitle;
    const char* ansiCodePage; // codec name, e.g. "windows-1252"
    char16_t decimalSeparator;
    const char16_t* shortDateFormat; // Qt date format notation
    // Takes the error information a server member leaves for its early-bound caller into the
    // host's slot of the calling thread (platform/com/ErrorInfo.h).
    void (*setErrorInfo)(const char16_t* source, const char16_t* description);
};

} // extern "C"

namespace ledger {

// The entry point every ledger server exports for the hand-over (platform::com::HostHandOverFn).
inline constexpr char kHostHandOverEntryPoint[] = "zynLedgerTakeHostState";

// Host side: the host's state as it is now, kept alive as long as this object.
class HostStateSnapshot {
public:
    HostStateSnapshot();
    HostStateSnapshot(const HostStateSnapshot&) = delete;
    HostStateSnapshot& operator=(const HostStateSnapshot&) = delete;

    const zynHostState* state() const { return &m_state; }

private:
    QString m_title;
    QByteArray m_codePage;
    QString m_dateFormat;
    zynHostState m_state;
};

// Server side: makes the host's state this library's own. E_POINTER for no state, E_INVALIDARG
// for a state from an older host or with values this library cannot take (nothing is changed then).
platform::com::HRESULT TakeHostState(const zynHostState* state);

} // namespace ledger
