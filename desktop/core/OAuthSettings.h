#pragma once
#include "components/office365/zynoffice365.h"

#include <QString>
#include <QStringList>

namespace platform::firebird {
class Database;
class Dataset;
} // namespace platform::firebird

namespace desktop {

// The Office365 registration values of the settings row SYSTEMOPT and the tokens the sender keeps
// there. The client secret and both tokens are kept enciphered (StoredSecret.h); a value written
// in clear by an older program is read as it stands and enciphered when it is next used.

// The columns kept enciphered.
const QStringList& OAuthSecretColumns();

// What the OAuth2 settings dialog edits.
struct OAuthValues {
    QString authEndpoint;  // MSAUTHENDPOINT
    QString tokenEndpoint; // MSTOKENENDPOINT
    int port = 0;          // MSAZPORTNO: 0 keeps all mail on plain SMTP
    QString clientId;      // MSAZCLIENTID
    QString clientSecret;  // MSAZSCRETID, in clear
};

// A secret column's value in clear: the enciphered form deciphered, a clear one as it stands.
QString RevealOAuthSecret(const QString& stored);

// The values of the row (the secret deciphered).
OAuthValues ReadOAuthValues(const platform::firebird::Dataset& row);

// Writes the values into the row, the secret enciphered, and posts it. A refused post raises with
// the database's text and leaves the row in edit with the values.
void SaveOAuthValues(platform::firebird::Dataset& row, const OAuthValues& values);

// Empties both tokens of the stored settings row, and nothing else; raises when the database
// refuses. The next message sent through Office365 asks for consent again.
void ClearOAuthTokens(platform::firebird::Database& db);

// Has the Office365 sender read and write the secret columns in their enciphered form.
void KeepOAuthSecretsEnciphered(components::Office365Options& options);

// Enciphers every secret column of the settings row that is still stored in clear. True when it
// changed a value.
bool SealOAuthSecrets(platform::firebird::Database& db);

} // namespace desktop
