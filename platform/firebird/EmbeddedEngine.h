#pragma once
// How the programs of the suite use the Firebird client library on this machine.
//
// A database path without a server opens through the embedded engine inside the program. Every
// program of the suite (the desktop, the report runner, any other) runs that engine in shared mode
// (SuperClassic), so that they open one company database at the same time, as workstations on a
// server do. The engines of several processes agree through the lock files of one lock folder: all
// of them must use the same one, or two of them would change one database unaware of each other.
// So the client takes its configuration from a root of the suite's own (EngineRootPlace below), the
// user's alone (0700, files 0600), in a folder no other user can make first or replace, found by the
// freedesktop rules as the settings folder is: in the user's runtime folder ($XDG_RUNTIME_DIR) where
// the session gives the user one, else inside the settings folder. It holds firebird.conf, the lock
// folder "lock/" and the installation's character-set library, which the installation's own
// configuration names under the root; plugins (the Engine12 engine), messages and the security
// database stay where the installation keeps them. The first use of the client in a process
// prepares the root. The system's Firebird configuration is not touched. A server's database
// ("host:path") does not need the root: a program connects to a server even when its root cannot be
// prepared.
//
// A program killed inside the engine does not hold the others back: every program of the suite
// carries the recovery of the engine's shared mutexes (mutexes/SharedMutexRecovery.cpp), without
// which the root is refused, and the configuration has the engine look for dead programs' locks
// every 2 seconds (DeadlockTimeout) instead of 10.
//
// A lock folder removed while programs run (a cleaner, a user) is made again by the next
// program, whose engine would then keep locks of its own beside the older programs' for the same
// database. So each lock folder has a generation, and a program marks each database file it opens
// with the generation of its lock folder (an open-file-description lock at a far offset, which the
// engine's own locks of the file ignore); a program finding another generation's mark on the file
// refuses it. The same keeps out another user's program, whose engine has locks of its own too, and
// a program of this user with another root (one started outside the session, without its runtime
// folder).
#include <QByteArray>
#include <QString>

namespace platform::firebird {

// The suite's configuration root for the user running this process, and its lock folder.
QString EmbeddedEngineRoot();
QString EmbeddedEngineLockFolder();

// Where the root of `user` lies: "<runtimeFolder>/zyn719-firebird" when the runtime folder is given
// and is the user's own (a folder, not a link, owned by the user and open to the user alone), else
// "<settingsFolder>firebird". The programs pass $XDG_RUNTIME_DIR and the settings folder (which
// follows $XDG_DATA_HOME, else $HOME). A program started outside the user's session (cron) without
// $XDG_RUNTIME_DIR takes the settings folder's root, and is refused a database that a program with
// the runtime folder's root has open (EngineClaim).
QString EngineRootPlace(uint user, const QString& runtimeFolder, const QString& settingsFolder);

// For tests: the environment variable that gives a test, and every program it starts, a root of
// its own instead of the user's (testing/firebird sets it). It must name a folder of the user's own.
inline constexpr char kTestEngineRootVariable[] = "ZYN719_TEST_ENGINE_ROOT";

// Prepares the root and points the client library at it, once per process, before the client library
// reads its configuration; later calls make the lock folder again should it have gone. The data
// layer calls it before its first call into the client and before every attachment.
// Throws FbError when the root cannot be prepared, when the folder of that name is not the user's
// own folder (another user made it, or it is a link), or when this program was built without the
// recovery of the engine's shared mutexes. A root that could not be prepared at the client's first
// use stays refused in this process: the client has read its configuration by then.
// Gives the generation of the lock folder.
quint32 PrepareEmbeddedEngine();

// Whether the client opens a database (or the services manager) of that name through the embedded
// engine: any name but one with a server before a colon ("host:path", "host/port:path"), as the
// client reads it.
bool OpensThroughEmbeddedEngine(const QByteArray& name);

// This process's mark on a database file it opens through the embedded engine, for as long as it
// lives. A name that is no local file (a server's database) is left alone. Throws FbError when a
// program of another generation or user has the file open through its engine.
class EngineClaim {
public:
    EngineClaim(const QByteArray& databaseFile, quint32 generation);
    ~EngineClaim();
    // Keeps the mark for the life of the program this process becomes (exec).
    void KeepAcrossExec() const;
    EngineClaim(const EngineClaim&) = delete;
    EngineClaim& operator=(const EngineClaim&) = delete;

private:
    int m_file = -1;
};

// The installed Firebird's own root folder (its configuration, messages and plugins), with "/".
QString FirebirdInstallationRoot();

} // namespace platform::firebird
