#include "platform/firebird/EmbeddedEngine.h"

#include "platform/firebird/FbError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::firebird {

namespace {

// The client reads firebird.conf from its root and finds the rest (plugins, messages, the security
// database, the character sets' configuration) in the installation's own folders, except the one
// module that configuration names under the root: the character sets' library.
const QString kCharacterSets = QStringLiteral("intl/libfbintl.so");
const QByteArray kConfiguration = "# The embedded engine of the ZYN719 programs: they share one database at a time.\n"
                                  "ServerMode = SuperClassic\n";

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

std::mutex& engineMutex()
{
    static std::mutex mutex;
    return mutex;
}
bool prepared = false; // guarded by engineMutex()

[[noreturn]] void fail(const QString& what)
{
    throw FbError(QStringLiteral("The database engine cannot be prepared: %1").arg(what));
}

// A folder of the user's own, open to the user alone: made when missing; refused when something else
// stands under its name (a file, a link, another user's folder), since the engine would keep its
// locks there.
void privateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("the folder %1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (::lstat(name.constData(), &st) != 0)
            fail(QStringLiteral("the folder %1 cannot be read").arg(path));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        fail(QStringLiteral("%1 is not a folder of this user's own").arg(path));
    if ((st.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        fail(QStringLiteral("the folder %1 cannot be made private").arg(path));
}

// Writes the file when it does not hold the content yet, in one step, so that a process starting at
// the same time reads the old file or the new one, never half of one.
void writeConfiguration(const QString& path, const QByteArray& content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyFile) || file.write(content) != content.size() ||
        !file.commit())
        fail(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

// The installation's character-set library in the root, as a file of its own: the engine resolves
// the library's path and looks its character sets up by the root's name, which a symbolic link would
// not keep. A hard link where the file system allows one, else a copy; renewed when the installed
// library changes.
void mirrorCharacterSets(const QString& root)
{
    const QString installed = FirebirdInstallationRoot() + kCharacterSets;
    const QString mirrored = root + QLatin1Char('/') + kCharacterSets;
    struct stat source {}, target {};
    if (::stat(QFile::encodeName(installed).constData(), &source) != 0)
        fail(QStringLiteral("the installation's character sets %1 are missing").arg(installed));
    const bool same = ::stat(QFile::encodeName(mirrored).constData(), &target) == 0 &&
                      ((target.st_dev == source.st_dev && target.st_ino == source.st_ino) ||
                       (target.st_size == source.st_size && target.st_mtim.tv_sec == source.st_mtim.tv_sec));
    if (same)
        return;
    privateFolder(QFileInfo(mirrored).path());
    // Made under a name of its own and renamed into place, so that a process starting at the same
    // time finds the old library or the new one.
    const QString partial = mirrored + QStringLiteral(".%1").arg(::getpid());
    QFile::remove(partial);
    const bool made = ::link(QFile::encodeName(installed).constData(), QFile::encodeName(partial).constData()) == 0 ||
                      (QFile::copy(installed, partial) && [&] {
                          const timespec times[2] = {source.st_atim, source.st_mtim}; // compared above next time
                          return ::utimensat(AT_FDCWD, QFile::encodeName(partial).constData(), times, 0) == 0;
                      }());
    if (!made || ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(mirrored).constData()) != 0) {
        QFile::remove(partial);
        fail(QStringLiteral("%1 cannot be placed in %2").arg(installed, mirrored));
    }
}

} // namespace

QString EmbeddedEngineRoot() { return QStringLiteral("/tmp/zyn719-firebird-%1").arg(::getuid()); }

QString EmbeddedEngineLockFolder() { return EmbeddedEngineRoot() + QStringLiteral("/lock"); }

void PrepareEmbeddedEngine()
{
    const std::lock_guard<std::mutex> lock(engineMutex());
    const QString root = EmbeddedEngineRoot();
    if (prepared) {
        // The client has read its configuration; the lock folder must still be there for the next database.
        if (!QFileInfo(EmbeddedEngineLockFolder()).isDir()) {
            privateFolder(root);
            privateFolder(EmbeddedEngineLockFolder());
        }
        return;
    }
    privateFolder(root);
    privateFolder(EmbeddedEngineLockFolder());
    writeConfiguration(root + QStringLiteral("/firebird.conf"), kConfiguration);
    mirrorCharacterSets(root);
    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(EmbeddedEngineLockFolder()));
    prepared = true;
}

QString FirebirdInstallationRoot() { return QStringLiteral(ZYN_FIREBIRD_INSTALLATION_ROOT "/"); }

} // namespace platform::firebird
