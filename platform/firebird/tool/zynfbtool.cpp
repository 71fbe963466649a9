// zynfbtool: runs one of the Firebird engine's own tools (isql-fb, gfix, gbak, gstat) on a company
// database through the embedded engine, as the programs of the suite run it.
//
//   zynfbtool <tool> [argument...]
//
// The tool runs with the suite's configuration root of this user (EmbeddedEngine.h), prepared as
// the programs prepare it: shared mode, and the lock folder of the suite's programs, so that its
// engine shares their locks on the database. And it runs with the recovery of the engine's shared
// mutexes (libzynfbrecovery.so beside this program, loaded into the tool before the C library):
// killed inside the engine, the tool holds none of the programs back, and a lock table the tool made
// stays recoverable for the programs that go on using it after the tool has ended. A tool run
// without it is neither.
//
// Each file among the tool's arguments (its database, as a rule) is marked as the programs mark the
// databases they open, for the tool's life: a tool started with another engine folder than the
// programs that have the database open (another runtime or settings folder in its environment) is
// refused it, instead of changing it unaware of their locks.
//
// The program becomes the tool, whose exit status it is. It ends with 1 when the root cannot be
// prepared, the recovery is missing or a database is refused, and with 127 when the tool cannot be
// started.
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/FbError.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kRecovery[] = "libzynfbrecovery.so";

// Adds `entry` before what the environment variable holds already, `separator` between them.
void prepend(const char* variable, const QByteArray& entry, char separator)
{
    const QByteArray current = qgetenv(variable);
    qputenv(variable, current.isEmpty() ? entry : entry + separator + current);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zynfbtool <tool> [argument...]\n"
                             "runs a Firebird tool (isql-fb, gfix, gbak, gstat) through the suite's embedded engine\n");
        return 1;
    }
    std::vector<std::unique_ptr<platform::firebird::EngineClaim>> claims;
    try {
        // FIREBIRD and FIREBIRD_LOCK name the root and its lock folder from here on.
        const quint32 generation = platform::firebird::PrepareEmbeddedEngine();
        for (int i = 2; i < argc; ++i) {
            if (QFileInfo(QFile::decodeName(argv[i])).isFile()) {
                claims.push_back(std::make_unique<platform::firebird::EngineClaim>(argv[i], generation));
                claims.back()->KeepAcrossExec();
            }
        }
    } catch (const platform::firebird::FbError& e) {
        std::fprintf(stderr, "zynfbtool: %s\n", e.what());
        return 1;
    }
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QByteArray libraryFolder = QFile::encodeName(folder);
    if (!QFileInfo(folder + QLatin1Char('/') + QLatin1String(kRecovery)).isFile() || libraryFolder.contains(':')) {
        std::fprintf(stderr, "zynfbtool: the recovery of the engine's shared locks, %s, is not in %s (or that folder's "
                             "name holds a colon, which the loader cannot take)\n",
                     kRecovery, libraryFolder.constData());
        return 1;
    }
    // The loader splits LD_PRELOAD at blanks, which a folder's name may hold: the library goes by its
    // name, found through LD_LIBRARY_PATH.
    prepend("LD_LIBRARY_PATH", libraryFolder, ':');
    prepend("LD_PRELOAD", kRecovery, ':');
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "zynfbtool: %s cannot be started: %s\n", argv[1], std::strerror(errno));
    return 127;
}
