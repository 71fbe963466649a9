#pragma once
// A file as it stands on disk, to tell whether what was read from it still holds: any write moves
// its times or its size, and a file put in its place has another number.
//
//   const std::optional<maker::FileStamp> before = maker::FileStamp::Of(path);
//   ... read the file ...
//   if (before && before->settled()) keep what was read while FileStamp::Of(path) == before
#include <QByteArray>

#include <ctime>
#include <optional>
#include <sys/types.h>

namespace maker {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool operator==(const FileStamp& other) const;

    // The file at path as it stands; nothing when there is none or it cannot be looked at.
    static std::optional<FileStamp> Of(const QByteArray& path);

    // Written (or its permissions, owner or links changed) long enough ago that the next change will
    // show: a change within the same tick of the file system's clock as the last one leaves the
    // file's times as they were.
    bool settled() const;
};

} // namespace maker
