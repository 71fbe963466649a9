/*
 * Admits one running instance by means of a lock file and lets later starts signal it over a local
 * socket. The lock alone decides who is admitted; the socket only carries the knock. Both are kept
 * in a process-wide guard until ReleaseInstance or the end of the process.
 */
#include "desktop/core/checkprevious.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace desktop {

namespace {

struct InstanceGuard {
    // Members are destroyed in reverse order, so the server closes while the lock is still held,
    // as in ReleaseInstance.
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
};

InstanceGuard& guard()
{
    static InstanceGuard g;
    return g;
}

// Socket and lock names must be short and plain: a digest of the instance name, per user.
QString shortName(const QString& instanceName)
{
    const QByteArray digest = QCryptographicHash::hash(instanceName.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return QStringLiteral("zyn719-%1-%2").arg(user, QString::fromLatin1(digest));
}

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

void knock(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // The waits are bounded so that a hanging first instance can't block this start for long. The
    // text sent is not read; the connection itself is the signal.
    if (socket.waitForConnected(2000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
}

} // namespace

QString InstanceName(const QString& programPath)
{
    QString name = programPath;
    name.remove('\\');
    name.remove('/');
    return name;
}

bool CheckPreviousInstance(const std::function<void()>& bringToFront, const QString& programPath)
{
    const QString path = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    const QString name = shortName(InstanceName(path));

    const QString base = QDir(runtimeFolder()).filePath(name);
    const QString socketName = base + QStringLiteral(".socket");
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (!lock->tryLock(0)) {
        knock(socketName);
        return true;
    }
    // Only the holder of the lock may do this, as it would otherwise remove the socket of a live
    // instance. Without it, listen fails on the leftover file.
    QLocalServer::removeServer(socketName); // a socket left by a crashed instance
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // If listening fails, this instance still runs and keeps the lock; later starts are refused
    // but can't bring it to the front.
    if (server->listen(socketName)) {
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [s = server.get(), bringToFront] {
            // One signal may stand for several waiting connections, so all are taken. This needs a
            // running event loop.
            while (QLocalSocket* peer = s->nextPendingConnection()) {
                QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                if (bringToFront)
                    bringToFront();
            }
        });
    }
    // Without the move, lock and server would be released on return.
    guard().lock = std::move(lock);
    guard().server = std::move(server);
    return false;
}

void ReleaseInstance()
{
    // Closing the server can remove its socket file, so it goes first; after the lock is free,
    // that file could belong to a successor.
    guard().server.reset();
    guard().lock.reset();
}

} // namespace desktop
