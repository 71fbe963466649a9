/*
 * Turns the SMTPSETTING row and the task's options into client settings and a message, then sends
 * the message by one of two ways. The caller fetches the Office365 port first with GetOAuthPortNo
 * and passes it in, while SendReportMessage loads the server settings itself on each call. The
 * host and that port decide whether the Office365 sender is considered, and the row's own port
 * then settles it; otherwise SmtpClient takes the message. Errors leave as exceptions, except in
 * GetOAuthPortNo, which logs them and gives 0.
 */
#include "report_runner/RunnerMail.h"

#include "report_runner/RunnerLog.h"
#include "report_runner/RunnerSettings.h"

#include "desktop/core/StoredSecret.h"
#include "maker/EZYNError.h"
#include "maker/ZYNFiles.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/mail/SmtpClient.h"

#include <QDir>
#include <exception>

namespace runner {

using platform::mail::AuthKind;
using platform::mail::TlsMode;

AuthKind MapAuthType(int code)
{
    switch (code) {
    case 2:
    case 3: return AuthKind::Login;
    default: return AuthKind::None;
    }
}

TlsMode MapUseTLS(int code)
{
    switch (code) {
    case 2: return TlsMode::Implicit;
    case 3: return TlsMode::Required;
    case 4: return TlsMode::Explicit;
    default: return TlsMode::None;
    }
}

platform::mail::ServerSettings LoadSMTPSettings(platform::firebird::Database& database,
                                                platform::firebird::Transaction& transaction, const QString& caFile)
{
    // Without WHERE or ORDER BY, the row used is whichever the server returns first when the table
    // holds several.
    platform::firebird::Query q(database, transaction,
                                QStringLiteral("Select SMTPSERVER, SMTPPORT, SMTPUSER, SMTPPWD, SMTPAUTH, SMTPSSL, "
                                               "SSLVERSION FROM SMTPSETTING"));
    q.ExecQuery();
    if (q.Eof())
        throw maker::EZYNError(QStringLiteral("The report database holds no mail settings (SMTPSETTING is empty)"));
    platform::mail::ServerSettings s;
    // Only the host is trimmed; blanks in the user name and password are passed on as stored.
    s.host = q.FieldByName(QStringLiteral("SMTPSERVER")).AsString().trimmed();
    s.port = q.FieldByName(QStringLiteral("SMTPPORT")).AsInteger();
    s.userName = q.FieldByName(QStringLiteral("SMTPUSER")).AsString();
    const QString stored = q.FieldByName(QStringLiteral("SMTPPWD")).AsString();
    s.password = stored.startsWith(QLatin1Char('~')) ? desktop::RevealSecret(stored) : stored;
    s.auth = MapAuthType(q.FieldByName(QStringLiteral("SMTPAUTH")).AsInteger());
    s.tls = MapUseTLS(q.FieldByName(QStringLiteral("SMTPSSL")).AsInteger());
    s.caFile = caFile;
    q.Close();
    return s;
}

int GetOAuthPortNo(platform::firebird::Database& database, platform::firebird::Transaction& transaction, RunLog& log)
{
    try {
        platform::firebird::Query q(database, transaction, QStringLiteral("SELECT MSAZPORTNO FROM SMTPSETTING"));
        q.ExecQuery();
        // An empty table gives 0 without a log line; LoadSMTPSettings raises for the same case
        // once the message is to be sent.
        return q.Eof() ? 0 : q.FieldByName(QStringLiteral("MSAZPORTNO")).AsInteger();
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The Office365 port of the mail settings cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

namespace {

QList<platform::mail::MailAddress> Recipients(const QString& text)
{
    // replace() changes its string in place, so it needs a copy of the const argument. The parser
    // then sees commas alone: "a;b" becomes "a,b".
    QString list = text;
    return platform::mail::parseAddressList(list.replace(QLatin1Char(';'), QLatin1Char(',')));
}

} // namespace

platform::mail::MailMessage ReportMessage(const RunnerSettings& settings, const QString& attachment, const QDateTime& now)
{
    const scheduledreports::TTaskOptions& o = settings.report.options;
    platform::mail::MailMessage m;
    m.charset = QStringLiteral("iso-8859-1");
    m.from = {o.EmailRealName, o.EmailFrom.trimmed()};
    // Replies go to the sender's own address, here without the display name.
    m.replyTo = {QString(), o.EmailFrom.trimmed()};
    m.subject = o.EmailSubject;
    m.date = now;
    m.body = EmailBodyText(settings);
    m.recipients = Recipients(o.EmailTo);
    m.ccList = Recipients(o.Emailcc);
    m.bccList = Recipients(o.Emailbcc);
    m.parts << platform::mail::filePart(attachment);
    return m;
}

void SendReportMessage(platform::firebird::Database& database, platform::firebird::Transaction& read,
                       platform::firebird::Transaction& write, const platform::mail::MailMessage& message,
                       int oauthPort, const MailPorts& ports)
{
    // Checked before the settings are read or a connection is opened, so a message to nobody ends
    // here.
    if (message.envelopeRecipients().isEmpty())
        throw maker::EZYNError(QStringLiteral("The report's message has no recipient"));
    const platform::mail::ServerSettings smtp = LoadSMTPSettings(database, read, ports.caFile);
    if (maker::IsOffice365Host(smtp.host, oauthPort)) {
        // The Office365 sender is handed this row, so it is opened as a dataset with a table name,
        // a key field and the write transaction. A row can be expected, as LoadSMTPSettings has
        // just raised if there was none.
        platform::firebird::Dataset row(database, read, write);
        row.SelectSQL = QStringLiteral("SELECT * FROM SMTPSETTING");
        row.TableName = QStringLiteral("SMTPSETTING");
        row.KeyFields = {QStringLiteral("ID")};
        row.Open();
        // A port of 0 or less leaves this block and lets SmtpClient below send the message.
        if (row.FieldByName(QStringLiteral("MSAZPORTNO")).AsInteger() >= 1) {
            QString error;
            if (!components::SendMailOAuth2(smtp, message, QDir::tempPath() + QLatin1Char('/'), error, row,
                                            ports.office365))
                throw maker::EZYNError(QStringLiteral("Office365 did not take the message: %1").arg(error));
            // Without this return the message would go out a second time through SmtpClient.
            return;
        }
    }
    platform::mail::SmtpClient client(smtp);
    client.connect();
    client.send(message);
    client.disconnect();
}

} // namespace runner
