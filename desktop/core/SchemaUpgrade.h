#pragma once
#include <QString>
#include <functional>

namespace platform::firebird {
class Database;
}

namespace desktop {

struct UpgradeStep;

// The schema version this program works with.
inline const QString kCurrentDBVersion = QStringLiteral("39.0");
// The role that holds the rights on a company database's tables and generators.
inline const QString kProgramRole = QStringLiteral("ZYN719_USER");

enum class UpgradeOutcome { Declined, Failed, Completed };

// The upgrade loop behind "Proceed with upgrade": brings a company database one version at a
// time to kCurrentDBVersion. Each step runs its guarded scripts and writes its version in one
// transaction on the upgrade connection, so a failed step leaves the previous version and the
// next run resumes there.
class SchemaUpgrade {
public:
    using ColumnExistsFn = std::function<bool(const QString& fieldName, const QString& tableName)>;
    using ReadVersionFn = std::function<QString()>;
    using LogFn = std::function<void(const QString& line)>;

    // upgradeDb: the administrator's connection that changes the layout. columnExists and
    // readVersion look through the user's own connection (read committed, so they see each
    // committed step). addLogLine receives the memo lines.
    SchemaUpgrade(platform::firebird::Database& upgradeDb, ColumnExistsFn columnExists, ReadVersionFn readVersion,
                  LogFn addLogLine);

    // Runs the due steps, then gives the program's role to every enabled user and the rate columns
    // three decimals (both also on a database already at the current version). False when a step
    // or these failed or the stored version belongs to no step; the reason is then the last memo line.
    bool Run();

    // "Proceed with upgrade": asks whether to go on, clears the memo, connects the upgrade
    // connection (connectUpgrade), runs the steps, tells how it ended and disconnects. Failed
    // means the program must end; Completed that the window closes.
    UpgradeOutcome Proceed(const std::function<void()>& clearLog, const std::function<void()>& connectUpgrade);

private:
    void runStep(const UpgradeStep& step);
    void ensureProgramRole();
    void grantProgramRoleToEnabledUsers();

    platform::firebird::Database& m_db;
    ColumnExistsFn m_columnExists;
    ReadVersionFn m_readVersion;
    LogFn m_log;
};

} // namespace desktop
