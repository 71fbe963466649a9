// Gives a test program, and every program it starts, an engine root of its own (the root of the
// embedded engine's configuration and lock folder, platform/firebird/EmbeddedEngine.h), made before
// main and removed at its end: a test never shares the engine state of the user who runs it, nor of
// another test, so a test program killed inside the engine can hold back neither. The root of a test
// program that was killed (it could not remove it) goes with the next test program that starts.
//
// Compiled into every program that links testing_firebird (the test programs, their probes, the
// benchmarks). A program started by a test finds the variable set and keeps its test's root.
#include "platform/firebird/EmbeddedEngine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A test program holds a lock on its root's folder for as long as it runs.
const QString kRootPrefix = QStringLiteral("zyn719-test-root-");

// Locks the folder for as long as this process runs (or the descriptor is closed); -1 when it cannot.
int lockedFolder(const QByteArray& path, int how)
{
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0 && ::flock(folder, how) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// Removes the roots, among this user's, whose test programs have ended without removing them.
void removeLeftRoots(const QDir& temp)
{
    for (const QString& name : temp.entryList({kRootPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = temp.filePath(name);
        const int folder = lockedFolder(QFile::encodeName(path), LOCK_EX | LOCK_NB);
        if (folder < 0)
            continue; // its test program runs
        struct stat st {};
        if (::fstat(folder, &st) == 0 && st.st_uid == ::getuid())
            QDir(path).removeRecursively();
        ::close(folder);
    }
}

[[noreturn]] void fail(const char* what)
{
    std::perror(what);
    std::abort();
}

class OwnEngineRoot {
public:
    OwnEngineRoot()
    {
        if (!qEnvironmentVariableIsEmpty(platform::firebird::kTestEngineRootVariable))
            return;
        const QDir temp(QDir::tempPath());
        removeLeftRoots(temp);
        // Made under another name, locked, and only then given the name the clean-up looks for.
        QByteArray made = QFile::encodeName(temp.filePath(QLatin1Char('.') + kRootPrefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(made.data())) // 0700, the user's own
            fail("a test engine root cannot be made");
        m_lock = lockedFolder(made, LOCK_EX);
        const QByteArray folder = QFile::encodeName(temp.filePath(kRootPrefix)) + made.right(6);
        if (m_lock < 0 || ::rename(made.constData(), folder.constData()) != 0)
            fail("a test engine root cannot be put in place");
        m_folder = QFile::decodeName(folder);
        m_maker = ::getpid();
        qputenv(platform::firebird::kTestEngineRootVariable, folder);
    }
    ~OwnEngineRoot()
    {
        // Not by a child that was forked from a test and ends through exit().
        if (!m_folder.isEmpty() && ::getpid() == m_maker) {
            QDir(m_folder).removeRecursively();
            ::close(m_lock);
        }
    }
    OwnEngineRoot(const OwnEngineRoot&) = delete;
    OwnEngineRoot& operator=(const OwnEngineRoot&) = delete;

private:
    QString m_folder;
    int m_lock = -1;
    pid_t m_maker = 0;
};

const OwnEngineRoot ownEngineRoot;

} // namespace
