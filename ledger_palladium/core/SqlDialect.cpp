#include "ledger_palladium/core/SqlDialect.h"

namespace palladium {

Dialect DialectOfDbms(const QString& dbmsName)
{
    return dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive) ? Dialect::SQLite : Dialect::SqlServer;
}

QString PostingLockStatement(Dialect dialect)
{
    if (dialect == Dialect::SQLite)
        // Writing the one row of numbers takes the database's write lock; the wait is the busy time-out.
        return QStringLiteral("UPDATE tblLastIDs SET lngInvNumber = lngInvNumber WHERE ? IS NOT NULL");
    return QStringLiteral("SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = 'ZYN Palladium posting', "
                          "@LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = ?; SELECT @r");
}

bool PostingLockAnswersRow(Dialect dialect) { return dialect == Dialect::SqlServer; }

QString InsertAnsweringIdentity(Dialect dialect, const QString& insert)
{
    if (dialect == Dialect::SQLite)
        return insert;
    // Read in the insert's own batch: an OUTPUT clause fails on tables with triggers.
    return QStringLiteral("SET NOCOUNT ON; %1; SELECT CAST(SCOPE_IDENTITY() AS INT)").arg(insert);
}

QString IdentityOfInsert(Dialect dialect)
{
    return dialect == Dialect::SQLite ? QStringLiteral("SELECT last_insert_rowid()") : QString();
}

QString DatabaseListStatement() { return QStringLiteral("{call sp_databases}"); }

} // namespace palladium
