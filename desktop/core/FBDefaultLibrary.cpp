/*
 * Keeps the Firebird connection settings in process-wide variables and builds on them the
 * connection paths, server user administration and small database helpers the program needs.
 * LoadConnectionSettings has to run before anything that uses the server address, protocol or
 * administrator login, since the other functions read those variables directly. Databases and the
 * services manager both get their address from BuildConnectionPath, so one protocol setting
 * governs both. Failures are partly turned into a false result and partly passed on as exceptions,
 * depending on whether the caller must tell them apart.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "maker/SpecialFolders.h"
#include "desktop/core/Deployment.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/SettingsFile.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/ServerUsers.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"


namespace desktop {

// Shared by the whole program without locking. The database name and the login pair are neither
// loaded nor saved by the functions here.
QString FBClientLibrary;
QString FBServerAddress;
QString FBProtocol;
QString FBAdminUser;
QString FBAdminPassword;
int BroadcastPort = 0;
QString AutoUpdateFolder;
QString DatabaseName;
QString LoginUserID;
QString LoginPassword;

namespace {
const QString kFirebird = QStringLiteral("Firebird_settings");
const QString kBroadcast = QStringLiteral("BroadCast");
const QString kAutoUpdate = QStringLiteral("AutoUpdate_Settings");

// Which phrase enciphered PWD: "user" for this user's own; absent for the shipped one (or the
// deployment's, which then decides).
const QString kCipher = QStringLiteral("PWD_Cipher");
const QString kUserCipher = QStringLiteral("user");

// Enciphers the current FBAdminPassword, so that variable must hold the plain password beforehand.
// The marker is written or removed together with the password, because the next load picks the
// phrase by it.
void writePassword(platform::ini::IniFile& ini)
{
    maker::PrepareSettingsFolder();
    ini.WriteString(kFirebird, QStringLiteral("PWD"), maker::EncryptText(DeploymentPassPhrase(), FBAdminPassword));
    if (DeploymentSetsPassPhrase())
        ini.DeleteKey(kFirebird, kCipher);
    else
        ini.WriteString(kFirebird, kCipher, kUserCipher);
}

// An absent key leaves the target as it was, so values set before loading act as defaults.
void readIfPresent(const platform::ini::IniFile& ini, const QString& section, const QString& key, QString& target)
{
    if (ini.ValueExists(section, key))
        target = ini.ReadString(section, key, target);
}
} // namespace

void LoadConnectionSettings(const QString& fileName)
{
    // Unlike the other settings, the port is reset first: a file without a port, or with port 0,
    // ends at DefaultBroadcastPort and not at the port of an earlier load.
    BroadcastPort = 0;
    const platform::ini::IniFile ini(fileName);
    readIfPresent(ini, kFirebird, QStringLiteral("Server_Address"), FBServerAddress);
    readIfPresent(ini, kFirebird, QStringLiteral("Protocol"), FBProtocol);
    readIfPresent(ini, kFirebird, QStringLiteral("User"), FBAdminUser);
    if (ini.ValueExists(kFirebird, QStringLiteral("PWD"))) {
        const QString stored = ini.ReadString(kFirebird, QStringLiteral("PWD"), QString());
        // A password stored under the shipped phrase is read with it once and stored again under
        // this user's own phrase.
        const bool shipped = !DeploymentSetsPassPhrase() && ini.ReadString(kFirebird, kCipher, QString()) != kUserCipher;
        FBAdminPassword = maker::DecryptText(shipped ? ShippedPassPhrase() : DeploymentPassPhrase(), stored);
        if (shipped) {
            // FBAdminPassword is already deciphered at this point, as writePassword needs. The
            // marker it stores makes this branch run only once for a file.
            platform::ini::IniFile rewrite(fileName);
            writePassword(rewrite);
            rewrite.UpdateFile();
        }
    }
    readIfPresent(ini, kFirebird, QStringLiteral("DLL"), FBClientLibrary);
    BroadcastPort = ini.ReadInteger(kBroadcast, QStringLiteral("BroadCast_Port"), BroadcastPort);
    readIfPresent(ini, kAutoUpdate, QStringLiteral("AutoUpdate_Folder"), AutoUpdateFolder);
    if (BroadcastPort == 0)
        BroadcastPort = DefaultBroadcastPort;
    // The instance folder is joined without a separator, so it must end with one.
    if (FBClientLibrary.trimmed().isEmpty())
        FBClientLibrary = GetFirebirdDefaultInstance() + QStringLiteral("lib/libfbclient.so");
}

void SaveConnectionSettings(const QString& fileName)
{
    platform::ini::IniFile ini(fileName);
    ini.WriteString(kFirebird, QStringLiteral("Server_Address"), FBServerAddress);
    ini.WriteString(kFirebird, QStringLiteral("Protocol"), FBProtocol);
    ini.WriteString(kFirebird, QStringLiteral("User"), FBAdminUser);
    writePassword(ini);
    ini.WriteString(kFirebird, QStringLiteral("DLL"), FBClientLibrary);
    ini.WriteInteger(kBroadcast, QStringLiteral("BroadCast_Port"), BroadcastPort);
    // A blank folder is not written, so saving does not put an empty entry in the file.
    if (!AutoUpdateFolder.trimmed().isEmpty())
        ini.WriteString(kAutoUpdate, QStringLiteral("AutoUpdate_Folder"), AutoUpdateFolder);
    ini.UpdateFile();
}

// Gives the bare path for the local engine whatever the protocol. For a server "srv" and the path
// "/data/a.fdb", TCP gives "srv:/data/a.fdb" and SPX "srv@/data/a.fdb"; an unknown protocol gives
// an empty string, which callers must expect.
QString BuildConnectionPath(const QString& databasePath)
{
    // This changes the shared setting itself, so a later save stores "localhost" for a blank
    // address.
    if (FBServerAddress.trimmed().isEmpty())
        FBServerAddress = QStringLiteral("localhost");
    const QString server = FBServerAddress;
    if (UsesLocalEngine())
        return databasePath;
    if (FBProtocol.compare(QLatin1String("TCP"), Qt::CaseInsensitive) == 0)
        return server + ':' + databasePath;
    if (FBProtocol.compare(QLatin1String("NetBEUI"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\\\\") + server + '\\' + databasePath;
    if (FBProtocol.compare(QLatin1String("SPX"), Qt::CaseInsensitive) == 0)
        return server + '@' + databasePath;
    return QString();
}

bool UsesLocalEngine()
{
    const QString server = FBServerAddress.trimmed();
    return server.isEmpty() || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString GetFirebirdDefaultInstance() { return platform::firebird::FirebirdInstallationRoot(); }

namespace {
platform::firebird::ServerUsers securityService(const QString& user, const QString& password)
{
    // The services manager is reached like a database named "service_mgr" on the server.
    return platform::firebird::ServerUsers(BuildConnectionPath(QStringLiteral("service_mgr")), user, password);
}

bool isLoginFailure(const platform::firebird::FbError& e)
{
    constexpr long isc_login = 335544472L;
    return e.errorCode() == isc_login;
}
} // namespace

// Nothing is caught here, so an error raised by the service reaches the caller and is not mistaken
// for a missing user.
bool FirebirdUserExists(const QString& userName)
{
    return securityService(FBAdminUser, FBAdminPassword).Exists(userName.trimmed());
}

bool AddFirebirdUser(const QString& userName, const QString& password, const QString& firstName)
{
    try {
        securityService(FBAdminUser, FBAdminPassword).Add(userName.trimmed(), password, firstName);
        return true;
    } catch (const platform::firebird::FbError& e) {
        if (isLoginFailure(e))
            throw; // the administrator could not attach: the caller reports it
        return false;
    }
}

// Attaches as the user with the current password, not as the administrator, so a wrong current
// password also ends in false.
bool ChangeFirebirdPassword(const QString& userName, const QString& firstName, const QString& currentPassword,
                            const QString& newPassword)
{
    try {
        securityService(userName, currentPassword).Modify(userName, newPassword, firstName);
        return true;
    } catch (const platform::firebird::FbError&) {
        return false; // the caller tells the user that the password was not changed
    }
}

// Firebird applies a plainly granted role only to a connection that names it, so the user needs
// the grant from GrantProgramRole and the role has to be given here.
void ConnectCompanyDatabase(platform::firebird::Database& database, const QString& path, const QString& user,
                            const QString& password)
{
    database.Connect(path, user, password, kProgramRole);
}

// Does not commit: the grant takes effect when the caller commits the transaction. The name is put
// in upper case because a quoted identifier is case-sensitive and Firebird keeps ordinary user
// names in upper case; a name like a"b becomes "A""B".
void GrantProgramRole(platform::firebird::Database& database, platform::firebird::Transaction& transaction,
                      const QString& userName)
{
    // A grant takes no parameters: the name goes in as a quoted identifier, its quotes doubled.
    QString quoted = userName.trimmed().toUpper();
    quoted.replace('"', QStringLiteral("\"\""));
    platform::firebird::Query grant(database, transaction,
                                    QStringLiteral("GRANT %1 TO USER \"%2\"").arg(kProgramRole, quoted));
    grant.ExecQuery();
}

// Ends the transaction it is given on every path, even one the caller had already started, so
// uncommitted work in it is lost; call it before making changes. Names are compared exactly, and
// Firebird stores unquoted ones in upper case, so pass them that way.
bool ColumnExists(const QString& column, const QString& table, platform::firebird::Database& database,
                  platform::firebird::Transaction& transaction)
{
    transaction.StartIfNeeded();
    try {
        platform::firebird::Query q(database, transaction,
                                    QStringLiteral("SELECT 1 AS FOUND FROM RDB$RELATION_FIELDS "
                                                   "WHERE RDB$FIELD_NAME = :FIELDNAME AND RDB$RELATION_NAME = :RELATIONNAME"));
        q.SetParam(QStringLiteral("FIELDNAME"), column);
        q.SetParam(QStringLiteral("RELATIONNAME"), table);
        q.ExecQuery();
        const bool found = !q.Eof();
        q.Close();
        transaction.Rollback();
        return found;
    } catch (...) {
        // The query is already destroyed here, as it lives inside the try block. The check avoids
        // a second rollback when the transaction has already ended, which could hide the original
        // error.
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
}

} // namespace desktop
