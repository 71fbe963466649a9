#pragma once
// Another workstation on a Pastel company: the pastel_writer helper in a process of its own,
// driven one command line at a time (see ledger_pastel/core/tests/writer/PastelWriter.cpp).
#include <QProcess>
#include <QString>

namespace pastel::testing {

class Workstation {
public:
    explicit Workstation(const QString& program)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
        m_process.waitForStarted();
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(30000))
                kill();
        }
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // Sends one command and waits for its answer line ("no answer" when none comes).
    QString send(const QString& command)
    {
        m_process.write(command.toUtf8() + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("no answer");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Ends the process at once, as a crash or a power cut would.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
};

} // namespace pastel::testing
