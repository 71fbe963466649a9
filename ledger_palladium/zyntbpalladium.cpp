// libzyntbpalladium.so: the entry points of the Palladium ledger server and its class factory. Every
// creation request makes a new object with the installation's settings (zyntbpalladium.ini).
#include "ledger/LedgerServer.h"
#include "ledger_palladium/Tzyntbpalladium.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"

using namespace platform::com;

ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    // The out pointer is checked, then set to null before the class is compared, so a refused
    // class leaves null behind.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == ledger::CLSID_zyntbpalladium))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The settings are read inside the lambda, when an object is made, so a changed ini file
    // reaches the next object without reloading the library.
    return GiveClassFactory([] { return new palladium::Tzyntbpalladium(palladium::ReadServerSettings()); }, iid, object);
}

// The library may go only when no object lives, since their code would vanish with it.
ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow() { return palladium::Tzyntbpalladium::Objects() == 0 ? S_OK : S_FALSE; }

ZYN_LEDGER_ENTRY HRESULT DllRegisterServer()
{
    try {
        // The path is found from the address of a function in this library, which registers the
        // library and not the host program.
        ClassRegistry().registerInprocServer(ledger::CLSID_zyntbpalladium,
                                             ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject)),
                                             QString::fromLatin1(ledger::ProgID_zyntbpalladium));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

ZYN_LEDGER_ENTRY HRESULT DllUnregisterServer()
{
    try {
        ClassRegistry().unregisterServer(ledger::CLSID_zyntbpalladium);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
