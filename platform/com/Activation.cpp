/*
 * Creates COM objects from shared libraries on the local machine. Both public functions go through
 * activate, which finds the class's library in the registry, loads it through Loaded, passes the
 * host's state to it if there is any, and asks its factory for the object. CoCreateInstance
 * returns the bare result code, while CreateComObjectRaw turns a failure into a ComError whose
 * text includes the detail gathered on the way.
 */
#include "platform/com/Activation.h"

#include "platform/com/ComError.h"
#include "platform/com/Guid.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace platform::com {

namespace {

// The library at path. It stays loaded for the life of the process, as the objects it makes may:
// it is loaded once. Null, with `detail` saying why, when it cannot be loaded.
void* Loaded(const QString& path, QString* detail)
{
    // Shared by all callers. The lock is held during dlopen, so two threads asking for the same
    // library cannot both load it.
    static std::mutex mutex;
    static std::map<QString, void*> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    void*& library = loaded[path];
    // RTLD_NOW makes a library with unresolved symbols fail here, not at some later call.
    // RTLD_LOCAL keeps its symbols out of other libraries' lookups, as every server exports the
    // same DllGetClassObject.
    if (!library)
        library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *detail = QString::fromLocal8Bit(dlerror());
        loaded.erase(path);
    }
    return library;
}

// Loads the class's library and creates the object; `detail` says what went wrong.
HRESULT activate(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** object,
                 const ClassRegistry& registry, const ServerHandOver* handOver, QString* detail)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The context is a bit mask: other bits may be set too, as long as the in-process one is.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;

    const QString path = registry.modulePath(clsid);
    if (path.isEmpty())
        return REGDB_E_CLASSNOTREG;
    // dlopen would look up a bare name in the system's search path, so only an absolute path to an
    // existing file goes on.
    if (!QDir::isAbsolutePath(path) || !QFile::exists(path)) {
        *detail = path;
        return CO_E_DLLNOTFOUND;
    }
    void* library = Loaded(path, detail);
    if (!library)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject) {
        *detail = path;
        return CO_E_ERRORINDLL;
    }
    // Comes before the class factory is requested, so the state is in place when the object is
    // made. It is repeated at every creation.
    if (handOver) {
        auto handOverFn = reinterpret_cast<HostHandOverFn>(dlsym(library, handOver->entryPoint));
        if (!handOverFn) {
            *detail = path + QStringLiteral(" has no ") + QString::fromLatin1(handOver->entryPoint);
            return CO_E_ERRORINDLL;
        }
        const HRESULT hr = handOverFn(handOver->state);
        if (FAILED(hr))
            return hr;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // A server may report success and still give no factory.
    if (!factory)
        return E_POINTER;
    hr = factory->CreateInstance(nullptr, iid, object);
    // The factory is released whether or not creation succeeded; the object holds its own
    // reference.
    factory->Release();
    return hr;
}

} // namespace

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** object,
                         const ClassRegistry& registry, const ServerHandOver* handOver)
{
    QString detail;
    return activate(clsid, outer, context, iid, object, registry, handOver, &detail);
}

void* CreateComObjectRaw(const CLSID& clsid, const IID& iid, const ClassRegistry& registry,
                         const ServerHandOver* handOver)
{
    void* object = nullptr;
    QString detail;
    const HRESULT hr = activate(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object, registry, handOver, &detail);
    if (SUCCEEDED(hr) && object)
        return object;
    // Success without an object is reported as E_POINTER, since hr itself holds no error then.
    QString text = HResultText(FAILED(hr) ? hr : E_POINTER);
    if (hr == REGDB_E_CLASSNOTREG)
        text += QStringLiteral(" ") + GuidToText(clsid);
    else if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    throw ComError(FAILED(hr) ? hr : E_POINTER, text);
}

} // namespace platform::com
