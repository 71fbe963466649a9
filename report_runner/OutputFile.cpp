#include "report_runner/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// The path under which the kernel opens the file of a descriptor itself, whatever its names are now.
QByteArray descriptorPath(int fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the name in the folder is the open file itself: not a link to it, nor another file.
bool namesFile(int folder, const QByteArray& name, int file)
{
    struct stat atName, opened;
    return ::fstatat(folder, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0
           && S_ISREG(opened.st_mode) && sameFile(atName, opened);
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

} // namespace

OutputFile::OutputFile(const QString& folder)
{
    m_folder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = systemError();
        return;
    }
    // The folder is locked while a run makes its file there or removes what stopped runs left, so
    // that a file is locked by its run before another run can look at it. Nothing is removed where
    // the folder cannot be locked.
    const bool locked = ::flock(m_folder, LOCK_EX) == 0;
    if (locked)
        removeLeftFiles(m_folder);
    make();
    if (locked)
        ::flock(m_folder, LOCK_UN);
}

void OutputFile::make()
{
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = kPartPrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + kPartSuffix;
        const int file = ::openat(m_folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemError();
            return;
        }
        ::flock(file, LOCK_EX);
        m_file = file;
        m_hidden = name;
        // The user's documents are the user's alone, whatever the file mask says.
        if (::fchmod(file, 0600) != 0) {
            m_error = systemError();
            return;
        }
        const QByteArray path = descriptorPath(file);
        struct stat viaPath, opened;
        if (::stat(path.constData(), &viaPath) != 0 || ::fstat(file, &opened) != 0 || !sameFile(viaPath, opened)) {
            m_error = QStringLiteral("the file being written cannot be reached through its descriptor (%1)")
                          .arg(QString::fromLatin1(path));
            return;
        }
        m_path = QString::fromLatin1(path);
        return;
    }
    m_error = QStringLiteral("no free name for the file being written");
    return;
}

OutputFile::~OutputFile()
{
    if (m_file >= 0) {
        removeHiddenName();
        ::close(m_file);
    }
    if (m_folder >= 0)
        ::close(m_folder);
}

bool OutputFile::hiddenNameIsOurs() const { return !m_hidden.isEmpty() && namesFile(m_folder, m_hidden, m_file); }

void OutputFile::removeHiddenName()
{
    // A name someone else put there instead is not ours to remove.
    if (hiddenNameIsOurs())
        ::unlinkat(m_folder, m_hidden.constData(), 0);
    m_hidden.clear();
}

OutputFile::Outcome OutputFile::putAs(const QByteArray& name)
{
    // A link from the descriptor puts this very file under the name, and only while the name is free.
    if (::linkat(AT_FDCWD, descriptorPath(m_file).constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return Outcome::Placed;
    if (errno == EEXIST)
        return Outcome::Taken;
    if (struct stat opened; ::fstat(m_file, &opened) == 0 && opened.st_nlink == 0) {
        // Someone removed or replaced its hidden name: a file without a name cannot be given one.
        m_error = QStringLiteral("the file being written was taken out of the folder under its hidden name %1")
                      .arg(QString::fromLocal8Bit(m_hidden));
        return Outcome::Failed;
    }
    // A file system without links: the name is taken while free, then the hidden file renamed onto it,
    // once it is sure that the hidden name is still this file.
    const int claimed = ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claimed < 0) {
        if (errno == EEXIST)
            return Outcome::Taken;
        m_error = systemError();
        return Outcome::Failed;
    }
    ::close(claimed);
    if (!hiddenNameIsOurs()) {
        m_error = QStringLiteral("the file being written was replaced under its hidden name %1").arg(QString::fromLocal8Bit(m_hidden));
        ::unlinkat(m_folder, name.constData(), 0);
        return Outcome::Failed;
    }
    if (::renameat(m_folder, m_hidden.constData(), m_folder, name.constData()) == 0) {
        m_hidden.clear();
        return Outcome::Placed;
    }
    m_error = systemError();
    ::unlinkat(m_folder, name.constData(), 0);
    return Outcome::Failed;
}

bool OutputFile::Place(QString& name, const std::function<bool(QString&)>& nextFree)
{
    if (m_path.isEmpty())
        return false;
    for (;;) {
        switch (putAs(QFile::encodeName(QFileInfo(name).fileName()))) {
        case Outcome::Placed:
            removeHiddenName(); // the report keeps its own name only
            m_path.clear();
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::Taken:
            if (!nextFree(name))
                return false;
        }
    }
}

} // namespace runner
