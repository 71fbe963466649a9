// Robust process-shared mutexes for the embedded engine, linked into every program that loads it.
//
// The programs of the suite share one company database through the embedded engine in shared
// mode: the engines of several processes agree through tables in shared memory (the lock table,
// the event table, ...), each guarded by a process-shared mutex. A process that dies while it holds
// one of them (killed, crashed) would leave it held for good, and every other program of the user
// would wait on it for good. A robust mutex is handed to the next waiter with EOWNERDEAD instead,
// and the engine then repairs what the dead holder left (its lock manager notices the dead active
// owner and purges it).
//
// The engine asks for robust mutexes itself, but Debian 12's Firebird 3.0.11 was built without
// them: its configure check looks for pthread_mutexattr_setrobust_np and pthread_mutex_consistent_np,
// which glibc 2.36 keeps only as compatibility symbols, so the check fails and the engine's robust
// code is left out. Firebird 3.0.14, 4.0.7 and 5.0.4 have the check fixed. Remove this file (and the
// link in platform/firebird/CMakeLists.txt) once the installed engine is one of those or later.
//
// So this program defines the pthread calls below itself. The client library and the engine,
// loaded later, find a program's own exported symbols before the C library's, so their calls come
// here first; each passes on to the C library's function:
//   - pthread_mutex_init makes a process-shared mutex robust; a private mutex is made as asked;
//   - pthread_mutex_lock, pthread_mutex_trylock, pthread_cond_wait and pthread_cond_timedwait take
//     over a mutex whose holder died: EOWNERDEAD becomes success after pthread_mutex_consistent. The
//     condition waits matter as much as the locks: a waiter takes the mutex again on its way out, and
//     the engine's waits for its events are on process-shared condition variables.
// Only robust mutexes ever report EOWNERDEAD, and nothing else in the suite makes one, so every
// other mutex behaves as before. Each takeover is logged on standard error with the shared memory
// the mutex lies in, as the programs log what goes wrong.
#include "MappedFile.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace {

// The C library's function of that name (the next definition after this program's), found once.
template <typename Function>
Function* next(std::atomic<Function*>& slot, const char* name)
{
    Function* found = slot.load(std::memory_order_acquire);
    if (!found) {
        // Two threads may both look it up the first time; both find the same function.
        found = reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
        slot.store(found, std::memory_order_release);
    }
    return found;
}

using MutexInit = int(pthread_mutex_t*, const pthread_mutexattr_t*);
using MutexLock = int(pthread_mutex_t*);
using CondWait = int(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int(pthread_cond_t*, pthread_mutex_t*, const timespec*);

std::atomic<MutexInit*> nextInit;
std::atomic<MutexLock*> nextLock;
std::atomic<MutexLock*> nextTryLock;
std::atomic<CondWait*> nextWait;
std::atomic<CondTimedWait*> nextTimedWait;

// "<program>: took over the database engine's shared mutex in <file> from a process that died
// holding it". Written in one call, allocating nothing: the mutex is held meanwhile.
void logTakeover(const pthread_mutex_t* mutex)
{
    char file[PATH_MAX];
    if (!platform::firebird::MappedFile(mutex, file, sizeof file))
        std::strcpy(file, "(memory of no file)");
    char said[] = ": took over the database engine's shared mutex in ";
    char cause[] = " from a process that died holding it\n";
    iovec line[] = {{program_invocation_short_name, std::strlen(program_invocation_short_name)},
                    {said, sizeof said - 1},
                    {file, std::strlen(file)},
                    {cause, sizeof cause - 1}};
    // Nothing is to be done when standard error is gone.
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, line, sizeof line / sizeof line[0]);
}

// A mutex taken over from a holder that died is this thread's now: marked consistent, it stays
// usable for the others after this thread unlocks it.
int takenOver(pthread_mutex_t* mutex, int result)
{
    if (result != EOWNERDEAD)
        return result;
    // Only fails for a mutex that is not robust or not inconsistent, neither of which EOWNERDEAD
    // leaves: the mutex is held by this thread either way.
    ::pthread_mutex_consistent(mutex);
    logTakeover(mutex);
    return 0;
}

} // namespace

extern "C" {

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes)
{
    int shared = PTHREAD_PROCESS_PRIVATE;
    if (!attributes || ::pthread_mutexattr_getpshared(attributes, &shared) != 0 || shared != PTHREAD_PROCESS_SHARED)
        return next(nextInit, "pthread_mutex_init")(mutex, attributes);
    int type = PTHREAD_MUTEX_DEFAULT;
    int protocol = PTHREAD_PRIO_NONE;
    ::pthread_mutexattr_gettype(attributes, &type);
    ::pthread_mutexattr_getprotocol(attributes, &protocol);
    pthread_mutexattr_t robust;
    ::pthread_mutexattr_init(&robust);
    ::pthread_mutexattr_settype(&robust, type);
    ::pthread_mutexattr_setprotocol(&robust, protocol);
    ::pthread_mutexattr_setpshared(&robust, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&robust, PTHREAD_MUTEX_ROBUST);
    const int result = next(nextInit, "pthread_mutex_init")(mutex, &robust);
    ::pthread_mutexattr_destroy(&robust);
    return result;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    return takenOver(mutex, next(nextLock, "pthread_mutex_lock")(mutex));
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    return takenOver(mutex, next(nextTryLock, "pthread_mutex_trylock")(mutex));
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return takenOver(mutex, next(nextWait, "pthread_cond_wait")(condition, mutex));
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    return takenOver(mutex, next(nextTimedWait, "pthread_cond_timedwait")(condition, mutex, until));
}

} // extern "C"
