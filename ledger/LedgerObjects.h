#pragma once
// How the desktop creates an object of a ledger server: through the class registry like any
// in-process server, handing the server the host's state first (ledger/HostState.h). Usage:
//
//     auto pastel = ledger::CreateLedgerObject<ledger::IzynTBPastel>(CLSID_zynTBPastel, IID_IzynTBPastel);
//
// A failure raises platform::com::ComError with the text for the user ("Class not registered ...");
// a registered library that is not a ledger server (no hand-over entry point) is refused.
#include "platform/com/Activation.h"

namespace ledger {

void* CreateLedgerObjectRaw(const platform::com::CLSID& clsid, const platform::com::IID& iid,
                            const platform::com::ClassRegistry& registry);

template <typename T>
platform::com::ComPtr<T> CreateLedgerObject(const platform::com::CLSID& clsid, const platform::com::IID& iid,
                                            const platform::com::ClassRegistry& registry = {})
{
    return platform::com::ComPtr<T>(static_cast<T*>(CreateLedgerObjectRaw(clsid, iid, registry)));
}

} // namespace ledger
