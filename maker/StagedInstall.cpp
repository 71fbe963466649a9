#include "maker/StagedInstall.h"

#include "maker/ZYNFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maker {

namespace {

const QString kWorkPrefix = QStringLiteral(".qulLoad-");
const QString kJournal = QStringLiteral("journal");
const QString kUndo = QStringLiteral("undo"); // present once the install is being undone

QByteArray Native(const QString& path) { return QFile::encodeName(path); }
QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool Exists(const QString& path)
{
    struct stat info;
    return ::lstat(Native(path).constData(), &info) == 0;
}

QString FolderOf(const QString& relative)
{
    const int slash = int(relative.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : relative.left(slash);
}

QString NameOf(const QString& relative) { return relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1); }

// What an install moves: its files, and the folders it makes (parents first).
struct Journal {
    QStringList folders;
    QStringList files;
};

void WriteJournal(const QString& work, const Journal& journal)
{
    QByteArray text;
    for (const QString& folder : journal.folders)
        text += "d " + folder.toUtf8().toPercentEncoding("/") + '\n';
    for (const QString& file : journal.files)
        text += "f " + file.toUtf8().toPercentEncoding("/") + '\n';
    // Written beside and renamed into place: a journal is there whole or not at all.
    QSaveFile file(work + kJournal);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EZYNError(QStringLiteral("The journal of the install in %1 cannot be written: %2").arg(work, file.errorString()));
}

// A journal path names a file or folder below the target: no absolute path, and no empty, "." or ".."
// part (the install writes none; a journal that holds one was not written by it).
bool BelowTarget(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// False when the working folder has no journal. A journal that names a path outside the target is
// refused whole: nothing of it is finished or undone.
bool ReadJournal(const QString& work, Journal& journal)
{
    QFile file(work + kJournal);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return false;
        throw EZYNError(QStringLiteral("The journal of the install in %1 cannot be read: %2").arg(work, file.errorString()));
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.size() < 3)
            continue;
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(2)));
        if (!BelowTarget(path))
            throw EZYNError(QStringLiteral("The journal of the install in %1 names \"%2\", which is not inside the folder; "
                                           "the install is left as it is")
                                .arg(work, path));
        (line.startsWith("d ") ? journal.folders : journal.files) << path;
    }
    return true;
}

void RemoveJournal(const QString& work)
{
    if (::unlink(Native(work + kJournal).constData()) != 0 && errno != ENOENT)
        throw EZYNError(QStringLiteral("The journal of the install in %1 cannot be removed: %2").arg(work, SystemError(errno)));
}

void MarkUndo(const QString& work)
{
    const int fd = ::open(Native(work + kUndo).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// The folders below the target, opened one part at a time without following a link.
class TargetFolders {
public:
    explicit TargetFolders(const QString& target) : m_target(target)
    {
        m_root = ::open(Native(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_root < 0)
            throw EZYNError(QStringLiteral("The folder %1 cannot be opened: %2").arg(target, SystemError(errno)));
    }
    ~TargetFolders()
    {
        for (const int fd : std::as_const(m_open))
            ::close(fd);
        ::close(m_root);
    }
    TargetFolders(const TargetFolders&) = delete;
    TargetFolders& operator=(const TargetFolders&) = delete;

    // The folder at the relative path (empty: the target itself), made when missing and `make`;
    // -1 when it is missing and not made.
    int folder(const QString& relative, bool make)
    {
        if (relative.isEmpty())
            return m_root;
        if (const auto it = m_open.constFind(relative); it != m_open.constEnd())
            return *it;
        const int parent = folder(FolderOf(relative), make);
        if (parent < 0)
            return -1;
        const QByteArray name = Native(NameOf(relative));
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(parent, name.constData(), flags);
        if (fd < 0 && errno == ENOENT) {
            if (!make)
                return -1;
            if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST)
                throw EZYNError(QStringLiteral("The folder %1 cannot be made: %2").arg(m_target + relative, SystemError(errno)));
            fd = ::openat(parent, name.constData(), flags);
        }
        if (fd < 0) {
            const int error = errno;
            struct stat info;
            if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                throw EZYNError(QStringLiteral("%1 is a symbolic link: nothing is written through it").arg(m_target + relative));
            if (error == ENOTDIR)
                throw EZYNError(QStringLiteral("The folder %1 cannot be made: a file has that name").arg(m_target + relative));
            throw EZYNError(QStringLiteral("The folder %1 cannot be opened: %2").arg(m_target + relative, SystemError(error)));
        }
        m_open.insert(relative, fd);
        return fd;
    }

    // Removes a folder made by the install when it is empty; false with errno when it stays.
    bool removeFolder(const QString& relative)
    {
        const int parent = folder(FolderOf(relative), false);
        if (parent < 0)
            return true;
        if (const auto it = m_open.find(relative); it != m_open.end()) {
            ::close(*it);
            m_open.erase(it);
        }
        return ::unlinkat(parent, Native(NameOf(relative)).constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    }

private:
    QString m_target;
    int m_root = -1;
    QHash<QString, int> m_open;
};

// The moves of one install, each of which can be done again or undone from what is on disk.
class Mover {
public:
    Mover(const QString& work, const QString& target) : m_work(work), m_target(target), m_folders(target) {}

    // Puts the new file in place, moving the one it replaces aside first. Nothing when it was
    // placed already.
    void place(const QString& relative)
    {
        const QString from = fresh(relative);
        if (!Exists(from))
            return;
        const int folder = m_folders.folder(FolderOf(relative), true);
        const QByteArray name = Native(NameOf(relative));
        struct stat info;
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(info.st_mode))
                throw EZYNError(QStringLiteral("%1 cannot be replaced: it is a folder").arg(m_target + relative));
            const QString backup = previous(relative);
            if (!Exists(backup)) {
                makePreviousFolder(FolderOf(relative));
                if (::renameat(folder, name.constData(), AT_FDCWD, Native(backup).constData()) != 0)
                    throw EZYNError(QStringLiteral("%1 cannot be moved to %2: %3").arg(m_target + relative, backup, SystemError(errno)));
            }
        }
        if (::renameat(AT_FDCWD, Native(from).constData(), folder, name.constData()) != 0)
            throw EZYNError(QStringLiteral("%1 cannot be moved to %2: %3").arg(from, m_target + relative, SystemError(errno)));
    }

    // Takes every move back, last first, and removes the folders the install made; returns what
    // could not be put back.
    QStringList undo(const Journal& journal)
    {
        QStringList left;
        for (auto it = journal.files.crbegin(); it != journal.files.crend(); ++it) {
            try {
                unplace(*it);
            } catch (const EZYNError& e) {
                left << e.message();
            }
        }
        for (auto it = journal.folders.crbegin(); it != journal.folders.crend(); ++it) {
            try {
                if (!m_folders.removeFolder(*it))
                    left << QStringLiteral("%1 (%2)").arg(m_target + *it, SystemError(errno));
            } catch (const EZYNError& e) {
                left << e.message();
            }
        }
        return left;
    }

private:
    QString fresh(const QString& relative) const { return m_work + QStringLiteral("new/") + relative; }
    QString previous(const QString& relative) const { return m_work + QStringLiteral("previous/") + relative; }

    // Each step is a rename that leaves a state the rules read rightly, so that an undo killed on
    // the way can be done again: the new file goes back to new/ (never placed), then the previous one
    // comes back from previous/.
    void unplace(const QString& relative)
    {
        const QString from = fresh(relative), backup = previous(relative);
        const bool placed = !Exists(from);
        const bool replaced = Exists(backup);
        if (!placed && !replaced)
            return; // never touched
        const int folder = m_folders.folder(FolderOf(relative), replaced);
        if (folder < 0)
            return; // the new file's folder is gone, and the file with it
        const QByteArray name = Native(NameOf(relative));
        if (placed) {
            struct stat info;
            if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(info.st_mode))
                    throw EZYNError(QStringLiteral("%1 (a folder has taken its place)").arg(m_target + relative));
                QDir().mkpath(FolderOf(from));
                if (::renameat(folder, name.constData(), AT_FDCWD, Native(from).constData()) != 0)
                    throw EZYNError(QStringLiteral("%1 (%2)").arg(m_target + relative, SystemError(errno)));
            }
        }
        if (replaced && ::renameat(AT_FDCWD, Native(backup).constData(), folder, name.constData()) != 0)
            throw EZYNError(QStringLiteral("%1 (%2)").arg(m_target + relative, SystemError(errno)));
    }

    void makePreviousFolder(const QString& relative)
    {
        if (m_previousFolders.contains(relative))
            return;
        if (!QDir().mkpath(previous(relative)))
            throw EZYNError(QStringLiteral("The folder for the previous files of %1 cannot be made").arg(m_target + relative));
        m_previousFolders.insert(relative);
    }

    QString m_work, m_target;
    TargetFolders m_folders;
    QSet<QString> m_previousFolders;
};

// The folders the paths need that are not there yet, parents first. Throws for a link or a file
// on the way.
QStringList FoldersToMake(const QString& target, const QStringList& relativePaths)
{
    QStringList missing;
    QSet<QString> seen;
    for (const QString& path : relativePaths) {
        if (const QString link = LinkOnTheWay(target, path); !link.isEmpty())
            throw EZYNError(QStringLiteral("%1 is a symbolic link: nothing is written through it").arg(link));
        QString folder;
        for (const QString& part : FolderOf(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            folder += (folder.isEmpty() ? QString() : QStringLiteral("/")) + part;
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            struct stat info;
            if (::lstat(Native(target + folder).constData(), &info) != 0)
                missing << folder;
            else if (!S_ISDIR(info.st_mode))
                throw EZYNError(QStringLiteral("The folder %1 cannot be made: a file has that name").arg(target + folder));
        }
    }
    return missing;
}

// Finishes or undoes the install of one working folder; returns what could not be put right.
QStringList Recover(const QString& work, const QString& target)
{
    Journal journal;
    if (!ReadJournal(work, journal))
        return {}; // killed before the first move: the target was never touched
    Mover mover(work, target);
    if (!Exists(work + kUndo)) {
        try {
            for (const QString& path : std::as_const(journal.files))
                mover.place(path);
            RemoveJournal(work);
            return {};
        } catch (const EZYNError&) {
            MarkUndo(work); // it cannot be finished: take it back
        }
    }
    const QStringList left = mover.undo(journal);
    if (left.isEmpty())
        RemoveJournal(work);
    return left;
}

} // namespace

FolderLock::FolderLock(const QString& folder, Mode mode)
{
    m_fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | (mode == Try ? LOCK_NB : 0));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstallWork::InstallWork(const QString& target) : m_target(FixTrailingBackslash(target, 0))
{
    QByteArray name = Native(m_target + kWorkPrefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(name.data()))
        throw EZYNError(QStringLiteral("No working folder can be made in %1: %2").arg(m_target, SystemError(errno)));
    m_path = QFile::decodeName(name) + QLatin1Char('/');
    if (!QDir().mkpath(fresh()))
        throw EZYNError(QStringLiteral("No working folder can be made in %1").arg(m_path));
}

InstallWork::~InstallWork()
{
    if (!Exists(m_path + kJournal))
        QDir(m_path).removeRecursively();
}

void MoveIntoPlace(const InstallWork& work, const QStringList& relativePaths)
{
    Journal journal{FoldersToMake(work.target(), relativePaths), relativePaths};
    WriteJournal(work.path(), journal);
    Mover mover(work.path(), work.target());
    try {
        for (const QString& path : relativePaths)
            mover.place(path);
    } catch (const EZYNError& e) {
        MarkUndo(work.path());
        const QStringList left = mover.undo(journal);
        if (!left.isEmpty())
            throw EZYNError(e.message() + QStringLiteral("; these could not be put back as they were: ") + left.join(QStringLiteral(", ")));
        RemoveJournal(work.path());
        throw;
    }
    RemoveJournal(work.path());
}

QString LinkOnTheWay(const QString& target, const QString& relativePath)
{
    const QString root = FixTrailingBackslash(target, 0);
    QString folder = root;
    for (const QString& part : FolderOf(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += part;
        struct stat info;
        if (::lstat(Native(folder).constData(), &info) != 0)
            return {}; // missing from here on: made as real folders
        if (S_ISLNK(info.st_mode))
            return folder;
        folder += QLatin1Char('/');
    }
    return {};
}

QStringList RecoverInstalls(const QString& target, FolderLock::Mode mode)
{
    const QString root = FixTrailingBackslash(target, 0);
    const FolderLock lock(root, mode);
    if (!lock.held())
        return {}; // no such folder, or (Try) its installer is at work
    QStringList problems;
    const QStringList works = QDir(root).entryList({kWorkPrefix + QLatin1Char('*')},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : works) {
        const QString work = root + name + QLatin1Char('/');
        try {
            const QStringList left = Recover(work, root);
            if (!left.isEmpty()) {
                problems << left;
                continue;
            }
        } catch (const EZYNError& e) {
            problems << e.message();
            continue;
        }
        if (!QDir(work).removeRecursively())
            problems << QStringLiteral("The working folder %1 could not be removed").arg(work);
    }
    return problems;
}

} // namespace maker
