#include "platform/firebird/EngineHold.h"
#include "platform/firebird/FbApi.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::firebird {

namespace {

// The embedded engine's name among the client's providers.
constexpr char kEngine[] = "Engine12";

std::mutex holdMutex;
Firebird::IPluginBase* held = nullptr; // guarded by holdMutex
bool given = false;                    // the hold was given up for good; guarded too

void releaseAtExit() { ReleaseEmbeddedEngine(); }

} // namespace

void HoldEmbeddedEngine()
{
    const std::lock_guard<std::mutex> lock(holdMutex);
    if (held || given)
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
    if (!held) {
        std::fprintf(stderr, "The embedded database engine cannot be kept in service: the client does not know it.\n");
        return;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(releaseAtExit); });
}

void ReleaseEmbeddedEngine()
{
    const std::lock_guard<std::mutex> lock(holdMutex);
    given = true;
    if (held)
        master()->getPluginManager()->releasePlugin(held);
    held = nullptr;
}

} // namespace platform::firebird
