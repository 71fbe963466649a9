#pragma once
// The class factory of an in-process server: every request makes a new object with `make`, which
// returns the object holding one reference (or raises: the request then fails with E_FAIL, or
// E_OUTOFMEMORY). No aggregation. Usage, in a library's DllGetClassObject:
//
//     if (clsid == CLSID_Ledger)
//         return GiveClassFactory([] { return new Ledger(ReadSettings()); }, iid, object);
#include "platform/com/Interfaces.h"

#include <atomic>
#include <new>
#include <stdexcept>
#include <utility>

namespace platform::com {

template <typename Make>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Make make) : m_make(std::move(make)) {}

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
            auto* created = m_make();
            const HRESULT hr = created->QueryInterface(iid, object);
            created->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }
    HRESULT LockServer(int) override { return S_OK; }

private:
    ~ClassFactory() = default;
    Make m_make;
    std::atomic<ULONG> m_refs{1};
};

// Hands out a new factory of `make` for the interface asked.
template <typename Make>
HRESULT GiveClassFactory(Make make, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ClassFactory<Make>* factory = nullptr;
    try {
        factory = new ClassFactory<Make>(std::move(make));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

} // namespace platform::com
