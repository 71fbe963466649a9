/*
 * Coordinates clients by locking single bytes at fixed offsets of one lock file, without reading
 * or writing its contents. The public methods pick an offset and a shared or exclusive type and go
 * through lock() and unlock(), which use open file description locks. Such locks conflict between
 * separate opens of the file, not within one.
 */
#include "platform/btrieve/LockFile.h"
#include "platform/btrieve/Sqlite.h"
#include "platform/btrieve/Statuses.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform::btrieve {

namespace {
// Byte 0 is the writer gate, byte 1 the open marker, records lock byte 2 + id.
constexpr int64_t WriterByte = 0, OpenByte = 1, FirstRecordByte = 2;

struct flock Range(int64_t offset, short type)
{
    // Zeroing also clears l_pid, which the F_OFD commands require to be 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return fl;
}
} // namespace

LockFile::LockFile(const std::string& dataPath)
{
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would keep
    // the locks alive after this process closed it.
    fd_ = ::open((dataPath + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw StorageError{status::IoError};
}

LockFile::~LockFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LockFile::lock(int64_t offset, short type, int waitMs)
{
    // Waiting polls with a growing pause so that a wait stays bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        struct flock fl = Range(offset, type);
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0)
            return true;
        // Tested after an attempt, so a wait of 0 still tries once. The pauses run 1, 2, 4 up to
        // 32 ms and then stay at 50.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void LockFile::unlock(int64_t offset)
{
    struct flock fl = Range(offset, F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool LockFile::lockWriter(int waitMs) { return lock(WriterByte, F_WRLCK, waitMs); }
void LockFile::unlockWriter() { unlock(WriterByte); }
// After holdAlone() this turns the exclusive lock into a shared one in place, with no unlock
// between.
bool LockFile::holdOpen() { return lock(OpenByte, F_RDLCK, 0); }

// Fails while another open holds the byte shared; the shared lock held here then stays in force.
bool LockFile::holdAlone() { return lock(OpenByte, F_WRLCK, 0); }
void LockFile::releaseOpen() { unlock(OpenByte); }

bool LockFile::lockRecord(int64_t id, int waitMs) { return lock(FirstRecordByte + id, F_WRLCK, waitMs); }
void LockFile::unlockRecord(int64_t id) { unlock(FirstRecordByte + id); }

bool LockFile::recordLockedByOther(int64_t id) const
{
    struct flock fl = Range(FirstRecordByte + id, F_WRLCK);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
        return false;
    // The kernel writes F_UNLCK when nothing stands in the way of the lock, otherwise the type of
    // the lock that does. Locks of this same open do not count.
    return fl.l_type != F_UNLCK;
}

} // namespace platform::btrieve
