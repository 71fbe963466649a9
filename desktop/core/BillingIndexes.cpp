/*
 * Finds which BILLING indexes the database lacks and creates them, driven by one table that pairs
 * an index name with its CREATE statement. The names are looked up in the system tables, and the
 * statements of the absent ones are the work list, so a repeated run finds nothing to do. Both
 * adding functions turn database errors into a logged warning; the plain check lets them rise.
 */
#include "desktop/core/BillingIndexes.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QDebug>
#include <QStringList>

namespace desktop {

using namespace platform::firebird;

namespace {

struct BillingIndex {
    const char* name;
    const char* create; // as the creation script has it
};

// The name must be in upper case, as Firebird stores unquoted identifiers, and match the one in
// the statement. Otherwise the lookup would miss an existing index and try to create it again.
const BillingIndex kIndexes[] = {
    {"IDX_BILLING12", "CREATE INDEX IDX_BILLING12 ON BILLING (ACCOUNTNR, WORKDATE)"},
};

QStringList missing(Database& db)
{
    Transaction tr(db, TransactionKind::Read);
    const Reader read(db, tr);
    QStringList result;
    for (const BillingIndex& index : kIndexes)
        if (!read.Any(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"),
                      {{QStringLiteral("NAME"), QString::fromLatin1(index.name)}}))
            result << QString::fromLatin1(index.create);
    return result;
}

// The connection may add an index to BILLING (it owns the table, or is an administrator: SYSDBA,
// the database's owner or the administrator role), and no other connection is attached
// (an administrator sees every attachment).
bool mayBuildAlone(Database& db)
{
    Transaction tr(db, TransactionKind::Read);
    const Reader read(db, tr);
    // Without a BILLING table the first select has no row, so the answer is no. MON$SYSTEM_FLAG =
    // 0 leaves out the engine's own attachments, which would otherwise count as other users.
    return read.Any(QStringLiteral(
               "SELECT 1 FROM RDB$RELATIONS R CROSS JOIN MON$DATABASE D WHERE R.RDB$RELATION_NAME = 'BILLING' "
               "AND (TRIM(R.RDB$OWNER_NAME) = CURRENT_USER OR CURRENT_USER = 'SYSDBA' "
               "OR TRIM(D.MON$OWNER) = CURRENT_USER OR CURRENT_ROLE = 'RDB$ADMIN')")) &&
           !read.Any(QStringLiteral("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                    "AND MON$SYSTEM_FLAG = 0"));
}

} // namespace

bool BillingIndexesMissing(Database& db) { return !missing(db).isEmpty(); }

bool AddBillingIndexes(Database& db)
{
    try {
        const QStringList statements = missing(db);
        if (statements.isEmpty())
            return true;
        // Opened only once there is something to create. A lock conflict raises an error at once
        // instead of waiting.
        Transaction tr(db, TransactionKind::WriteNoWait);
        InTransaction(tr, [&] {
            for (const QString& statement : statements) {
                Query q(db, tr, statement);
                q.ExecQuery();
            }
        });
        return true;
    } catch (const FbError& e) {
        qWarning().noquote() << "The indexes of the entries were not added:" << e.message();
        return false;
    }
}

void AddBillingIndexesWhenAlone(Database& db)
{
    try {
        // The index lookup comes first, so a database that has them all is spared the rights and
        // attachment queries.
        if (BillingIndexesMissing(db) && mayBuildAlone(db))
            AddBillingIndexes(db);
    } catch (const FbError& e) {
        qWarning().noquote() << "The indexes of the entries were not looked at:" << e.message();
    }
}

} // namespace desktop
