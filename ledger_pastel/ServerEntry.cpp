// The entry points of libzyntbaccounts.so: class factories of zynTBPastel and zynPastelFinder,
// registration into the class registry and the unload test.
#include "ledger/LedgerServer.h"
#include "ledger_pastel/zynPastelFinder.h"
#include "ledger_pastel/zynTBPastel.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"

#include <QString>

using namespace platform::com;

namespace {

struct RegisteredClass {
    const CLSID& clsid;
    const char16_t* progId;
};

// Registration and removal both walk this table, while DllGetClassObject has its own branch for
// each class. A new class needs an entry here and a branch there.
const RegisteredClass kClasses[] = {
    {ledger::CLSID_zynTBPastel, ledger::ProgID_zynTBPastel},
    {ledger::CLSID_zynPastelFinder, ledger::ProgID_zynPastelFinder},
};

} // namespace

ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    // The null check comes first because the next step writes through the pointer. Clearing it
    // there means that an unknown class leaves null and not an old value.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid == ledger::CLSID_zynTBPastel)
        return GiveClassFactory([] { return new pastel::TzynTBPastel; }, iid, object);
    if (clsid == ledger::CLSID_zynPastelFinder)
        return GiveClassFactory([] { return new pastel::TzynPastelFinder; }, iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// One counter is asked for the whole library, so a live object keeps it loaded.
ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow() { return pastel::LiveObjects().load() == 0 ? S_OK : S_FALSE; }

ZYN_LEDGER_ENTRY HRESULT DllRegisterServer()
{
    try {
        const ClassRegistry registry;
        const QString library = ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
        // Apartment tells COM to keep calls to an object on the thread of the apartment it was
        // created in.
        for (const RegisteredClass& c : kClasses)
            registry.registerInprocServer(c.clsid, library, QString::fromUtf16(c.progId), QStringLiteral("Apartment"));
        return S_OK;
    } catch (const std::exception&) {
        // Exceptions stop here and become a result code, since callers of an entry point expect an
        // HRESULT.
        return E_FAIL;
    }
}

ZYN_LEDGER_ENTRY HRESULT DllUnregisterServer()
{
    try {
        const ClassRegistry registry;
        for (const RegisteredClass& c : kClasses)
            registry.unregisterServer(c.clsid);
        return S_OK;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}
