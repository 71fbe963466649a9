#include "report_runner/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace runner {

namespace {

const QString kPartPrefix = QStringLiteral(".zynreprun-");
const QString kPartSuffix = QStringLiteral(".part");

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The folder, locked while a run makes its file there or removes what stopped runs left, so that a
// file is locked by its run before another run can look at it. Nothing is locked (and nothing is
// removed) where the folder cannot be locked.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_folder(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_locked = m_folder >= 0 && ::flock(m_folder, LOCK_EX) == 0;
    }
    ~FolderLock()
    {
        if (m_folder >= 0)
            ::close(m_folder); // and unlocked
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return m_locked; }

private:
    int m_folder;
    bool m_locked = false;
};

// Removes the files of runs that ended before placing them: no run holds their lock any more.
void removeLeftFiles(const QDir& folder)
{
    const QStringList left = folder.entryList({kPartPrefix + QLatin1Char('*') + kPartSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : left) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        if (::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(file);
    }
}

} // namespace

OutputFile::OutputFile(const QString& folder)
{
    const QDir dir(folder);
    const FolderLock lock(folder);
    if (lock.locked())
        removeLeftFiles(dir);
    for (int tries = 0; tries < 100 && m_path.isEmpty(); ++tries) {
        const QString path = dir.filePath(kPartPrefix + QString::number(QRandomGenerator::system()->generate64(), 36) + kPartSuffix);
        // Made as the report itself would be (the user's file mask applies), so placing changes no mode.
        const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemError();
            return;
        }
        ::flock(file, LOCK_EX);
        m_lock = file;
        m_path = path;
    }
    if (m_path.isEmpty())
        m_error = QStringLiteral("no free name for the file being written");
}

OutputFile::~OutputFile()
{
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    if (m_lock >= 0)
        ::close(m_lock);
}

OutputFile::Outcome OutputFile::putAs(const QString& name)
{
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(name);
    // A link puts the whole file under the name only while the name is free.
    if (::link(from.constData(), to.constData()) == 0)
        return Outcome::Placed;
    if (errno == EEXIST)
        return Outcome::Taken;
    // A file system without links: the name is taken while free, then the file renamed onto it.
    const int claimed = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claimed < 0) {
        if (errno == EEXIST)
            return Outcome::Taken;
        m_error = systemError();
        return Outcome::Failed;
    }
    ::close(claimed);
    if (::rename(from.constData(), to.constData()) == 0)
        return Outcome::Placed;
    m_error = systemError();
    ::unlink(to.constData());
    return Outcome::Failed;
}

bool OutputFile::Place(QString& name, const std::function<bool(QString&)>& nextFree)
{
    if (m_path.isEmpty())
        return false;
    for (;;) {
        switch (putAs(name)) {
        case Outcome::Placed:
            ::unlink(QFile::encodeName(m_path).constData()); // the report keeps its own name only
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
