#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/FbApi.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace platform::firebird {

namespace {

// What the client's shutdown may take at a program's end: the engine's own wait for the attachments
// to end, and then the time after which the process ends without it.
constexpr unsigned kEngineWaitMs = 5000;
constexpr std::chrono::milliseconds kShutdownLimit{10000};
// The same when the program was told to stop, which must end it within a second.
constexpr unsigned kStopEngineWaitMs = 300;
constexpr std::chrono::milliseconds kStopLimit{500};

// Runs the shutdown; a watchdog runs `tooLong` (which ends the process) should it take longer than
// `limit`.
void boundedShutdown(unsigned engineWaitMs, std::chrono::milliseconds limit, const std::function<void()>& tooLong)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return done; }))
            tooLong();
    });
    try {
        fbCall([&](auto* st) {
            provider()->shutdown(st, engineWaitMs, fb_shutrsn_app_stopped);
            return 0;
        });
    } catch (const FbError& e) {
        // The program ends all the same; what the engine said goes where its other messages go.
        std::fprintf(stderr, "The database client's shutdown: %s\n", e.what());
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

// Ends the process as killed by `signal`, as a program without a handler of its own would end.
[[noreturn]] void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The signal that asked the program to end, and the thread that ends it: a signal handler may do
// next to nothing, so it only wakes that thread.
sem_t endRequested;
volatile std::sig_atomic_t endSignal = 0;

void onTerminationSignal(int signal)
{
    if (endSignal == 0) {
        endSignal = signal;
        ::sem_post(&endRequested);
    }
}

void endWhenAsked()
{
    while (::sem_wait(&endRequested) != 0) {
        // interrupted by a signal: wait on
    }
    const int signal = endSignal;
    boundedShutdown(kStopEngineWaitMs, kStopLimit, [signal] { endBySignal(signal); });
    endBySignal(signal);
}

// Puts this program's handler of SIGTERM and SIGINT in place; the first call starts the thread that
// ends the program.
void endOnTerminationSignals()
{
    static std::once_flag thread;
    std::call_once(thread, [] {
        ::sem_init(&endRequested, 0, 0);
        std::thread(endWhenAsked).detach();
    });
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction ours {};
        ours.sa_handler = onTerminationSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        ::sigaction(signal, &ours, nullptr);
    }
}

} // namespace

int ShutDownClient(int exitCode)
{
    if (endSignal != 0) {
        // Told to stop: the thread above ends the program within its limit.
        for (;;)
            ::pause();
    }
    if (ClientStarted())
        boundedShutdown(kEngineWaitMs, kShutdownLimit, [exitCode] {
            std::fprintf(stderr, "The database client did not shut down within %lld seconds; the program ends without it.\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kShutdownLimit).count()));
            ::_exit(exitCode);
        });
    return exitCode;
}

void TakeTerminationSignals(Firebird::IMaster* client)
{
    // This program's handler first: the client keeps it in its chain as it puts its own in place, so
    // that a signal at that moment ends the program all the same.
    endOnTerminationSignals();
    // The client's first entry, which fails at once for want of a database name.
    Firebird::IProvider* dispatcher = client->getDispatcher();
    Firebird::IStatus* status = client->getStatus();
    Firebird::CheckStatusWrapper checked(status);
    dispatcher->attachDatabase(&checked, nullptr, 0, nullptr);
    status->dispose();
    dispatcher->release();
    endOnTerminationSignals();
}

} // namespace platform::firebird
