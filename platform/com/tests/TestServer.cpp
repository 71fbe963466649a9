// A small in-process server for the runtime's tests: one class with a dual interface whose
// members are reached by dispatch identifier: 1 "Name" (text, put and get), 2 "PutCount" (get),
// 3 "Refuse" (a method that fails with an exception text).
#include "platform/com/BStr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <atomic>

using namespace platform::com;

namespace {

// {6B1D2A40-0C5E-4F7A-9D31-2E8F5A7C1B90}
constexpr CLSID kClassId = {0x6B1D2A40, 0x0C5E, 0x4F7A, {0x9D, 0x31, 0x2E, 0x8F, 0x5A, 0x7C, 0x1B, 0x90}};
// {0F3C9B12-77AA-4C1E-B2D4-5A6E7F801234}
constexpr IID kInterfaceId = {0x0F3C9B12, 0x77AA, 0x4C1E, {0xB2, 0xD4, 0x5A, 0x6E, 0x7F, 0x80, 0x12, 0x34}};

// Counts the Greeter objects alive, for DllCanUnloadNow; atomic, as objects may be made and
// released on different threads.
std::atomic<int> g_objects{0};

class Greeter final : public IDispatch {
public:
    Greeter() { ++g_objects; }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The three identifiers give the same pointer: the class's own interface adds no methods
        // here, so its members are reached through Invoke.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kInterfaceId) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because m_refs is gone after the delete. The atomic
        // decrement lets just one caller see zero.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, std::uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

    HRESULT Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, std::uint32_t*) override
    {
        switch (member) {
        case 1:
            if (flags & DISPATCH_PROPERTYPUT) {
                // The count is tested first, so that rgvarg[0] is not read when there are no
                // arguments. Nothing is converted: a number is refused, and neither the name nor
                // the put count changes.
                if (params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                m_name = QStringFromBStr(params->rgvarg[0].bstrVal);
                ++m_puts;
                return S_OK;
            }
            return give(result, Variant(m_name));
        case 2:
            return give(result, Variant(static_cast<std::int32_t>(m_puts)));
        case 3:
            if (exception) {
                // The string passes to the caller, who frees it, as is the rule for EXCEPINFO. A
                // caller that passes no structure still gets the failure code below.
                exception->bstrDescription = BStrFromQString(QStringLiteral("The greeter refused"));
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Private, so that objects can't live on the stack or be deleted from outside; Release is the
    // way to end one.
    ~Greeter() { --g_objects; }

    static HRESULT give(VARIANT* result, const Variant& value)
    {
        // The value is a temporary of the calling case, so the result needs its own copy of the
        // text. The caller must have initialised the result, since VariantCopy clears it first.
        return result ? VariantCopy(result, &value.value()) : E_POINTER;
    }

    // Starts at 1, the reference of whoever called new. QueryInterface adds another, so the
    // creator must release its own or the object never goes away.
    std::atomic<ULONG> m_refs{1};
    QString m_name;
    int m_puts = 0;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!(clsid == kClassId)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return GiveClassFactory([] { return new Greeter; }, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // While a Greeter lives, its methods are code in this library, and S_FALSE asks the host to
    // keep it loaded.
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // An exception must not leave through this C entry point, so whatever fails becomes E_FAIL.
    try {
        ClassRegistry().registerInprocServer(kClassId, ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject)),
                                             QStringLiteral("com_test_server.Greeter"));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    try {
        ClassRegistry().unregisterServer(kClassId);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // extern "C"
