#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/TempDatabase.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <firebird/Interface.h>
#include <csignal>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr int kStartMs = 60000;

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(("Firebird server fixture: " + what).toStdString()); }

// A folder of the installation as the client library knows it.
QString installed(unsigned folder)
{
    platform::firebird::PrepareEmbeddedEngine(); // before the client reads its configuration
    Firebird::IConfigManager* config = Firebird::fb_get_master_interface()->getConfigManager();
    return QString::fromLocal8Bit(config->getDirectory(folder));
}

QString installationRoot() { return platform::firebird::FirebirdInstallationRoot(); }
QString serverBinary() { return QDir(installed(Firebird::IConfigManager::DIR_SBIN)).filePath(QStringLiteral("firebird")); }
// isql of the installation; Debian ships it as isql-fb on the path.
QString isqlBinary()
{
    const QDir bin(installed(Firebird::IConfigManager::DIR_BIN));
    for (const QString& name : {QStringLiteral("isql-fb"), QStringLiteral("isql")})
        if (QFile::exists(bin.filePath(name)))
            return bin.filePath(name);
    const QString found = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    return found.isEmpty() ? bin.filePath(QStringLiteral("isql-fb")) : found;
}
QString securityDatabase() { return QDir(installed(Firebird::IConfigManager::DIR_SECDB)).filePath(QStringLiteral("security3.fdb")); }

QString quoted(const QString& text)
{
    QString q = text;
    return u'\'' + q.replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

bool FirebirdServer::Installed() { return QFile::exists(serverBinary()) && QFile::exists(isqlBinary()); }

int FirebirdServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail(QStringLiteral("no free port: %1").arg(probe.errorString()));
    return probe.serverPort(); // closed again when the probe goes
}

FirebirdServer::FirebirdServer() : m_root(std::make_unique<QTemporaryDir>())
{
    if (!Installed())
        fail(QStringLiteral("the server binary %1 or %2 is not installed").arg(serverBinary(), isqlBinary()));
    if (!m_root->isValid())
        fail(QStringLiteral("no temporary folder"));
    m_port = closedPort();
    prepareRoot();
    // Other test programs may change the installation's security database while it is copied;
    // a copy caught in the middle fails here and is taken again.
    for (int attempt = 1;; ++attempt) {
        try {
            copySecurityDatabase();
            setAdministratorPassword();
            break;
        } catch (const std::runtime_error&) {
            if (attempt == 3)
                throw;
        }
    }
    start();
}

FirebirdServer::~FirebirdServer()
{
    const qint64 pid = m_server.processId();
    if (pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!m_server.waitForFinished(30000)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_server.waitForFinished(10000);
    }
}

QString FirebirdServer::address() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }

QString FirebirdServer::path(const QString& databaseFile) const { return address() + u':' + databaseFile; }

QProcessEnvironment FirebirdServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_root->path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_root->filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_root->filePath(QStringLiteral("tmp")));
    return env;
}

void FirebirdServer::prepareRoot()
{
    const QDir root(m_root->path());
    const QDir installation(installationRoot());
    for (const char* part : {"UDF", "intl", "plugins", "lib", "firebird.msg"})
        if (!QFile::link(installation.filePath(QString::fromLatin1(part)), root.filePath(QString::fromLatin1(part))))
            fail(QStringLiteral("cannot link %1 of the installation").arg(QString::fromLatin1(part)));
    for (const char* folder : {"lock", "tmp"})
        root.mkpath(QString::fromLatin1(folder));
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    if (!QFile::copy(installation.filePath(QStringLiteral("plugins.conf")), root.filePath(QStringLiteral("plugins.conf"))))
        fail(QStringLiteral("cannot copy plugins.conf"));

    QFile installedConf(installation.filePath(QStringLiteral("firebird.conf")));
    if (!installedConf.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(installedConf.fileName()));
    QByteArray conf = installedConf.readAll();
    conf += QStringLiteral("\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\nServerMode = Super\n")
                .arg(m_port)
                .arg(security)
                .toLocal8Bit();
    QFile ownConf(root.filePath(QStringLiteral("firebird.conf")));
    QFile databases(root.filePath(QStringLiteral("databases.conf")));
    if (!ownConf.open(QIODevice::WriteOnly) || ownConf.write(conf) != conf.size() || !databases.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the configuration"));
    databases.write("security.db = " + security.toLocal8Bit() + "\n");
}

void FirebirdServer::copySecurityDatabase()
{
    const QString security = m_root->filePath(QStringLiteral("security3.fdb"));
    QFile::remove(security);
    if (!QFile::copy(securityDatabase(), security))
        fail(QStringLiteral("cannot copy %1").arg(securityDatabase()));
    QFile::setPermissions(security, QFile::ReadOwner | QFile::WriteOwner);
}

// The copied security database holds the installation's own SYSDBA password: set a known one
// through the embedded engine of isql, which reads the fixture's configuration.
void FirebirdServer::setAdministratorPassword()
{
    QProcess isql;
    isql.setProcessEnvironment(environment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(isqlBinary(), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), TempDatabase::user(),
                              m_root->filePath(QStringLiteral("security3.fdb"))});
    isql.write(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2;\nCOMMIT;\n")
                   .arg(TempDatabase::user(), quoted(TempDatabase::password()))
                   .toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(kStartMs) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("cannot set the administrator password: %1").arg(QString::fromLocal8Bit(isql.readAll())));
}

void FirebirdServer::start()
{
    m_server.setProcessEnvironment(environment());
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(serverBinary(), {});
    if (!m_server.waitForStarted(kStartMs))
        fail(QStringLiteral("the server did not start: %1").arg(m_server.errorString()));
    // Ready when it takes connections on its port.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(1000))
            return;
        if (m_server.waitForFinished(100))
            fail(QStringLiteral("the server ended: %1").arg(QString::fromLocal8Bit(m_server.readAll())));
    }
    fail(QStringLiteral("the server did not take connections on port %1").arg(m_port));
}

void FirebirdServer::addUser(const QString& name, const QString& password) const
{
    if (!QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$")).match(name).hasMatch())
        fail(QStringLiteral("not a plain user name: %1").arg(name));
    platform::firebird::Database db;
    db.Connect(path(m_root->filePath(QStringLiteral("security3.fdb"))), TempDatabase::user(), TempDatabase::password());
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
    platform::firebird::Query(db, tr, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2").arg(name, quoted(password))).ExecQuery();
    tr.Commit();
}

} // namespace testing_support
