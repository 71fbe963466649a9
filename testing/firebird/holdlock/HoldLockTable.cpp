// A test library that a probe loads with LD_PRELOAD to die holding the engine's lock table: when
// ZYN719_TEST_HOLD_LOCK_TABLE is set, the first thread that takes the mutex of the lock table (the
// shared memory of an "fb_lock_*" file) keeps it, writes "holding the lock table" to standard
// output and waits there for good, until the test kills the process or ends itself (the process is
// killed with the test that started it).
//
// It sits between the program and the C library: the engine's calls reach the program's own
// pthread_mutex_lock first where the program has one (platform/firebird/mutexes), which passes them on
// to the next one, this; without it they reach this one directly.
#include "platform/firebird/mutexes/MappedFile.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using MutexLock = int(pthread_mutex_t*);

std::atomic<bool> holding{false};

// Whether the mutex lies in the shared memory of an engine's lock table.
bool inLockTable(const pthread_mutex_t* mutex)
{
    // Only a process-shared mutex can be the lock table's (glibc keeps that in the mutex's kind).
    constexpr int kProcessShared = 128;
    if (!(mutex->__data.__kind & kProcessShared))
        return false;
    char file[PATH_MAX];
    return platform::firebird::MappedFile(mutex, file, sizeof file) && std::strstr(file, "/fb_lock_") != nullptr;
}

// A process that is to hold the lock table ends with its parent, the test.
__attribute__((constructor)) void endWithTheTest()
{
    if (std::getenv("ZYN719_TEST_HOLD_LOCK_TABLE"))
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static MutexLock* const next = reinterpret_cast<MutexLock*>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    const int result = next(mutex);
    if (result == 0 && !holding && std::getenv("ZYN719_TEST_HOLD_LOCK_TABLE") && inLockTable(mutex) &&
        !holding.exchange(true)) {
        const char said[] = "holding the lock table\n";
        if (::write(STDOUT_FILENO, said, sizeof said - 1) < 0)
            std::abort();
        for (;;)
            ::pause();
    }
    return result;
}
