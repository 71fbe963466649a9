#pragma once
// For the ledger server libraries (libzyntbaccounts.so, libzyntbpalladium.so).
//
// A server is a folder with a CMakeLists.txt of one line, all its .cpp files being built:
//     zyn_ledger_server(zyntbaccounts DIR ledger_pastel GLOB DEPS pastel_core)
// zyn_ledger_server (ledger/CMakeLists.txt) makes a MODULE library with hidden symbols that exports
// only the entry points below, links maker and platform/com statically, adds the hand-over of the
// host's state (ledger/HostState.h, nothing to call: the host hands it over before every object
// is created) and registers a test that no other symbol is exported.
//
// Its interfaces go into this folder as headers of their own, one per interface, so that the
// desktop sees them too: ledger/IzynTBPastel.h, ledger/IzynPastelFinder.h, ledger/Izyntbpalladium.h.
// Each holds, in namespace ledger, the CLSID and IID constants and the interface as an abstract
// class derived from platform::com::IDispatch with its members in slot order. No .cpp goes into
// ledger/ for an interface: the implementation lives in the server's folder.
//
// The server's own entry-point file defines the four standard entry points with ZYN_LEDGER_ENTRY:
//     ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
//     ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow();
//     ZYN_LEDGER_ENTRY HRESULT DllRegisterServer();
//     ZYN_LEDGER_ENTRY HRESULT DllUnregisterServer();
// (see ledger/tests/TestLedgerServer.cpp for a whole small server).
#include "platform/com/Interfaces.h"

// Marks an entry point of a ledger server: C linkage, exported from the library.
#define ZYN_LEDGER_ENTRY extern "C" __attribute__((visibility("default")))
