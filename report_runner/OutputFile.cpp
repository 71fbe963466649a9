#include "report_runner/OutputFile.h"

#include "maker/EZYNError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runner {

namespace {

const QByteArray kPartPrefix = QByteArrayLiteral(".zynreprun-");
const QByteArray kPartSuffix = QByteArrayLiteral(".part");

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// True when the name in the folder is the open file itself: not a link to it, nor another file.
bool namesFile(int folder, const QByteArray& name, int file)
{
    struct stat atName, opened;
    return ::fstatat(folder, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0
           && S_ISREG(opened.st_mode) && atName.st_dev == opened.st_dev && atName.st_ino == opened.st_ino;
}

std::vector<QByteArray> leftNames(int folder)
{
    std::vector<QByteArray> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(kPartPrefix) && name.endsWith(kPartSuffix))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the files of runs that ended before placing them: no run holds their lock any more.
// Anything else under such a name (a link, a folder, a pipe) is left alone.
void removeLeftFiles(int folder)
{
    for (const QByteArray& name : leftNames(folder)) {
        const int file = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        if (::flock(file, LOCK_EX | LOCK_NB) == 0 && namesFile(folder, name, file))
            ::unlinkat(folder, name.constData(), 0);
        ::close(file);
    }
}

// The path under which the kernel opens the file of a descriptor itself, whatever its names are now:
// the report engine writes the report there.
QString descriptorPath(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

} // namespace

OutputFile::OutputFile(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        m_error = systemError();
        return;
    }
    // The folder is locked while a run makes its file there or removes what stopped runs left, so
    // that a file is locked by its run before another run can look at it. Nothing is removed where
    // the folder cannot be locked.
    const bool locked = ::flock(dir, LOCK_EX) == 0;
    if (locked)
        removeLeftFiles(dir);
    try {
        // Always under a hidden name, which the lock marks as a run's that still lives.
        m_file = std::make_unique<maker::WholeFile>(folder, QString::fromLatin1(kPartPrefix), maker::WholeFile::Made::Named);
        const int fd = m_file->device().handle();
        ::flock(fd, LOCK_EX);
        struct stat viaPath, opened;
        if (::stat(QFile::encodeName(descriptorPath(fd)).constData(), &viaPath) != 0 || ::fstat(fd, &opened) != 0
            || viaPath.st_dev != opened.st_dev || viaPath.st_ino != opened.st_ino)
            m_error = QStringLiteral("the file being written cannot be reached through its descriptor (%1)").arg(descriptorPath(fd));
        else
            m_path = descriptorPath(fd);
    } catch (const maker::EZYNError& e) {
        m_error = e.message();
    }
    if (locked)
        ::flock(dir, LOCK_UN);
    ::close(dir);
}

OutputFile::~OutputFile() = default;

bool OutputFile::Place(QString& name, const std::function<bool(QString&)>& nextFree)
{
    if (m_path.isEmpty())
        return false;
    try {
        while (!m_file->PutInPlace(QFileInfo(name).fileName(), maker::WholeFile::Existing::Keep))
            if (!nextFree(name))
                return false;
    } catch (const maker::EZYNError& e) {
        m_error = e.message();
        return false;
    }
    m_path.clear();
    return true;
}

} // namespace runner
