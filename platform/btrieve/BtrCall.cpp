/*
 * Routes Btrieve calls either to the built-in record manager or to the BTRCALL entry of a loaded
 * library. Callers fetch the current function through BtrCallEntry, and UseClientLibrary switches
 * it. One mutex serialises all use of the single RecordManager here.
 */
#include "platform/btrieve/BtrCall.h"
#include "platform/btrieve/RecordManager.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>

namespace platform::btrieve {

namespace {

std::mutex& ManagerMutex()
{
    static std::mutex m;
    return m;
}

RecordManager& Manager()
{
    static RecordManager manager;
    return manager;
}

std::atomic<BtrCallFunction>& Entry()
{
    // Atomic, so the entry can be switched while other threads fetch it.
    static std::atomic<BtrCallFunction> entry{&ZynBtrCall};
    return entry;
}

} // namespace

BtrCallFunction BtrCallEntry() { return Entry().load(); }

void UseClientLibrary(const QString& libraryPath)
{
    if (libraryPath.isEmpty()) {
        Entry() = &ZynBtrCall;
        return;
    }
    // The library stays loaded for the rest of the process: calls may still be under way.
    void* library = dlopen(libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(dlerror());
    // The entry is replaced only after this lookup succeeds; a failure throws and leaves the
    // previous one in use.
    auto* entry = reinterpret_cast<BtrCallFunction>(dlsym(library, "BTRCALL"));
    if (!entry) {
        dlclose(library);
        throw std::runtime_error("The library " + libraryPath.toStdString() + " has no BTRCALL entry");
    }
    Entry() = entry;
}

void SetLockWaitTimeout(int milliseconds)
{
    // Waits for a running built-in call to finish; a loaded library is not affected by this
    // setting.
    std::lock_guard<std::mutex> guard(ManagerMutex());
    Manager().setLockWait(milliseconds);
}

} // namespace platform::btrieve

extern "C" int16_t ZynBtrCall(uint16_t operation, void* positionBlock, void* dataBuffer,
                              uint32_t* dataLength, void* keyBuffer, uint8_t keyLength, int8_t keyNumber)
{
    using namespace platform::btrieve;
    std::lock_guard<std::mutex> guard(ManagerMutex());
    return Manager().call(operation, static_cast<uint8_t*>(positionBlock), static_cast<uint8_t*>(dataBuffer),
                          dataLength, static_cast<uint8_t*>(keyBuffer), keyLength, keyNumber);
}
