/*
 * Takes a snapshot of the host's state and passes it along with object creation; the snapshot must
 * stay alive until that call returns.
 */
#include "ledger/LedgerObjects.h"

#include "ledger/HostState.h"

namespace ledger {

void* CreateLedgerObjectRaw(const platform::com::CLSID& clsid, const platform::com::IID& iid,
                            const platform::com::ClassRegistry& registry)
{
    const HostStateSnapshot host;
    const platform::com::ServerHandOver handOver{kHostHandOverEntryPoint, host.state()};
    return platform::com::CreateComObjectRaw(clsid, iid, registry, &handOver);
}

} // namespace ledger
