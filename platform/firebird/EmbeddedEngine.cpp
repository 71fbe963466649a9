#include "platform/firebird/EmbeddedEngine.h"

#include "platform/firebird/FbError.h"

#include "maker/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::firebird {

namespace {

// The client reads firebird.conf from its root and finds the rest (plugins, messages, the security
// database, the character sets' configuration) in the installation's own folders, except the one
// module that configuration names under the root: the character sets' library.
const QString kCharacterSets = QStringLiteral("intl/libfbintl.so");
const QByteArray kConfiguration = "# The embedded engine of the ZYN719 programs: they share one database at a time.\n"
                                  "ServerMode = SuperClassic\n"
                                  "# A killed program's locks are found and freed within 2 seconds.\n"
                                  "DeadlockTimeout = 2\n";

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

std::mutex& engineMutex()
{
    static std::mutex mutex;
    return mutex;
}
QString preparedRoot;            // the root the client reads, once prepared; guarded by engineMutex()
std::optional<FbError> refused; // why it could not be prepared; guarded too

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

// The folders above a root inside the user's home: each made, open to the user alone, when missing.
void parentFolders(const QString& root)
{
    const QString parent = QFileInfo(root).path();
    if (QFileInfo(parent).isDir())
        return;
    parentFolders(parent);
    if (::mkdir(QFile::encodeName(parent).constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("the folder %1 cannot be made: %2").arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
}

// Whether `path` is a folder of `user`'s own: not a link, owned by the user, open to the user alone.
bool ownFolder(const QString& path, uint user)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user &&
           (st.st_mode & 0777) == 0700;
}

// The pthread calls that mutexes/SharedMutexRecovery.cpp defines: in a program that carries it,
// the engine reaches them instead of the C library's.
void requireMutexRecovery()
{
    void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    for (const char* name : {"pthread_mutex_init", "pthread_mutex_lock", "pthread_mutex_trylock", "pthread_cond_wait",
                             "pthread_cond_timedwait"}) {
        if (!libc || ::dlsym(RTLD_DEFAULT, name) == ::dlsym(libc, name))
            fail(QStringLiteral("this program was built without the recovery of the engine's shared locks (%1), so "
                                "that a program killed inside the engine would hold the others back")
                     .arg(QString::fromLatin1(name)));
    }
    if (libc)
        ::dlclose(libc);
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

// The lock folder's generation: a number drawn when the folder is made, kept in a file of its own
// there. Put in place whole (a link), so that programs starting at once agree on the first one made.
const QString kGenerationFile = QStringLiteral("zyn719-generation");
constexpr quint32 kGenerations = 1u << 24;

bool readGeneration(const QString& path, quint32& generation)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    generation = QString::fromLatin1(file.read(16)).trimmed().toUInt(&ok, 16);
    return ok && generation < kGenerations;
}

quint32 lockFolderGeneration(const QString& lockFolder)
{
    const QString path = lockFolder + QLatin1Char('/') + kGenerationFile;
    quint32 generation = 0;
    if (readGeneration(path, generation))
        return generation;
    const QString drawn = path + QStringLiteral(".%1").arg(::getpid());
    QFile file(drawn);
    const QByteArray text = QByteArray::number(QRandomGenerator::system()->bounded(kGenerations), 16) + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.setPermissions(kOwnerOnlyFile) ||
        file.write(text) != text.size() || !file.flush())
        fail(QStringLiteral("%1 cannot be written: %2").arg(drawn, file.errorString()));
    file.close();
    const bool placed = ::link(QFile::encodeName(drawn).constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
    QFile::remove(drawn);
    if (!placed || !readGeneration(path, generation))
        fail(QStringLiteral("%1 cannot be written").arg(path));
    return generation;
}

// The engine's trace configuration is a file "fb_trace_*" of the lock folder, named in the engine's
// shared memory "fb12_trace"; the last engine to let go of that memory removes both. An engine
// killed while it uses them leaves the count of their users too high, so both stay when the other
// engines end: the next engine to map the memory starts it afresh with a file of its own, and the
// old file is left for good. While no engine maps the memory, every such file is left over: with
// the engines' lock on making and mapping their shared memories ("fb_init") held, so that none can
// start to, and the memory's own lock free, they are removed.
void removeLeftOverTraceFiles(const QString& lockFolder)
{
    const auto lockFile = [&](const char* name) {
        return ::open(QFile::encodeName(lockFolder + QLatin1Char('/') + QLatin1String(name)).constData(), O_RDONLY | O_CLOEXEC);
    };
    const int making = lockFile("fb_init");
    if (making < 0)
        return; // no engine has run here
    if (::flock(making, LOCK_EX | LOCK_NB) == 0) { // else an engine is mapping memory: next time
        const int memory = lockFile("fb12_trace");
        if (memory < 0 || ::flock(memory, LOCK_EX | LOCK_NB) == 0) {
            const QDir folder(lockFolder);
            for (const QString& name : folder.entryList({QStringLiteral("fb_trace_*")}, QDir::Files | QDir::System))
                QFile::remove(folder.filePath(name));
        }
        if (memory >= 0)
            ::close(memory);
    }
    ::close(making); // and its lock with it
}

// Where the marks lie: far beyond any database's end, one byte per generation.
constexpr off_t kMarks = off_t(1) << 62;

// Whether a mark of another open file lies in [start, start + length).
bool markedElsewhere(int file, off_t start, off_t length)
{
    if (length <= 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    return ::fcntl(file, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

} // namespace

EngineClaim::EngineClaim(const QByteArray& databaseFile, quint32 generation)
{
    const int file = ::open(databaseFile.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return; // a server's database ("host:path"), or none: the engine says which
    struct stat st {};
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = kMarks + generation;
    mark.l_len = 1;
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(file, F_OFD_SETLK, &mark) != 0) {
        ::close(file); // not a file, or a file system without locks: nothing to compare with
        return;
    }
    // Marked first, then looked: of two programs starting at once, one at least sees the other.
    if (markedElsewhere(file, kMarks, generation) ||
        markedElsewhere(file, mark.l_start + 1, off_t(kGenerations) - generation - 1)) {
        ::close(file);
        throw FbError(QStringLiteral("The database %1 is open in a program that does not share its locks with this one (a "
                                     "program of another user, or one started before the engine folder %2 was removed). "
                                     "Close that program, or open the database through a server.")
                          .arg(QFile::decodeName(databaseFile), EmbeddedEngineRoot()));
    }
    m_file = file;
}

EngineClaim::~EngineClaim()
{
    if (m_file >= 0)
        ::close(m_file);
}

void EngineClaim::KeepAcrossExec() const
{
    if (m_file >= 0)
        ::fcntl(m_file, F_SETFD, 0);
}

QString EngineRootPlace(uint user, const QString& runtimeFolder, const QString& settingsFolder)
{
    const QString runtime = QDir::cleanPath(runtimeFolder);
    if (QDir::isAbsolutePath(runtime) && ownFolder(runtime, user))
        return runtime + QStringLiteral("/zyn719-firebird");
    return settingsFolder + QStringLiteral("firebird");
}

QString EmbeddedEngineRoot()
{
    const QString forTest = qEnvironmentVariable(kTestEngineRootVariable);
    if (!forTest.isEmpty())
        return forTest;
    return EngineRootPlace(::getuid(), qEnvironmentVariable("XDG_RUNTIME_DIR"), maker::SettingsFolder());
}

bool OpensThroughEmbeddedEngine(const QByteArray& name) { return name.indexOf(':') <= 0; }

QString EmbeddedEngineLockFolder() { return EmbeddedEngineRoot() + QStringLiteral("/lock"); }

quint32 PrepareEmbeddedEngine()
{
    const std::lock_guard<std::mutex> lock(engineMutex());
    if (refused)
        throw *refused;
    if (!preparedRoot.isEmpty()) {
        // The client has read its configuration; the lock folder must still be there for the next database.
        const QString lockFolder = preparedRoot + QStringLiteral("/lock");
        if (!QFileInfo(lockFolder).isDir()) {
            privateFolder(preparedRoot);
            privateFolder(lockFolder);
        }
        return lockFolderGeneration(lockFolder);
    }
    try {
        requireMutexRecovery();
        const QString root = EmbeddedEngineRoot();
        const QString lockFolder = root + QStringLiteral("/lock");
        parentFolders(root);
        privateFolder(root);
        privateFolder(lockFolder);
        removeLeftOverTraceFiles(lockFolder);
        writeConfiguration(root + QStringLiteral("/firebird.conf"), kConfiguration);
        mirrorCharacterSets(root);
        qputenv("FIREBIRD", QFile::encodeName(root));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder));
        preparedRoot = root;
        return lockFolderGeneration(lockFolder);
    } catch (const FbError& e) {
        refused = e;
        throw;
    }
}

QString FirebirdInstallationRoot() { return QStringLiteral(ZYN_FIREBIRD_INSTALLATION_ROOT "/"); }

} // namespace platform::firebird
