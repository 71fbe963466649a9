#include "desktop/core/BillingIndexes.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QStringList>

namespace desktop {

using namespace platform::firebird;

namespace {

struct BillingIndex {
    const char* name;
    const char* create; // as the creation script has it
};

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

} // namespace

bool BillingIndexesMissing(Database& db) { return !missing(db).isEmpty(); }

void AddBillingIndexes(Database& db)
{
    const QStringList statements = missing(db);
    if (statements.isEmpty())
        return;
    Transaction tr(db, TransactionKind::Write);
    InTransaction(tr, [&] {
        for (const QString& statement : statements) {
            Query q(db, tr, statement);
            q.ExecQuery();
        }
    });
}

} // namespace desktop
