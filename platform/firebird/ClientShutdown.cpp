#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/FbApi.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace platform::firebird {

namespace {

// What the client's shutdown may take: the engine's own wait for the attachments to end, and then
// the time after which the process ends without it.
constexpr unsigned kEngineWaitMs = 5000;
constexpr std::chrono::seconds kShutdownLimit{10};

// Runs the shutdown; a watchdog ends the process with `exitCode` should it take longer than the limit.
void boundedShutdown(int exitCode)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, kShutdownLimit, [&] { return done; })) {
            std::fprintf(stderr, "The database client did not shut down within %lld seconds; the program ends without it.\n",
                         static_cast<long long>(kShutdownLimit.count()));
            ::_exit(exitCode);
        }
    });
    try {
        fbCall([](auto* st) {
            provider()->shutdown(st, kEngineWaitMs, fb_shutrsn_app_stopped);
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
    boundedShutdown(128 + signal);
    // Ended as killed by the signal, as a program without a handler of its own would be.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

int ShutDownClient(int exitCode)
{
    if (ClientStarted())
        boundedShutdown(exitCode);
    return exitCode;
}

void EndOnTerminationSignals()
{
    static std::once_flag thread;
    std::call_once(thread, [] {
        ::sem_init(&endRequested, 0, 0);
        std::thread(endWhenAsked).detach();
    });
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onTerminationSignal &&
            !(current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction ours {};
        ours.sa_handler = onTerminationSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        ::sigaction(signal, &ours, nullptr);
    }
}

} // namespace platform::firebird
