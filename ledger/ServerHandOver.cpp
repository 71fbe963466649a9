// Built into every ledger server by zyn_ledger_server(): the entry point through which the host
// hands over its state before it creates an object (ledger/HostState.h).
#include "ledger/HostState.h"
#include "ledger/LedgerServer.h"

ZYN_LEDGER_ENTRY platform::com::HRESULT zynLedgerTakeHostState(const void* state)
{
    return ledger::TakeHostState(static_cast<const zynHostState*>(state));
}
