// The recovery of the engine's process-shared mutexes (mutexes/SharedMutexRecovery.cpp), which this
// test program carries as every program of the suite does: a mutex in shared memory whose holder
// died is taken over by the next process that takes it, stays usable for the ones after, and the
// takeover is logged on standard error with the file of the shared memory.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A mutex and a condition variable in a file's shared memory, as the engine keeps its own.
struct Shared {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    int woken;
};

class SharedMemory {
public:
    explicit SharedMemory(const QString& path)
    {
        m_file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_file < 0 || ::ftruncate(m_file, sizeof(Shared)) != 0)
            return;
        void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, m_file, 0);
        if (memory == MAP_FAILED)
            return;
        m_shared = static_cast<Shared*>(memory);
        pthread_mutexattr_t mutexAttributes;
        ::pthread_mutexattr_init(&mutexAttributes);
        ::pthread_mutexattr_setpshared(&mutexAttributes, PTHREAD_PROCESS_SHARED);
        ::pthread_mutex_init(&m_shared->mutex, &mutexAttributes); // made robust by the recovery
        ::pthread_mutexattr_destroy(&mutexAttributes);
        pthread_condattr_t conditionAttributes;
        ::pthread_condattr_init(&conditionAttributes);
        ::pthread_condattr_setpshared(&conditionAttributes, PTHREAD_PROCESS_SHARED);
        ::pthread_cond_init(&m_shared->condition, &conditionAttributes);
        ::pthread_condattr_destroy(&conditionAttributes);
    }
    ~SharedMemory()
    {
        if (m_shared)
            ::munmap(m_shared, sizeof(Shared));
        if (m_file >= 0)
            ::close(m_file);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    Shared* operator->() const { return m_shared; }
    bool ready() const { return m_shared != nullptr; }

    // A process of its own takes the mutex and dies holding it; false when it could not.
    bool diesHoldingTheMutex() const
    {
        const pid_t holder = ::fork();
        if (holder == 0)
            ::_exit(::pthread_mutex_lock(&m_shared->mutex) == 0 ? 0 : 1);
        int status = 0;
        return holder > 0 && ::waitpid(holder, &status, 0) == holder && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int m_file = -1;
    Shared* m_shared = nullptr;
};

// What a call writes on standard error.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString& path) : m_path(path)
    {
        ::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QString text()
    {
        restore();
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QString m_path;
    int m_saved = -1;
};

struct TakeoverCase {
    const char* name;
    int (*take)(SharedMemory&); // has a process die holding the mutex, then takes it as the engine does
};

void PrintTo(const TakeoverCase& c, std::ostream* os) { *os << c.name; }

int lockAfterDeath(SharedMemory& memory)
{
    return memory.diesHoldingTheMutex() ? ::pthread_mutex_lock(&memory->mutex) : -1;
}

int tryLockAfterDeath(SharedMemory& memory)
{
    return memory.diesHoldingTheMutex() ? ::pthread_mutex_trylock(&memory->mutex) : -1;
}

// Waits on the condition, the mutex given up meanwhile: another process takes it, wakes the waiter
// and dies holding it, so that the wait takes the mutex from the dead holder on its way out.
int waitThroughDeath(SharedMemory& memory)
{
    if (::pthread_mutex_lock(&memory->mutex) != 0)
        return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::pthread_mutex_lock(&memory->mutex);
        memory->woken = 1;
        ::pthread_cond_signal(&memory->condition);
        ::_exit(0);
    }
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 120;
    int result = 0;
    while (result == 0 && !memory->woken)
        result = ::pthread_cond_timedwait(&memory->condition, &memory->mutex, &until);
    ::waitpid(holder, nullptr, 0);
    return result;
}

class SharedMutexTakeover : public ::testing::TestWithParam<TakeoverCase> {};

} // namespace

TEST_P(SharedMutexTakeover, IsLoggedWithTheSharedMemoryAndLeavesTheMutexUsable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fb_lock_test"));
    SharedMemory memory(file);
    ASSERT_TRUE(memory.ready());

    StandardErrorCapture errors(dir.filePath(QStringLiteral("errors")));
    const int took = GetParam().take(memory);
    const QString logged = errors.text();

    EXPECT_EQ(took, 0);
    EXPECT_EQ(::pthread_mutex_unlock(&memory->mutex), 0);
    EXPECT_TRUE(memory.diesHoldingTheMutex()) << "the mutex is no longer usable";
    EXPECT_EQ(logged.count(QStringLiteral("took over")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral(": took over the database engine's shared mutex in %1 from a process that "
                                               "died holding it\n")
                                    .arg(file)))
        << logged.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SharedMutexRecovery, SharedMutexTakeover,
                         ::testing::Values(TakeoverCase{"Lock", lockAfterDeath}, TakeoverCase{"TryLock", tryLockAfterDeath},
                                           TakeoverCase{"ConditionWait", waitThroughDeath}),
                         [](const ::testing::TestParamInfo<TakeoverCase>& info) { return std::string(info.param.name); });
