// zynregsvr: registers in-process server libraries for the user who runs it, each through its own
// DllRegisterServer, in that user's class registry (or removes them with -u, through
// DllUnregisterServer). Installation runs it for the ledger servers.
//
//   zynregsvr [-u] library...
#include "platform/com/ComError.h"
#include "platform/com/Interfaces.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using platform::com::DllRegisterServerFn;

// Registers (or unregisters) one library; false after saying why on standard error.
bool Register(const char* given, bool unregister)
{
    const std::unique_ptr<char, decltype(&std::free)> path(realpath(given, nullptr), &std::free);
    if (!path) {
        std::fprintf(stderr, "zynregsvr: %s: no such library\n", given);
        return false;
    }
    void* library = dlopen(path.get(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zynregsvr: %s cannot be loaded: %s\n", path.get(), dlerror());
        return false;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<DllRegisterServerFn>(dlsym(library, entry));
    bool done = false;
    if (!function) {
        std::fprintf(stderr, "zynregsvr: %s is no server library (it has no %s)\n", path.get(), entry);
    } else if (const platform::com::HRESULT hr = function(); platform::com::FAILED(hr)) {
        std::fprintf(stderr, "zynregsvr: %s failed in %s: %s\n", path.get(), entry,
                     platform::com::HResultText(hr).toLocal8Bit().constData());
    } else {
        std::printf("%s %s\n", path.get(), unregister ? "unregistered" : "registered");
        done = true;
    }
    dlclose(library);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    int libraries = 0;
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) {
            unregister = true;
            continue;
        }
        ++libraries;
        if (!Register(argv[i], unregister))
            ++failures;
    }
    if (libraries == 0) {
        std::fprintf(stderr, "usage: zynregsvr [-u] library...\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
