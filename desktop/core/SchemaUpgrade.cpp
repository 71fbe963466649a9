/*
 * Brings a company database up to the version this program expects, one numbered step after
 * another. Proceed asks the user, connects and calls Run, which reads the stored version, runs the
 * step that starts from it and reads the version again until it is current. Each step writes its
 * new version number in the same transaction as its changes, so the stored number is what carries
 * control from one step to the next. After the steps, Run also does the role, rate column, trigger
 * and index work that has no number.
 */
#include "desktop/core/SchemaUpgrade.h"

#include "desktop/core/BillingIndexes.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/PaidFlagTriggers.h"
#include "desktop/core/RateColumns.h"
#include "desktop/core/SchemaUpgradeSteps.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

#include <stdexcept>

using namespace platform::firebird;

namespace desktop {

namespace {

// The form in which DBVERSION is stored and compared: 42 gives "42.0". The comparison is by text,
// so "42" would not match.
QString versionText(int version) { return QString::number(version) + QStringLiteral(".0"); }

// Finds the step that leads away from the stored version: "41.0" is matched by the step whose
// version is 42, as 42 - 1 gives "41.0". Null when no step starts there.
const UpgradeStep* stepFrom(const QString& version)
{
    for (const UpgradeStep& step : UpgradeSteps())
        if (versionText(step.version - 1) == version)
            return &step;
    return nullptr;
}

void execute(Database& db, Transaction& tr, const QString& sql)
{
    Query q(db, tr, sql);
    q.ExecQuery();
}

} // namespace

SchemaUpgrade::SchemaUpgrade(Database& upgradeDb, ColumnExistsFn columnExists, ReadVersionFn readVersion,
                             LogFn addLogLine)
    : m_db(upgradeDb), m_columnExists(std::move(columnExists)), m_readVersion(std::move(readVersion)),
      m_log(std::move(addLogLine))
{
}

bool SchemaUpgrade::Run()
{
    QString version = m_readVersion();
    bool roleChecked = false;
    // Makes sure of the role once per Run, at whichever comes first: the first step, or the work
    // after the loop when the version was already current.
    const auto checkRole = [&] {
        if (!roleChecked)
            ensureProgramRole();
        roleChecked = true;
    };
    while (version != kCurrentDBVersion) {
        const UpgradeStep* step = stepFrom(version);
        if (!step) {
            // Without this the loop would read the same version forever.
            m_log(QStringLiteral("Database version \"%1\" cannot be upgraded: no upgrade step starts from it")
                      .arg(version));
            return false;
        }
        try {
            checkRole();
            runStep(*step);
        } catch (const std::exception& e) {
            m_log(QString::fromLocal8Bit(e.what()));
            return false;
        }
        // The step is expected to change the stored version. If the same one is read back, the
        // loop would run the same step again without end.
        const QString previous = version;
        version = m_readVersion();
        if (version == previous) {
            m_log(QStringLiteral("The database version stayed at %1 after its upgrade step").arg(version));
            return false;
        }
    }
    // What no numbered step does: users enabled before the role existed, the rate columns of
    // databases made with two decimals and paid-flag triggers that ignore the write-off.
    try {
        // The role must exist before it can be granted. This part runs even when no step was
        // needed, so what it calls has to cope with a database where the work is already done.
        checkRole();
        grantProgramRoleToEnabledUsers();
        WidenRateColumns(m_db);
        RepairPaidFlagTriggers(m_db);
    } catch (const std::exception& e) {
        m_log(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // The indexes that only make queries faster, as a new database has them; without them the
    // upgrade is as complete (a later connect may add them).
    AddBillingIndexes(m_db);
    return true;
}

UpgradeOutcome SchemaUpgrade::Proceed(const std::function<void()>& clearLog,
                                      const std::function<void()>& connectUpgrade)
{
    using namespace maker;
    const int answer = ShowTaskMessage(
        "Upgrade Data", "Proceed with Upgrade",
        "We are ready to upgrade your database. Please make sure that you have a current valid backup\r\r"
        "Are you ready to upgrade your data",
        cbYes | cbNo, tiQuestion, 0);
    if (answer == mrNo)
        return UpgradeOutcome::Declined;

    // Cleared only after the user agreed, so declining leaves the earlier log as it was.
    clearLog();
    // Declared before connectUpgrade is called, so its destructor closes the connection on each
    // way out from here, including an exception. Connected() is asked because the connect itself
    // may have failed. The closing messages are shown before the disconnect.
    struct Disconnect {
        Database& db;
        ~Disconnect()
        {
            if (db.Connected())
                db.Disconnect();
        }
    } disconnect{m_db};
    connectUpgrade();
    if (!Run()) {
        ShowTaskMessage("Failed", "Upgrade did not complete", "The data upgrade did not complete. Closing", cbOK,
                        tiInformation, 0);
        return UpgradeOutcome::Failed;
    }
    ShowTaskMessage("Completed", "Upgrade Finished", "Your data is now upto date", cbOK, tiQuestion, 0);
    return UpgradeOutcome::Completed;
}

void SchemaUpgrade::runStep(const UpgradeStep& step)
{
    const QString n = QString::number(step.version);
    m_log(QStringLiteral("Upgrading to version ") + n);
    Transaction tr(m_db, TransactionKind::Write);
    InTransaction(tr, [&] {
        // Each guard is judged by itself: its script is skipped when its column is already there,
        // while the step's other guards still run. A database that has some of the columns gets
        // just the remaining scripts.
        for (const UpgradeGuard& guard : step.guards) {
            if (m_columnExists(QString::fromLatin1(guard.field), QString::fromLatin1(guard.table)))
                continue;
            for (const QString& statement : SplitScript(QString::fromLatin1(guard.script)))
                execute(m_db, tr, statement);
        }
        // Comes last, so a statement that raises keeps the new number from being written. Step 42
        // writes "42.0", from which stepFrom then finds step 43.
        execute(m_db, tr, QStringLiteral("UPDATE SYSTEMOPT SET DBVERSION ='%1' ").arg(versionText(step.version)));
    });
    m_log(QStringLiteral("Data upgraded to version ") + n);
}

// Databases from before the role have none; the steps grant their new tables to it.
void SchemaUpgrade::ensureProgramRole()
{
    Transaction tr(m_db, TransactionKind::Write);
    InTransaction(tr, [&] {
        // Firebird stores an unquoted role name in capitals, so kProgramRole has to be in capitals
        // for this count to find the role that the CREATE ROLE below made.
        Query q(m_db, tr, "SELECT COUNT(*) AS N FROM RDB$ROLES WHERE RDB$ROLE_NAME = :ROLE");
        q.SetParam("ROLE", kProgramRole);
        q.ExecQuery();
        if (q.FieldByName("N").AsInteger() == 0)
            execute(m_db, tr, QStringLiteral("CREATE ROLE ") + kProgramRole);
    });
}

// The log-in needs the role: every enabled user gets it, whoever made his server user.
void SchemaUpgrade::grantProgramRoleToEnabledUsers()
{
    Transaction tr(m_db, TransactionKind::Write);
    InTransaction(tr, [&] {
        // The names are gathered first and the grants made afterwards, so no grant runs while the
        // rows are still being read. Names are trimmed and blank ones left out, since a grant
        // needs a user name.
        QStringList users;
        Reader(m_db, tr).Rows("SELECT CRMID FROM ZYNUSERS WHERE ENABLED = 1", {}, [&](const Query& row) {
            const QString user = row.Fields(0).AsString().trimmed();
            if (!user.isEmpty())
                users << user;
        });
        for (const QString& user : users)
            GrantProgramRole(m_db, tr, user);
    });
}

} // namespace desktop
