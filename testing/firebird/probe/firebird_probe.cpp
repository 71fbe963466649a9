// A second workstation on a database, driven by SecondWorkstation in the concurrency tests.
//
// Besides the probe's own commands: "work <n> <who>" runs n transactions one after the other, each
// adding 1 to V of the row ID 1 of table T and a row (WHO) to table WORK_LOG, and answers n. A
// transaction that met another's change of the row (an update conflict) is rolled back and run
// again, as a program does.
#include "testing/firebird/WorkstationProbe.h"

#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <ibase.h>

namespace {

QString work(platform::firebird::Transaction& tr, const QString& argument)
{
    const int times = argument.section(QLatin1Char(' '), 0, 0).toInt();
    const QString who = argument.section(QLatin1Char(' '), 1, 1);
    platform::firebird::Database& db = tr.database();
    for (int done = 0; done < times;) {
        tr.StartIfNeeded();
        try {
            platform::firebird::Query(db, tr, QStringLiteral("UPDATE T SET V = V + 1 WHERE ID = 1")).ExecQuery();
            platform::firebird::Query add(db, tr, QStringLiteral("INSERT INTO WORK_LOG (WHO) VALUES (:WHO)"));
            add.SetParam(QStringLiteral("WHO"), who);
            add.ExecQuery();
            tr.Commit();
            ++done;
        } catch (const platform::firebird::FbError& e) {
            if (e.errorCode() != isc_deadlock && e.errorCode() != isc_update_conflict)
                throw;
            tr.Rollback();
        }
    }
    return QString::number(times);
}

} // namespace

int main(int argc, char** argv) { return testing_support::RunWorkstationProbe(argc, argv, {{QStringLiteral("work"), work}}); }
