/*
 * Writes a new file so that it appears under its final name only once it is whole. The constructor
 * opens the folder and makes the file inside it, with no name where the file system allows that
 * and under a random hidden name otherwise. PutInPlace then gives it the wanted name, by a hard
 * link or, failing that, by renaming the hidden name. An identity taken from stat data guards the
 * steps that remove or rename the hidden name, so that another program's file put there is left
 * alone.
 */
#include "maker/WholeFile.h"
#include "maker/EZYNError.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maker {

namespace {

constexpr mode_t kOwnerOnly = 0600;
// Replacing a file takes at least two tries: the first link meets the old file and removes it, the
// second takes the freed name.
constexpr int kPlaceTries = 20;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Errors that say the file system makes no file without a name.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT; }
// Errors that say the file system (or the missing /proc) links no descriptor's file under a name.
bool noLinks(int error) { return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK || error == ENOENT; }

} // namespace

FileIdentity IdentityOf(const struct stat& st)
{
    // Size and time are carried beside device and inode, so a file written to since, or a new one
    // that got a reused inode number, gives a different identity. The seconds are widened before
    // multiplying: 1 s and 5 ns give 1000000005.
    return {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, true};
}

FileIdentity IdentityOf(const QString& path)
{
    struct stat st;
    // lstat looks at a link itself, so a link put in a file's place does not pass for the file it
    // points to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return IdentityOf(st);
}

namespace {

QString whyNotReplaceable(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a plain file");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another account");
    if (st.st_nlink > 1)
        return QStringLiteral("it has other names (hard links)");
    return {};
}

} // namespace

// A missing file gives the empty text, since there is nothing to replace; any other failure to
// look counts as a reason against.
QString WhyNotReplaceable(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("it cannot be looked at: %1").arg(systemError(errno));
    return whyNotReplaceable(st);
}

bool RemoveIfSame(const QString& path, const FileIdentity& identity)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0 || !(IdentityOf(st) == identity) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(name.constData()) == 0;
}

WholeFile::WholeFile(const QString& folder, const QString& hiddenPrefix, Made made) : m_folder(QDir(folder).absolutePath())
{
    // The error comes in as a number because close may change errno. Callers close m_dir first: a
    // constructor that throws gets no destructor call.
    const auto fail = [&](int error) {
        throw EZYNError(QStringLiteral("No file can be written in the folder %1: %2").arg(QDir::toNativeSeparators(m_folder), systemError(error)));
    };
    // Later steps name files relative to this descriptor, so they stay in the same folder even if
    // its path is renamed meanwhile.
    m_dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0)
        fail(errno);
    if (made == Made::Unnamed) {
        m_fd = ::openat(m_dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
        // An error that only means unnamed files are not supported leaves m_fd negative, and the
        // loop below makes a named file instead.
        if (m_fd < 0 && !noUnnamedFiles(errno)) {
            const int error = errno;
            ::close(m_dir);
            fail(error);
        }
    }
    for (int tries = 0; m_fd < 0 && tries < 100; ++tries) {
        const QString name = hiddenPrefix + QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral(".part");
        // O_EXCL makes the call fail on a name already taken, so no existing file is opened; only
        // that failure draws another random name.
        m_fd = ::openat(m_dir, QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
        if (m_fd >= 0)
            m_hiddenName = name;
        else if (errno != EEXIST) {
            const int error = errno;
            ::close(m_dir);
            fail(error);
        }
    }
    if (m_fd < 0) {
        ::close(m_dir);
        fail(EEXIST);
    }
    ::fchmod(m_fd, kOwnerOnly); // whatever the user's file mask: the user's own, as every document
    // DontCloseHandle leaves the descriptor with this class, which still needs it after the device
    // is closed.
    if (!m_device.open(m_fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        ::close(m_fd);
        ::close(m_dir);
        throw EZYNError(QStringLiteral("No file can be written in the folder %1: %2")
                            .arg(QDir::toNativeSeparators(m_folder), m_device.errorString()));
    }
}

WholeFile::~WholeFile()
{
    // Closing writes out what is buffered, so the size and time compared below are final. A file
    // without a name needs no removal: it vanishes with its last descriptor.
    m_device.close();
    if (!m_placed && !m_hiddenName.isEmpty()) {
        struct stat mine, named;
        if (::fstat(m_fd, &mine) == 0 && ::fstatat(m_dir, QFile::encodeName(m_hiddenName).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && IdentityOf(mine) == IdentityOf(named))
            ::unlinkat(m_dir, QFile::encodeName(m_hiddenName).constData(), 0);
    }
    ::close(m_fd);
    ::close(m_dir);
}

FileIdentity WholeFile::identity()
{
    // Buffered bytes would change size and time later, so they go out before the identity is
    // taken.
    m_device.flush();
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

// Raises, naming it and why, when what holds the name may not be replaced (WhyNotReplaceable).
void WholeFile::refuseUnreplaceable(const QByteArray& name) const
{
    struct stat held;
    if (::fstatat(m_dir, name.constData(), &held, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const QString why = whyNotReplaceable(held);
    if (!why.isEmpty())
        throw EZYNError(QStringLiteral("The file %1 was not overwritten: %2.")
                            .arg(QDir::toNativeSeparators(m_folder + u'/' + QFile::decodeName(name)), why));
}

// Links the descriptor's file under the name: 0, or the error.
int WholeFile::linkAs(const QByteArray& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    // The /proc entry is a symbolic link to the open file; AT_SYMLINK_FOLLOW makes linkat link
    // that file and not the entry.
    return ::linkat(AT_FDCWD, self, m_dir, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Renames the hidden name onto the name, once it is checked to be still this file: 0, or the error.
int WholeFile::renameAs(const QByteArray& name, Existing existing)
{
    const QByteArray hidden = QFile::encodeName(m_hiddenName);
    struct stat named;
    if (::fstatat(m_dir, hidden.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !(IdentityOf(named) == identity()))
        throw EZYNError(QStringLiteral("The file %1 cannot be written: what was written under %2 was replaced meanwhile")
                            .arg(QDir::toNativeSeparators(m_folder + u'/' + QFile::decodeName(name)), m_hiddenName));
    if (existing == Existing::Replace)
        refuseUnreplaceable(name);
    // With Keep the kernel itself refuses a taken name with EEXIST, leaving no gap between a check
    // and the rename.
    const unsigned flags = existing == Existing::Keep ? RENAME_NOREPLACE : 0;
    return ::renameat2(m_dir, hidden.constData(), m_dir, name.constData(), flags) == 0 ? 0 : errno;
}

bool WholeFile::PutInPlace(const QString& name, Existing existing)
{
    // A slash or a dot name would lead out of the opened folder or name a folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw EZYNError(QStringLiteral("\"%1\" is not a file name").arg(name));
    // All content must reach the file before it gets its name, or readers could see it cut short.
    if (!m_device.flush())
        throw EZYNError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(m_folder + u'/' + name), m_device.errorString()));
    const QByteArray target = QFile::encodeName(name);
    int error = 0;
    for (int tries = 0; tries < kPlaceTries; ++tries) {
        error = linkAs(target);
        if (error == EEXIST && existing == Existing::Replace) {
            // What has the name goes when it is a plain file of the user's own with no other name; it
            // is looked at again each time another program puts something there before the link is made.
            refuseUnreplaceable(target);
            if (::unlinkat(m_dir, target.constData(), 0) != 0 && errno != ENOENT) {
                error = errno;
                break;
            }
            continue;
        }
        // Only a file with a hidden name can fall back to renaming; for an unnamed one the link
        // error stands and is raised below.
        if (error != 0 && noLinks(error) && !m_hiddenName.isEmpty())
            error = renameAs(target, existing);
        break;
    }
    // m_placed stays unset here, so the file is intact and can be offered under another name.
    if (error == EEXIST && existing == Existing::Keep)
        return false;
    if (error != 0)
        throw EZYNError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(m_folder + u'/' + name), systemError(error)));
    m_placed = true;
    if (!m_hiddenName.isEmpty()) {
        // Linked: the hidden name goes, while it is still this file (after a rename it is gone).
        struct stat named;
        const QByteArray hidden = QFile::encodeName(m_hiddenName);
        if (::fstatat(m_dir, hidden.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(named) == identity())
            ::unlinkat(m_dir, hidden.constData(), 0);
    }
    return true;
}

} // namespace maker
