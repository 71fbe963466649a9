// libzyntbpalladium.so: the entry points of the Palladium ledger server and its class factory. Every
// creation request makes a new object with the installation's settings (zyntbpalladium.ini).
#include "ledger/LedgerServer.h"
#include "ledger_palladium/Tzyntbpalladium.h"

#include "platform/com/ClassRegistry.h"

using namespace platform::com;

namespace {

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
        try {
            auto* server = new palladium::Tzyntbpalladium(palladium::ReadServerSettings());
            const HRESULT hr = server->QueryInterface(iid, object);
            server->Release();
            return hr;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }
    HRESULT LockServer(int) override { return S_OK; }

private:
    ~Factory() = default;
    std::atomic<ULONG> m_refs{1};
};

} // namespace

ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == ledger::CLSID_zyntbpalladium))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow() { return palladium::Tzyntbpalladium::Objects() == 0 ? S_OK : S_FALSE; }

ZYN_LEDGER_ENTRY HRESULT DllRegisterServer()
{
    try {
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
