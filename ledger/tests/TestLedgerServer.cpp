// A small ledger server for the hand-over tests, built like the real ones (zyn_ledger_server). One
// class whose members answer by dispatch identifier with this library's own copy of maker:
// 1 "Ask" (method, text): asks the text as a Yes/No question with a blank title, gives the answer;
// 2 "FormatAmount" (method, double): the amount as a "|" line text writes it;
// 3 "FormatDate" (method, DATE): the date in the short date format;
// 4 "CodePage" (get): the code page; 5 "Title" (get): the application title.
#include "ledger/LedgerServer.h"

#include "maker/AnsiText.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/BStr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"

#include <QDate>

#include <atomic>

using namespace platform::com;

namespace {

// {4E7B2C10-9A3D-4F61-8C25-1D0E6B7A9F32}
constexpr CLSID kClassId = {0x4E7B2C10, 0x9A3D, 0x4F61, {0x8C, 0x25, 0x1D, 0x0E, 0x6B, 0x7A, 0x9F, 0x32}};

// Number of Probe objects alive; their constructor and destructor are what change it, and
// DllCanUnloadNow reads it.
std::atomic<int> g_objects{0};

// Supplies the reference count of Probe and Factory; Base is the COM interface, and QueryInterface
// is left to the derived class.
template <typename Base>
class RefCounted : public Base {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Virtual, so that deleting from Release also runs the derived destructor, which for Probe
    // lowers g_objects; protected, so that holders go through Release.
    virtual ~RefCounted() = default;

private:
    // Starts at 1, the creator's own reference, which the creator must give back with Release
    // after handing the object on.
    std::atomic<ULONG> m_refs{1};
};

class Probe final : public RefCounted<IDispatch> {
public:
    Probe() { ++g_objects; }
    ~Probe() override { --g_objects; }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Both identifiers yield the same pointer, so two references to one Probe compare equal.
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, void**) override { return E_NOTIMPL; }
    // Names are not resolved here; a caller has to know the numbers 1 to 5 and pass them to
    // Invoke.
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, std::uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

    HRESULT Invoke(DISPID member, const IID&, LCID, std::uint16_t, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   std::uint32_t*) override
    {
        if (!result)
            return E_POINTER;
        // Tested before the argument is read, since rgvarg[0] exists only if one was passed; a
        // wrong count is answered like a wrong type.
        const bool oneArgument = params && params->cArgs == 1;
        switch (member) {
        case 1:
            if (!oneArgument || params->rgvarg[0].vt != VT_BSTR)
                return DISP_E_TYPEMISMATCH;
            return give(result, Variant(static_cast<std::int32_t>(
                                    maker::ShowTaskMessage(QString(), QString(), QStringFromBStr(params->rgvarg[0].bstrVal),
                                                           maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrNo))));
        case 2:
            if (!oneArgument || params->rgvarg[0].vt != VT_R8)
                return DISP_E_TYPEMISMATCH;
            return give(result, Variant(maker::FloatToText(params->rgvarg[0].dblVal)));
        case 3:
            if (!oneArgument || params->rgvarg[0].vt != VT_DATE)
                return DISP_E_TYPEMISMATCH;
            // The cast drops the time of day, and the whole days are counted from 30 December
            // 1899: 45292.75 becomes 45292, which is 1 January 2024.
            return give(result, Variant(maker::DateToText(QDate(1899, 12, 30).addDays(
                                    static_cast<qint64>(params->rgvarg[0].dblVal)))));
        case 4:
            return give(result, Variant(QString::fromLatin1(maker::AnsiCodePage())));
        case 5:
            return give(result, Variant(maker::ApplicationTitle()));
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Copies because the Variant passed in is a temporary that ends with the return statement; the
    // result must own its content.
    static HRESULT give(VARIANT* result, const Variant& value) { return VariantCopy(result, &value.value()); }
};

class Factory final : public RefCounted<IClassFactory> {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The count goes 1 on creation, 2 after a successful QueryInterface and back to 1 with
        // Release, leaving the caller's reference. If the interface is refused, Release takes it
        // from 1 to 0 and deletes the probe.
        auto* probe = new Probe;
        const HRESULT hr = probe->QueryInterface(iid, object);
        probe->Release();
        return hr;
    }
    HRESULT LockServer(int) override { return S_OK; }
};

} // namespace

ZYN_LEDGER_ENTRY HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    // A foreign class identifier also clears the out pointer, so the caller holds no stale
    // address.
    if (!(clsid == kClassId)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new Factory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // Gives back the creator's reference, as CreateInstance does for a probe.
    factory->Release();
    return hr;
}

ZYN_LEDGER_ENTRY HRESULT DllCanUnloadNow()
{
    // S_FALSE keeps the library loaded while a Probe lives, as its code would otherwise vanish
    // under the caller.
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}

ZYN_LEDGER_ENTRY HRESULT DllRegisterServer()
{
    try {
        // The address of a function in this library finds the library's own path, not that of the
        // program that loaded it.
        ClassRegistry().registerInprocServer(kClassId, ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject)),
                                             QStringLiteral("ledger_test_server.Probe"));
        return S_OK;
    } catch (...) {
        // No C++ exception may leave an exported entry point, so whatever was thrown becomes a
        // plain failure code.
        return E_FAIL;
    }
}

ZYN_LEDGER_ENTRY HRESULT DllUnregisterServer()
{
    try {
        ClassRegistry().unregisterServer(kClassId);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
