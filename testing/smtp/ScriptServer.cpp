/*
 * Runs a Python server script as a child process for the lifetime of one object. The constructor
 * blocks until the script has printed its port line, so a constructed object has a positive port.
 * The destructor ends the process.
 */
#include "testing/smtp/ScriptServer.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {

QString scriptFolder()
{
    return QStringLiteral(ZYN_SMTP_SCRIPT_DIR);
}

static QString python()
{
    // the Debian interpreter, which has the packaged aiosmtpd
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                            : QStringLiteral("python3");
}

ScriptServer::ScriptServer(const QString& script, const QStringList& arguments)
    : m_process(std::make_unique<QProcess>())
{
    if (!m_folder.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setProgram(python());
    m_process->setArguments(QStringList{scriptFolder() + u'/' + script, QStringLiteral("--outdir"), m_folder.path()}
                            + arguments);
    m_process->start();
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error("cannot start " + script.toStdString());
    QByteArray line;
    // The line may arrive in pieces, so output is gathered until a newline is in it. The 20
    // seconds apply to each wait, not to the whole start.
    while (!line.contains('\n')) {
        if (!m_process->waitForReadyRead(20000))
            throw std::runtime_error(script.toStdString() + " did not start: "
                                     + m_process->readAllStandardError().toStdString());
        line += m_process->readAllStandardOutput();
    }
    // "PORT 2525" gives two words and port 2525; a word that is no number becomes 0 and raises
    // below.
    const QList<QByteArray> words = line.trimmed().split(' ');
    m_port = words.size() == 2 && words[0] == "PORT" ? words[1].toInt() : 0;
    if (m_port <= 0)
        throw std::runtime_error(script.toStdString() + " gave no port: " + line.toStdString());
}

ScriptServer::~ScriptServer()
{
    // The script gets five seconds to end by itself before it is killed. The folder is declared
    // before the process, so it is removed after it.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

} // namespace testsupport
