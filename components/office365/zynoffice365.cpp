/*
 * Sends mail over SMTP with an OAuth2 access token kept in a settings row, and signs in through
 * the browser when the row holds none. A send rebuilds the caller's message, connects and
 * transmits; if the server refuses the token, it is refreshed and the send is tried once more. The
 * dataset is the shared state: sign-in and refresh write their tokens into its current row and the
 * send reads them back, so it must be open on that row. A failed sign-in is thrown as EZYNError,
 * while mail and refresh failures return false with a text.
 */
#include "components/office365/zynoffice365.h"

#include "maker/EZYNError.h"
#include "platform/firebird/Dataset.h"
#include "platform/mail/MailError.h"
#include "platform/mail/OAuth2Flow.h"
#include "platform/mail/SmtpClient.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace components {

using platform::firebird::Dataset;
using platform::mail::MailError;
using platform::mail::MailMessage;
using platform::mail::OAuth2Flow;

namespace {

// The one SMTP status that leads to a token refresh; a failure with another status ends the send
// at once.
constexpr int kSmtpAuthFailed = 535;
// Serves as both the sleep and the step of the elapsed counter, so a waitMs of 500 gives five
// polls.
constexpr int kPollMs = 100;

const QString kAllowHtml = QStringLiteral(
    "<html>\r<head>\r<title>Zyn POS Link</title>\r</head>\r<body>Thank you for allowing access for Zyn to send/read emails</body></html>");
const QString kDenyHtml = QStringLiteral(
    "<html>\r<head>\r<title>Zyn Email Link</title>\r\r</head>\r<body>Outlook Office365 denied authorisation</body></html>");

QString column(const Dataset& settings, const char* name)
{
    return settings.FieldByName(QString::fromLatin1(name)).AsString();
}

// A column kept as the installation keeps its secrets, in clear.
QString secret(const Dataset& settings, const char* name, const Office365Options& options)
{
    const QString stored = column(settings, name);
    // Without a hook the stored value is used as it is. revealSecret has to undo what storeSecret
    // does, or a token written by storeTokens cannot be read back.
    return options.revealSecret ? options.revealSecret(stored) : stored;
}

QString storedForm(const QString& plain, const Office365Options& options)
{
    return options.storeSecret ? options.storeSecret(plain) : plain;
}

// Holds what refresh and sign-in have in common; AuthorizeOAuth2 adds the port, the authorization
// endpoint and the scope.
platform::mail::OAuth2Settings flowSettings(const Dataset& settings, const Office365Options& options)
{
    platform::mail::OAuth2Settings s;
    s.tokenEndpoint = column(settings, "MSTOKENENDPOINT");
    s.clientId = column(settings, "MSAZCLIENTID");
    s.clientSecret = secret(settings, "MSAZSCRETID", options);
    s.caFile = options.caFile;
    return s;
}

// Writes both tokens into the row; a failing post leaves the row in edit and is logged.
void storeTokens(Dataset& settings, const OAuth2Flow& flow, const Office365Options& options)
{
    try {
        // A row already being edited or inserted is not put into edit again; its pending changes
        // are posted together with the tokens.
        if (settings.state() != Dataset::State::Edit && settings.state() != Dataset::State::Insert)
            settings.Edit();
        settings.SetField(QStringLiteral("OLACCESSTOKEN"), storedForm(flow.accessToken().trimmed(), options));
        settings.SetField(QStringLiteral("OLREFRESHTOKEN"), storedForm(flow.refreshToken().trimmed(), options));
        settings.Post();
    } catch (const std::exception& e) {
        // The mail still goes out; without the stored tokens the next send signs in again.
        qWarning("The Office365 tokens could not be stored: %s", e.what());
    }
}

// The message as it goes out: the caller's addresses, texts and parts, the sender as reply
// address, the body also as HTML when it is an HTML page, and every file part passed through a
// private temporary folder under a name of its own.
MailMessage outgoingMessage(const MailMessage& message, const QString& temporaryFolder)
{
    MailMessage out;
    out.charset = QStringLiteral("iso-8859-1");
    out.from = message.from;
    out.replyTo = {QString(), message.from.address};
    out.recipients = message.recipients;
    out.bccList = message.bccList;
    out.ccList = message.ccList;
    out.body = message.body;
    out.subject = message.subject;
    out.date = QDateTime::currentDateTime();
    // Lower-casing makes an upper-case closing tag count too. The plain body stays set as well, so
    // the same text goes out as both body and HTML.
    if (message.body.toLower().contains(QStringLiteral("</body>")))
        out.htmlBody = message.body;
    // Later sources win: the caller's htmlBody replaces a page found in the body, and an HTML part
    // without a file name, met in the loop below, replaces either.
    if (!message.htmlBody.isEmpty())
        out.htmlBody = message.htmlBody;

    const QString base = temporaryFolder.trimmed().isEmpty() ? QDir::tempPath() : temporaryFolder.trimmed();
    // Qt turns the X's into a unique name and deletes the folder, with whatever is left in it,
    // when this function returns.
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("zynmail-XXXXXX")));
    int number = 0;
    for (const platform::mail::MessagePart& part : message.parts) {
        if (part.contentType.trimmed() == u"text/html" && part.fileName.isEmpty()) {
            out.htmlBody = QString::fromUtf8(part.data);
            continue;
        }
        // The name on disk comes from the counter alone, so a part called ../../logo.png is
        // written as part1 inside the folder.
        const QString path = folder.filePath(QStringLiteral("part%1").arg(++number));
        try {
            QFile file(path);
            // A part that cannot be written in full is left out. The continue skips the remove
            // below, and the leftover goes with the folder.
            if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size())
                continue;
            // Closing flushes the data before filePart gets the path. The file is deleted before
            // the message is sent, so the copy must carry the content itself.
            file.close();
            platform::mail::MessagePart copy = platform::mail::filePart(path, part.fileName, part.contentId.trimmed());
            copy.contentType = part.contentType;
            out.parts << copy;
        } catch (const MailError&) {
            // a part that cannot be passed on is left out of the message
        }
        QFile::remove(path);
    }
    return out;
}

// One connect and send; false with the error text when either fails.
bool connectAndSend(platform::mail::SmtpClient& client, const MailMessage& message, QString& error)
{
    try {
        client.connect();
    } catch (const MailError& e) {
        error = e.message();
        return false;
    }
    try {
        client.send(message);
        return true;
    } catch (const MailError& e) {
        // The text is set on failure and not cleared on success, so a send that succeeds after a
        // refresh returns true with the first refusal still in error. The return value tells the
        // outcome.
        error = e.message();
        return false;
    }
}

} // namespace

// Blanks and trailing slashes are cut so that one slash joins the pieces: host// gives
// host/SMTP.Send. The offline_access scope asks for the refresh token that RefreshOAuth2Token
// needs.
QString OAuth2Scope(const QString& mailResource)
{
    QString host = mailResource.trimmed();
    while (host.endsWith(u'/'))
        host.chop(1);
    return QStringLiteral("openid profile offline_access %1/SMTP.Send %1/POP.AccessAsUser.All %1/IMAP.AccessAsUser.All").arg(host);
}

bool SendMailOAuth2(const platform::mail::ServerSettings& smtp, const MailMessage& message, const QString& temporaryFolder,
                    QString& error, Dataset& settings, const Office365Options& options)
{
    // The check is made after trimming, so a column of blanks also starts the sign-in.
    if (secret(settings, "OLACCESSTOKEN", options).trimmed().isEmpty() && !AuthorizeOAuth2(settings, error, options))
        throw maker::EZYNError(error);

    platform::mail::ServerSettings server = smtp;
    // XOAUTH2 transmits the token itself, so TLS is required whatever the caller's settings say;
    // the caller's password is replaced as well.
    server.tls = platform::mail::TlsMode::Required;
    server.auth = platform::mail::AuthKind::XOAuth2;
    server.password = secret(settings, "OLACCESSTOKEN", options).trimmed();
    platform::mail::SmtpClient client(server);

    // Built once for both attempts, so a retry carries the same date and parts.
    const MailMessage out = outgoingMessage(message, temporaryFolder);
    if (connectAndSend(client, out, error))
        return true;
    if (client.lastStatus() != kSmtpAuthFailed)
        return false;
    // the stored token was refused: refresh it once and send once more
    if (!RefreshOAuth2Token(settings, options)) {
        error = QStringLiteral("Failed to get a Refesh access token");
        return false;
    }
    // The refused session is closed first; connectAndSend then opens a new one with the token that
    // the refresh has just put into the dataset.
    client.disconnect();
    server.password = secret(settings, "OLACCESSTOKEN", options).trimmed();
    client.setSettings(server);
    return connectAndSend(client, out, error);
}

bool AuthorizeOAuth2(Dataset& settings, QString& error, const Office365Options& options)
{
    // A stored token is accepted here without a check; whether it still works shows when the mail
    // server answers.
    if (!secret(settings, "OLACCESSTOKEN", options).trimmed().isEmpty())
        return true;

    platform::mail::OAuth2Settings s = flowSettings(settings, options);
    s.listenPort = settings.FieldByName(QStringLiteral("MSAZPORTNO")).AsInteger();
    s.authorizationEndpoint = column(settings, "MSAUTHENDPOINT");
    s.scope = OAuth2Scope(options.mailResource);
    OAuth2Flow flow(s);

    QString url;
    try {
        // Throws, for example, when the listening port is taken. Returning then keeps the browser
        // closed.
        url = flow.startAuth();
    } catch (const MailError& e) {
        error = e.message();
        return false;
    }
    // Both pages are set before the browser opens, because the redirect can arrive at any moment
    // after that.
    flow.setRedirectAllowHtml(kAllowHtml);
    flow.setRedirectDenyHtml(kDenyHtml);
    if (options.openBrowser)
        options.openBrowser(url);
    else
        QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));

    // Relies on the order of the enum: states below Completed are still waiting, the others are
    // final. The loop blocks its thread without running an event loop, so the flow has to advance
    // elsewhere.
    for (int elapsed = 0; elapsed < options.waitMs && flow.authFlowState() < OAuth2Flow::Completed; elapsed += kPollMs)
        QThread::msleep(kPollMs);

    switch (flow.authFlowState()) {
    case OAuth2Flow::Completed:
        storeTokens(settings, flow, options);
        return true;
    case OAuth2Flow::Failed:
        error = QStringLiteral("OAuth2 failed to complete \r") + flow.failureInfo();
        return false;
    case OAuth2Flow::Denied:
        error = QStringLiteral("OAuth2 authorization was denied.\r") + flow.accessTokenResponse();
        return false;
    default:
        // Tells a wait that ran out from a final state that has no case above.
        if (flow.authFlowState() < OAuth2Flow::Completed) {
            flow.cancel();
            error = QStringLiteral("No response from the browser!");
        } else {
            error = QStringLiteral("Unexpected AuthFlowState: %1").arg(flow.authFlowState());
        }
        return false;
    }
}

bool RefreshOAuth2Token(Dataset& settings, const Office365Options& options)
{
    OAuth2Flow flow(flowSettings(settings, options));
    flow.setRefreshToken(secret(settings, "OLREFRESHTOKEN", options));
    try {
        flow.refreshAccessToken();
    } catch (const MailError&) {
        return false; // the sender reports that no fresh token could be had
    }
    // Both tokens are stored because the endpoint may issue a new refresh token along with the
    // access token. When the request fails, this is not reached and the row keeps its old pair.
    storeTokens(settings, flow, options);
    return true;
}

} // namespace components
