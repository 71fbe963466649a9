#pragma once
#include "platform/com/ClassRegistry.h"
#include "platform/com/Interfaces.h"

namespace platform::com {

// What a host hands a server library before the library creates an object: the library's entry
// point of that name (extern "C", HostHandOverFn) is called with the state. A library without that
// entry point is refused with CO_E_ERRORINDLL; a failure of the entry point ends the creation.
using HostHandOverFn = HRESULT (*)(const void* state);
struct ServerHandOver {
    const char* entryPoint;
    const void* state;
};

// Creates an object of a registered in-process server: loads the class's library, asks its
// DllGetClassObject for the class factory and the factory for the interface. Only in-process
// creation without aggregation exists. REGDB_E_CLASSNOTREG when the class is not registered,
// CO_E_DLLNOTFOUND when its library cannot be loaded, CO_E_ERRORINDLL when the library has no
// DllGetClassObject; otherwise the server's own result.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** object,
                         const ClassRegistry& registry = ClassRegistry(), const ServerHandOver* handOver = nullptr);

// The same, raising ComError with a text for the user ("Class not registered" and the class).
template <typename T>
ComPtr<T> CreateComObject(const CLSID& clsid, const IID& iid, const ClassRegistry& registry = ClassRegistry());

// The untyped form behind CreateComObject.
void* CreateComObjectRaw(const CLSID& clsid, const IID& iid, const ClassRegistry& registry,
                         const ServerHandOver* handOver = nullptr);

template <typename T>
ComPtr<T> CreateComObject(const CLSID& clsid, const IID& iid, const ClassRegistry& registry)
{
    return ComPtr<T>(static_cast<T*>(CreateComObjectRaw(clsid, iid, registry)));
}

} // namespace platform::com
