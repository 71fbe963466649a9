// Gives a test program, and every program it starts, an engine root of its own (the root of the
// embedded engine's configuration and lock folder, platform/firebird/EmbeddedEngine.h), made before
// main and removed at its end: a test never shares the engine state of the user who runs it, nor of
// another test, so a test program killed inside the engine can hold back neither.
//
// Compiled into every program that links testing_firebird (the test programs, their probes, the
// benchmarks). A program started by a test finds the variable set and keeps its test's root.
#include "platform/firebird/EmbeddedEngine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class OwnEngineRoot {
public:
    OwnEngineRoot()
    {
        if (!qEnvironmentVariableIsEmpty(platform::firebird::kTestEngineRootVariable))
            return;
        QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/zyn719-test-engine-XXXXXX";
        if (!::mkdtemp(folder.data())) { // 0700, the user's own
            std::perror("a test engine root cannot be made");
            std::abort();
        }
        m_folder = QFile::decodeName(folder);
        m_maker = ::getpid();
        qputenv(platform::firebird::kTestEngineRootVariable, folder);
    }
    ~OwnEngineRoot()
    {
        // Not by a child that was forked from a test and ends through exit().
        if (!m_folder.isEmpty() && ::getpid() == m_maker)
            QDir(m_folder).removeRecursively();
    }
    OwnEngineRoot(const OwnEngineRoot&) = delete;
    OwnEngineRoot& operator=(const OwnEngineRoot&) = delete;

private:
    QString m_folder;
    pid_t m_maker = 0;
};

const OwnEngineRoot ownEngineRoot;

} // namespace
