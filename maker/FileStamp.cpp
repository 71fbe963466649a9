/*
 * Reads a file's identity, size and times with stat and compares two such readings field by field.
 */
#include "maker/FileStamp.h"

#include <sys/stat.h>

namespace maker {

namespace {
bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
} // namespace

bool FileStamp::operator==(const FileStamp& o) const
{
    return device == o.device && inode == o.inode && size == o.size && Same(modified, o.modified) &&
           Same(changed, o.changed);
}

std::optional<FileStamp> FileStamp::Of(const QByteArray& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileStamp::settled() const
{
    // Whole seconds are compared, strictly: a file last changed at second 100 is settled from
    // second 103 on, and both times must be that old.
    constexpr time_t SettledSeconds = 2;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return modified.tv_sec + SettledSeconds < now.tv_sec && changed.tv_sec + SettledSeconds < now.tv_sec;
}

} // namespace maker
