#pragma once

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

// The tables the probe programs' "work" step changes: T holds one shared counter row (ID 1) that
// each unit of work adds to, WORK_LOG one row per unit of work, so that the counter equals the
// logged rows exactly when nothing was half-written.
inline void MakeWorkTables(const testing_support::TempDatabase& file)
{
    using namespace platform::firebird;
    Database db;
    file.connect(db);
    for (const char* sql : {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER NOT NULL)",
                            "CREATE TABLE WORK_LOG (WHO VARCHAR(10) NOT NULL)"}) {
        Transaction ddl(db, TransactionKind::Write);
        Query(db, ddl, QString::fromLatin1(sql)).ExecQuery();
        ddl.Commit();
    }
    Transaction row(db, TransactionKind::Write);
    Query(db, row, QStringLiteral("INSERT INTO T VALUES (1, 0)")).ExecQuery();
    row.Commit();
}
