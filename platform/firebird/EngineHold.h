#pragma once
// Keeps the embedded engine in service in this process from its first attachment until the client
// shuts down. Internal to platform/firebird.
//
// The client retires an engine that no attachment uses: a minute after the last one has gone (a
// delay fixed in the client), it runs the engine's clean-up, which shuts the engine down for good,
// and then unloads it. But the engine never leaves memory (FbApi.cpp loads it so, since a thread of
// its lock manager may still run when the client unloads it at exit), so the next attachment would
// meet the same engine, shut down, and fail with "connection shutdown": the desktop opening
// another company a minute after closing one, a log-in tried again after a failed one, a program
// that attaches again after a while. One engine instance held by the data layer keeps the client
// from retiring it.
//
// Every shutdown of the client waits until each engine instance has been released, so the hold goes
// as a shutdown begins, whoever starts it: ShutDownClient, the client's own at exit, or a plugin's
// exit handler (the password plugin loaded by user management calls one from there).
namespace platform::firebird {

// Takes the hold, once per process, unless the client has been shut down. Never throws: an engine
// that cannot be held is reported on standard error, and the next attachment tries again.
void HoldEmbeddedEngine();

// Takes the hold when it goes, when `embedded`: the data layer keeps one around every attachment
// of the embedded engine, since the engine instance of a failed attachment is retired as well.
struct EmbeddedEngineHeldAfterwards {
    explicit EmbeddedEngineHeldAfterwards(bool embedded) : m_embedded(embedded) {}
    ~EmbeddedEngineHeldAfterwards()
    {
        if (m_embedded)
            HoldEmbeddedEngine();
    }
    EmbeddedEngineHeldAfterwards(const EmbeddedEngineHeldAfterwards&) = delete;
    EmbeddedEngineHeldAfterwards& operator=(const EmbeddedEngineHeldAfterwards&) = delete;

private:
    bool m_embedded;
};

} // namespace platform::firebird
