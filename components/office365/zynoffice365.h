#pragma once
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailSettings.h"

#include <QString>
#include <functional>

namespace platform::firebird {
class Dataset;
}

namespace components {

// What the installation decides for the Office365 sender.
struct Office365Options {
    // The Office365 mail host whose scope URLs the authorization asks for.
    QString mailResource = QStringLiteral("https://outlook.office.com");
    // Certificates to trust for the token endpoint besides the system's store.
    QString caFile;
    // Opens the consent page; empty: the desktop's default browser.
    std::function<void(const QString& url)> openBrowser;
    // How long the authorization waits for the browser, in milliseconds.
    int waitMs = 30000;
    // How the client secret and the tokens are kept in the settings row: read through revealSecret,
    // written through storeSecret; unset, they are kept as they are.
    std::function<QString(const QString& stored)> revealSecret;
    std::function<QString(const QString& plain)> storeSecret;
};

// The scope the authorization asks for: sign-in, a refresh token, and sending by SMTP and reading
// by POP and IMAP on the mail host.
QString OAuth2Scope(const QString& mailResource);

// Sends one message through an Office365 SMTP server that takes OAuth2 log-ins only. `smtp` gives
// host, port and user name (and the certificates to trust); `settings` is the open settings row
// (SYSTEMOPT or SMTPSETTING) with the OAuth2 columns, into which fresh tokens are written. Without
// a stored access token the browser authorization runs first; a refusal of the token (status 535)
// refreshes it once and sends once more. Returns false with `error` when connecting or sending
// fails; raises maker::EZYNError when the authorization fails.
bool SendMailOAuth2(const platform::mail::ServerSettings& smtp, const platform::mail::MailMessage& message,
                    const QString& temporaryFolder, QString& error, platform::firebird::Dataset& settings,
                    const Office365Options& options = {});

// True when an access token is stored, or when the browser authorization got tokens and they
// were stored; false with `error` otherwise.
bool AuthorizeOAuth2(platform::firebird::Dataset& settings, QString& error, const Office365Options& options = {});

// True when the refresh token was traded for new tokens and they were stored.
bool RefreshOAuth2Token(platform::firebird::Dataset& settings, const Office365Options& options = {});

} // namespace components
