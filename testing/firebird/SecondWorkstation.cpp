#include "testing/firebird/SecondWorkstation.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <stdexcept>

namespace testing_support {

namespace {

// Generous: the probe may wait on this process's transaction, and the machine may be busy.
constexpr int kAnswerMs = 120000;

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(("second workstation: " + what).toStdString()); }

} // namespace

QString SecondWorkstation::Program(const QString& name)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).dir().filePath(name);
}

SecondWorkstation::SecondWorkstation(const QString& program, const QString& database, const QStringList& login)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, QStringList{database} + login);
    if (!m_process.waitForStarted(kAnswerMs))
        fail(QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString()));
    const QString first = readLine();
    if (first != QLatin1String("ready"))
        fail(QStringLiteral("%1 did not attach to %2: %3").arg(program, database, first));
}

SecondWorkstation::~SecondWorkstation()
{
    m_process.closeWriteChannel(); // the probe rolls back and ends
    if (!m_process.waitForFinished(kAnswerMs)) {
        m_process.kill();
        m_process.waitForFinished(kAnswerMs);
    }
}

bool SecondWorkstation::Stop(int signal, int ms)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
    return m_process.waitForFinished(ms);
}

void SecondWorkstation::Kill()
{
    if (!Stop(SIGKILL, kAnswerMs))
        fail(QStringLiteral("the probe did not end on SIGKILL"));
}

void SecondWorkstation::Send(const QString& command)
{
    m_process.write(command.toUtf8() + '\n');
    m_process.waitForBytesWritten(kAnswerMs);
}

QString SecondWorkstation::Answer()
{
    const QString line = readLine();
    if (line.startsWith(QLatin1String("ok")))
        return line.mid(3);
    fail(line);
}

QString SecondWorkstation::Run(const QString& command)
{
    Send(command);
    return Answer();
}

QString SecondWorkstation::readLine()
{
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning)
            fail(QStringLiteral("the probe ended (exit code %1)").arg(m_process.exitCode()));
        if (!m_process.waitForReadyRead(kAnswerMs) && !m_process.canReadLine())
            fail(QStringLiteral("no answer within %1 ms").arg(kAnswerMs));
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

} // namespace testing_support
