#pragma once
#include <QString>

namespace platform::firebird {
class Database;
class Transaction;
} // namespace platform::firebird

namespace desktop {

// The connection settings: process-wide, loaded once at start from "vozurev.ini".
extern QString FBClientLibrary;
extern QString FBServerAddress;
extern QString FBProtocol;
extern QString FBAdminUser;
extern QString FBAdminPassword;
extern int BroadcastPort;
extern QString AutoUpdateFolder;
extern QString DatabaseName;
extern QString LoginUserID;
extern QString LoginPassword;

constexpr int DefaultBroadcastPort = 10950;

void LoadConnectionSettings(const QString& fileName);
void SaveConnectionSettings(const QString& fileName);

// The connection string of a database for the current server and protocol.
QString BuildConnectionPath(const QString& databasePath);

// True when the settings name no server (blank or "localhost"): databases open through the
// embedded engine, which checks no password. Who may open such a database is decided by who may
// read its file.
bool UsesLocalEngine();

// The folder of the Firebird installation this workstation uses, with a trailing separator.
QString GetFirebirdDefaultInstance();

// Server users, through the server's security service.
bool FirebirdUserExists(const QString& userName);
bool AddFirebirdUser(const QString& userName, const QString& password, const QString& firstName);
bool ChangeFirebirdPassword(const QString& userName, const QString& firstName, const QString& currentPassword,
                            const QString& newPassword);

// Attaches to a company database (a connection path) as the user, with the program's role, which
// holds the company's rights: how every program of the suite opens one, the desktop as the report
// runner, so that a user who holds only the role can do in each what the other lets him.
void ConnectCompanyDatabase(platform::firebird::Database& database, const QString& path, const QString& user,
                            const QString& password);

// Gives a server user the program's role in the connected company database (runs in transaction).
void GrantProgramRole(platform::firebird::Database& database, platform::firebird::Transaction& transaction,
                      const QString& userName);

// True when the table has the column; names as the system tables store them (upper case).
bool ColumnExists(const QString& column, const QString& table, platform::firebird::Database& database,
                  platform::firebird::Transaction& transaction);

} // namespace desktop
