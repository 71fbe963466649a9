#pragma once
// Locks shared between processes, kept as byte-range locks on a companion file beside the data
// file ("<data file>.lck"). The locks belong to this open of the lock file, so the kernel drops
// them when the process ends, however it ends.
#include <cstdint>
#include <string>

namespace platform::btrieve {

class LockFile {
public:
    // Opens or creates the companion file; throws StorageError when it cannot.
    explicit LockFile(const std::string& dataPath);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // The writer gate: held by whoever writes the file (for a transaction, until it ends).
    bool lockWriter(int waitMs);
    void unlockWriter();

    // Every open holds the file shared; changing its keys needs it alone (holdOpen goes back).
    bool holdOpen();
    bool holdAlone();
    // Neither: the file is kept but no longer open to any client of this process.
    void releaseOpen();

    bool lockRecord(int64_t id, int waitMs);
    void unlockRecord(int64_t id);
    // True when another client holds the record locked.
    bool recordLockedByOther(int64_t id) const;

private:
    bool lock(int64_t offset, short type, int waitMs);
    void unlock(int64_t offset);

    int fd_ = -1;
};

} // namespace platform::btrieve
