#include "platform/scheduler/ServiceControl.h"

#include "maker/ZYNFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <csignal>

namespace platform::scheduler {

ServiceControl::ServiceControl(QString storeRoot, QString program)
    : root_(std::move(storeRoot)), program_(std::move(program))
{
}

QString ServiceControl::defaultProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/zynschedd");
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("zynschedd"));
    return onPath.isEmpty() ? beside : onPath;
}

bool ServiceControl::isRunning() const
{
    QLockFile lock(root_ + QLatin1Char('/') + lockFileName());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    if (host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ServiceControl::start() const
{
    if (isRunning())
        return true;
    if (!QFileInfo(program_).isExecutable())
        return false;
    // The service outlives the program that starts it: it must not keep that program's files open
    // (a company database's files and locks among them).
    if (!maker::StartDetached(program_, {QStringLiteral("--store"), root_}))
        return false;
    // Wait for the new service to take its lock.
    QDeadlineTimer deadline(10000);
    while (!isRunning() && !deadline.hasExpired())
        QThread::msleep(20);
    return isRunning();
}

} // namespace platform::scheduler
