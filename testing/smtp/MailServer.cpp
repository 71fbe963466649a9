/*
 * Runs the mail and token servers of the tests as Python scripts and reads back what they
 * recorded. The options become command-line flags for a ScriptServer, and from then on results
 * travel through files in its output folder. Nothing is cached: each call of messages(), authLog()
 * or requests() reads the files again and so shows the state at that moment.
 */
#include "testing/smtp/MailServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <stdexcept>

namespace testsupport {
namespace {

// A file that cannot be opened reads as empty, so a log that does not exist yet gives an empty
// list instead of an error.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList serverArguments(const MailServerOptions& o, const TestCertificate& certificate)
{
    using P = MailServerOptions::Protocol;
    using T = MailServerOptions::Tls;
    QStringList args{QStringLiteral("--protocol"),
                     o.protocol == P::Smtp ? QStringLiteral("smtp") : o.protocol == P::Pop3 ? QStringLiteral("pop3") : QStringLiteral("imap"),
                     QStringLiteral("--tls"),
                     o.tls == T::None ? QStringLiteral("none") : o.tls == T::Implicit ? QStringLiteral("implicit") : QStringLiteral("starttls")};
    if (o.tls != T::None)
        args << QStringLiteral("--cert") << certificate.certFile << QStringLiteral("--key") << certificate.keyFile;
    // The password is passed only along with a user; without a user it is ignored. The token is
    // independent of both.
    if (!o.user.isEmpty())
        args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
    if (!o.token.isEmpty())
        args << QStringLiteral("--token") << o.token;
    for (const QString& m : o.excludedMechanisms)
        args << QStringLiteral("--exclude-mechanism") << m;
    if (!o.rejectRecipient.isEmpty())
        args << QStringLiteral("--reject") << o.rejectRecipient;
    return args;
}

} // namespace

MailServer::MailServer(const MailServerOptions& options)
{
    // The certificate has to exist before the script starts, since its paths are among the
    // arguments. That is why m_server is a pointer filled in here and not in an initializer list.
    // It is also declared after the folder, so the server goes first at destruction.
    if (options.tls != MailServerOptions::Tls::None)
        m_certificate = makeTestCertificate(m_certFolder.path());
    m_server = std::make_unique<ScriptServer>(QStringLiteral("mailserver.py"), serverArguments(options, m_certificate));
}

QList<ReceivedMail> MailServer::messages() const
{
    QList<ReceivedMail> result;
    const QDir folder(m_server->outputFolder());
    // The order of the result is that of the file names compared as text, so it is the order of
    // arrival only while the script's names sort that way; "10.eml" would come before "2.eml".
    for (const QString& name : folder.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        // Each message is a pair of files with one base name: "0001.eml" gives the base "0001" and
        // the details in "0001.json". When the details are missing or not valid JSON, the fields
        // stay empty and tls false, but the content is still returned.
        const QString base = folder.filePath(name.chopped(4));
        const QJsonObject meta = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
        ReceivedMail mail;
        mail.mailFrom = meta.value(QStringLiteral("mail_from")).toString();
        for (const auto& r : meta.value(QStringLiteral("rcpt_tos")).toArray())
            mail.recipients << r.toString();
        mail.login = meta.value(QStringLiteral("login")).toString();
        mail.folder = meta.value(QStringLiteral("folder")).toString();
        mail.tls = meta.value(QStringLiteral("tls")).toBool();
        mail.content = readFile(base + QStringLiteral(".eml"));
        result << mail;
    }
    return result;
}

QStringList MailServer::authLog() const
{
    return QString::fromUtf8(readFile(m_server->filePath(QStringLiteral("auth.log")))).split(u'\n', Qt::SkipEmptyParts);
}

TokenEndpoint::TokenEndpoint(const QString& code, const QString& refreshToken, const QString& newAccessToken,
                             const QString& newRefreshToken)
    : m_server(QStringLiteral("tokenserver.py"),
               {QStringLiteral("--code"), code, QStringLiteral("--refresh"), refreshToken,
                QStringLiteral("--access-token"), newAccessToken, QStringLiteral("--refresh-token"), newRefreshToken})
{
}

QString TokenEndpoint::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/token").arg(m_server.port());
}

QList<QVariantMap> TokenEndpoint::requests() const
{
    QList<QVariantMap> result;
    // The piece after the last line break is empty and is skipped. A line that is not a JSON
    // object still counts as a request, with an empty map.
    for (const QByteArray& line : readFile(m_server.filePath(QStringLiteral("requests.log"))).split('\n'))
        if (!line.trimmed().isEmpty())
            result << QJsonDocument::fromJson(line).object().toVariantMap();
    return result;
}

} // namespace testsupport
