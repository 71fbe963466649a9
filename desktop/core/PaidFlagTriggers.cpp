#include "desktop/core/PaidFlagTriggers.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using namespace platform::firebird;

const char* PaidFlagTriggersScript()
{
    return R"SQL(SET TERM ^ ;
CREATE OR ALTER TRIGGER BILLINGDOCS_BIOI FOR BILLINGDOCS ACTIVE BEFORE INSERT POSITION 2 AS
BEGIN
  IF (NEW.ALLOCAMOUNT + COALESCE(NEW.ALLOCWOFF, 0) >= NEW.GOODSTOTAL + NEW.VATAMOUNT) THEN
    NEW.PAIDFLAG = 1;
  ELSE
    NEW.PAIDFLAG = 0;
END^
CREATE OR ALTER TRIGGER BILLINGDOCS_BUOI FOR BILLINGDOCS ACTIVE BEFORE UPDATE POSITION 2 AS
BEGIN
  IF (NEW.ALLOCAMOUNT + COALESCE(NEW.ALLOCWOFF, 0) >= NEW.GOODSTOTAL + NEW.VATAMOUNT) THEN
    NEW.PAIDFLAG = 1;
  ELSE
    NEW.PAIDFLAG = 0;
END^
SET TERM ; ^
)SQL";
}

bool PaidFlagTriggersNeedRepair(Database& db)
{
    Transaction tr(db, TransactionKind::Read);
    const Reader read(db, tr);
    // Without the column there is no write-off to count, and triggers naming it could not compile.
    if (!read.Any(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = 'BILLINGDOCS' AND RDB$FIELD_NAME = 'ALLOCWOFF'")))
        return false;
    return read.Value(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS "
                                     "WHERE RDB$TRIGGER_NAME IN ('BILLINGDOCS_BIOI', 'BILLINGDOCS_BUOI') "
                                     "AND RDB$TRIGGER_SOURCE CONTAINING 'ALLOCWOFF'"))
               .AsInteger()
           < 2;
}

void RepairPaidFlagTriggers(Database& db)
{
    if (!PaidFlagTriggersNeedRepair(db))
        return;
    Transaction tr(db, TransactionKind::Write);
    InTransaction(tr, [&] {
        for (const QString& statement : SplitScript(QString::fromLatin1(PaidFlagTriggersScript()))) {
            Query q(db, tr, statement);
            q.ExecQuery();
        }
    });
}

} // namespace desktop
