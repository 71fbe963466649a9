#include "platform/firebird/EngineHold.h"
#include "platform/firebird/FbApi.h"

#include <cstdio>
#include <ibase.h>
#include <mutex>

namespace platform::firebird {

namespace {

// The embedded engine's name among the client's providers.
constexpr char kEngine[] = "Engine12";

std::mutex holdMutex;
Firebird::IPluginBase* held = nullptr; // guarded by holdMutex
bool given = false;                    // the hold was given up for good; guarded too

// Gives the hold up for good.
int releaseAtShutdown(const int /*reason*/, const int /*mask*/, void* /*arg*/)
{
    const std::lock_guard<std::mutex> lock(holdMutex);
    given = true;
    if (held)
        master()->getPluginManager()->releasePlugin(held);
    held = nullptr;
    return 0;
}

// Has the client call releaseAtShutdown as each of its shutdowns begins; false when it refuses.
bool releasedAtShutdown()
{
    static const bool registered = [] {
        ISC_STATUS_ARRAY status{};
        if (fb_shutdown_callback(status, releaseAtShutdown, fb_shut_preproviders, nullptr) == 0)
            return true;
        std::fprintf(stderr, "The embedded database engine cannot be kept in service: the client takes no shutdown callback (%ld).\n",
                     static_cast<long>(status[1]));
        return false;
    }();
    return registered;
}

} // namespace

void HoldEmbeddedEngine()
{
    const std::lock_guard<std::mutex> lock(holdMutex);
    if (held || given || !releasedAtShutdown())
        return;
    try {
        Firebird::IPluginManager* plugins = master()->getPluginManager();
        held = fbCall([&](auto* st) {
            FbRef<Firebird::IPluginSet> set(plugins->getPlugins(st, Firebird::IPluginManager::TYPE_PROVIDER, kEngine, nullptr));
            return set->getPlugin(st);
        });
    } catch (const FbError& e) {
        std::fprintf(stderr, "The embedded database engine cannot be kept in service: %s\n", e.what());
        return;
    }
    if (!held)
        std::fprintf(stderr, "The embedded database engine cannot be kept in service: the client does not know it.\n");
}

} // namespace platform::firebird
