#include "desktop/core/RateColumns.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Database;
using platform::firebird::FbError;
using platform::firebird::InTransaction;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

struct RateColumn {
    QString table;
    QString column;
    QString copy() const { return column + QStringLiteral("_W"); }
};

const QList<RateColumn>& rateColumns()
{
    static const QList<RateColumn> columns{{QStringLiteral("ACCTAXCODES"), QStringLiteral("TAXRATE")},
                                           {QStringLiteral("TERMCODES"), QStringLiteral("TERMPERCENT")}};
    return columns;
}

const QString kDomain = QStringLiteral("PERCENTVALUE");
constexpr int kScale = -3; // the server keeps the scale as a negative power of ten

// One value of the system tables; a NULL field when no row comes back.
platform::firebird::Field readOne(Database& db, const QString& sql, const QVariantMap& params)
{
    Transaction tr(db, TransactionKind::Read);
    return platform::firebird::Reader(db, tr).Value(sql, params);
}

// The column's scale, or 0 when the table has no such column.
int scaleOf(Database& db, const QString& table, const QString& column)
{
    return readOne(db,
                   QStringLiteral("SELECT F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                  "WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C"),
                   {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
        .AsInteger();
}

bool exists(Database& db, const QString& sql, const QVariantMap& params)
{
    Transaction tr(db, TransactionKind::Read);
    return platform::firebird::Reader(db, tr).Any(sql, params);
}

bool hasColumn(Database& db, const QString& table, const QString& column)
{
    return exists(db, QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                  {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}});
}

// One statement in a transaction of its own: the server shows a changed layout only after commit.
void runCommitted(Database& db, const QString& sql)
{
    Transaction tr(db, TransactionKind::Write);
    InTransaction(tr, [&] {
        Query q(db, tr, sql);
        q.ExecQuery();
    });
}

void refuseDependents(Database& db, const RateColumn& c)
{
    const QString dependent =
        readOne(db,
                QStringLiteral("SELECT LIST(TRIM(RDB$DEPENDENT_NAME), ', ') FROM RDB$DEPENDENCIES "
                               "WHERE RDB$DEPENDED_ON_NAME = :T AND RDB$FIELD_NAME = :C"),
                {{QStringLiteral("T"), c.table}, {QStringLiteral("C"), c.column}})
            .AsString();
    if (!dependent.isEmpty())
        throw FbError(QStringLiteral("%1.%2 cannot be given three decimals: %3 depend(s) on it. Remove or change them first")
                          .arg(c.table, c.column, dependent));
}

void widen(Database& db, const RateColumn& c)
{
    const bool original = hasColumn(db, c.table, c.column);
    if (original && scaleOf(db, c.table, c.column) <= kScale)
        return;
    if (original) {
        if (!hasColumn(db, c.table, c.copy()))
            runCommitted(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(c.table, c.copy(), kDomain));
        runCommitted(db, QStringLiteral("UPDATE %1 SET %2 = %3").arg(c.table, c.copy(), c.column));
    }
    const int position = readOne(db,
                                 QStringLiteral("SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                                                "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                                 {{QStringLiteral("T"), c.table}, {QStringLiteral("C"), original ? c.column : c.copy()}})
                             .AsInteger();
    // The old column goes and the copy takes its name and place in one commit.
    Transaction tr(db, TransactionKind::Write);
    InTransaction(tr, [&] {
        for (const QString& sql : {original ? QStringLiteral("ALTER TABLE %1 DROP %2").arg(c.table, c.column) : QString(),
                                   QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TO %3").arg(c.table, c.copy(), c.column),
                                   QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3").arg(c.table, c.column).arg(position + 1)}) {
            if (sql.isEmpty())
                continue;
            Query q(db, tr, sql);
            q.ExecQuery();
        }
    });
}

} // namespace

bool RateColumnsNeedWidening(Database& db)
{
    for (const RateColumn& c : rateColumns())
        if (!hasColumn(db, c.table, c.column) || scaleOf(db, c.table, c.column) > kScale)
            return true;
    return false;
}

void WidenRateColumns(Database& db)
{
    for (const RateColumn& c : rateColumns())
        if (hasColumn(db, c.table, c.column))
            refuseDependents(db, c);
    if (!exists(db, QStringLiteral("SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :D"), {{QStringLiteral("D"), kDomain}}))
        runCommitted(db, QStringLiteral("CREATE DOMAIN %1 AS NUMERIC(18,3)").arg(kDomain));
    for (const RateColumn& c : rateColumns())
        widen(db, c);
}

} // namespace desktop
