#include "platform/firebird/FbApi.h"
#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/EmbeddedEngine.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <dlfcn.h>

namespace platform::firebird {

namespace {
std::atomic<bool> started{false};
}

bool ClientStarted() { return started.load(); }

Firebird::IMaster* master()
{
    // The client reads its configuration once, at its first use in the process.
    static Firebird::IMaster* m = [] {
        try {
            PrepareEmbeddedEngine();
        } catch (const FbError&) {
            // A server's database does not need the root. Every database of the embedded engine asks
            // for it again before it is opened and is refused with this reason.
        }
        Firebird::IMaster* master = Firebird::fb_get_master_interface();
        TakeTerminationSignals(master);
        // The engine stays loaded until the process ends: in shared mode a thread of its lock manager
        // may still run when the client unloads its plugins at exit, which would crash the program as
        // it ends. An engine that stays loaded cannot start again once the client has retired it, so
        // the data layer keeps it in service until the client shuts down (EngineHold.h).
        const QByteArray engine = QFile::encodeName(
            QString::fromLocal8Bit(master->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_PLUGINS)) +
            QStringLiteral("/libEngine12.so"));
        ::dlopen(engine.constData(), RTLD_NOW | RTLD_NODELETE);
        started = true;
        return master;
    }();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider* provider()
{
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status() { m_status->dispose(); }

} // namespace platform::firebird
