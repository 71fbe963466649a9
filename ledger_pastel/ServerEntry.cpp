// The entry points of libzyntbaccounts.so: class factories of zynTBPastel and zynPastelFinder,
// registration into the class registry and the unload test.
#include "ledger/LedgerServer.h"
#include "ledger_pastel/zynPastelFinder.h"
#include "ledger_pastel/zynTBPastel.h"

#include "platform/com/ClassRegistry.h"

#include <QString>

using namespace platform::com;

namespace {

// Makes a new object of the class for every request (the server runs in its client's process).
template <typename Object>
class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* created = new Object;
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }
    HRESULT LockServer(int) override { return S_OK; }

private:
    ~Factory() = default;
    std::atomic<ULONG> m_refs{1};
};

template <typename Object>
HRESULT GiveFactory(const IID& iid, void** object)
{
    auto* factory = new Factory<Object>;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

struct RegisteredClass {
    const CLSID& clsid;
    const char16_t* progId;
};

const RegisteredClass kClasses[] = {
    {ledger::CLSID_zynTBPastel, ledger::ProgID_zynTBPastel},
    {ledger::CLSID_zynPastelFinder, ledger::ProgID_zynPastelFinder},
};

} // namespace

ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        if (clsid == ledger::CLSID_zynTBPastel)
            return GiveFactory<pastel::TzynTBPastel>(iid, object);
        if (clsid == ledger::CLSID_zynPastelFinder)
            return GiveFactory<pastel::TzynPastelFinder>(iid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow() { return pastel::LiveObjects().load() == 0 ? S_OK : S_FALSE; }

ZYN_LEDGER_ENTRY HRESULT DllRegisterServer()
{
    try {
        const ClassRegistry registry;
        const QString library = ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
        for (const RegisteredClass& c : kClasses)
            registry.registerInprocServer(c.clsid, library, QString::fromUtf16(c.progId), QStringLiteral("Apartment"));
        return S_OK;
    } catch (const std::exception&) {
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
