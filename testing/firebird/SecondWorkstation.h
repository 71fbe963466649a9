#pragma once
// A second workstation for concurrency tests: another process of its own on the same database, so that
// both really run at once, each with its own engine (the embedded engine in shared mode, or a server).
//
//   SecondWorkstation other(SecondWorkstation::Program("firebird_probe"), company.path());
//   other.Run("exec UPDATE EMAILSEND SET EMAILSENT = 1 WHERE ID = 1"); // its transaction stays open
//   ... this process works on the database meanwhile ...
//   other.Run("rollback");
//
// The program is a probe built on RunWorkstationProbe (WorkstationProbe.h). Commands run in one write
// transaction of the probe, started when a command needs it: "exec <sql>" (answers the rows affected),
// "scalar <sql>" (the first column of the first row), "commit", "rollback", and what the probe adds.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

class SecondWorkstation {
public:
    // Starts the probe on the database and waits until it is attached; login: user, password, role
    // (the administrator of the test databases when empty).
    SecondWorkstation(const QString& program, const QString& database, const QStringList& login = {});
    ~SecondWorkstation();
    SecondWorkstation(const SecondWorkstation&) = delete;
    SecondWorkstation& operator=(const SecondWorkstation&) = delete;

    // Sends a command and waits for its answer. A refused command throws std::runtime_error with the
    // probe's error text.
    QString Run(const QString& command);
    // Sends a command and returns at once, for a command that waits on this process; Answer() takes
    // its answer later.
    void Send(const QString& command);
    QString Answer();

    qint64 ProcessId() const { return m_process.processId(); }

    // Sends `signal` to the probe and waits (at most `ms`) until it has ended and is reaped: a killed
    // process that is not reaped yet keeps its locks, since the engine takes it for alive. False when
    // it still runs.
    bool Stop(int signal, int ms);
    // Stops it with SIGKILL, at a point of its work that the caller chose.
    void Kill();
    // Whether it ended through a signal (after Stop).
    bool EndedBySignal() const { return m_process.exitStatus() == QProcess::CrashExit; }

    // A probe program built beside the test programs.
    static QString Program(const QString& name);

private:
    QString readLine();

    QProcess m_process;
};

} // namespace testing_support
