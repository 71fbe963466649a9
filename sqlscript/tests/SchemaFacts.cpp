/*
 * Describes a Firebird database from its system tables, as text lines that two databases can be
 * compared by, and inserts rows that fill just the columns a table insists on. The layout and
 * object readers pass catalogue queries to one helper, which runs each in a read transaction of
 * its own, and then sort what comes back. The insert instead works in the caller's transaction and
 * leaves the commit to the caller. It takes column names and types from the same catalogue, so
 * tests need not spell out a table's columns.
 */
#include "sqlscript/tests/SchemaFacts.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QDate>
#include <QDateTime>

using namespace platform::firebird;

namespace sqlscript {

namespace {

// Takes field 0 of each row and no other, so a query has to join all it wants to report into one
// text. No rows give an empty list.
QStringList readLines(Database& db, const QString& sql)
{
    Transaction tr(db, TransactionKind::Read);
    Query q(db, tr, sql);
    QStringList lines;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        lines << q.Fields(0).AsString().trimmed();
    return lines;
}

// Firebird's type codes of RDB$FIELDS.RDB$FIELD_TYPE.
QVariant plainValue(int fieldType)
{
    // Numeric types share the value 1, and the date types get fixed values so that runs are
    // repeatable. Whatever is not listed gets a single letter, which fits even a one-character
    // column.
    switch (fieldType) {
    case 7: case 8: case 16: case 10: case 27: return 1;
    case 12: return QDate(2026, 1, 1);
    case 13: return QTime(8, 0);
    case 35: return QDateTime(QDate(2026, 1, 1), QTime(8, 0));
    default: return QStringLiteral("K");
    }
}

} // namespace

Layout ReadLayout(Database& db)
{
    Layout layout;
    const QStringList rows = readLines(db,
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    // The row is split at the first dot: BILLING.WORKDATE adds WORKDATE to the list under BILLING.
    for (const QString& row : rows)
        layout[row.section('.', 0, 0)] << row.section('.', 1);
    for (auto& columns : layout)
        columns.sort();
    return layout;
}

QStringList ReadObjects(Database& db)
{
    QStringList objects;
    // In SQL, joining a NULL makes the whole text NULL, hence the COALESCE around the optional
    // default. The column's position is not part of the line, so tables that differ just in column
    // order give equal lines.
    objects << readLines(db,
        "SELECT 'COLUMN ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' ' "
        "  || TRIM(RF.RDB$FIELD_SOURCE) || IIF(RF.RDB$NULL_FLAG = 1, ' NOT NULL', '') "
        "  || COALESCE(' ' || CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(200)), '') "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    // Firebird itself makes domains with names starting RDB$ for columns declared with a plain
    // type. Their numbers depend on the order of creation, so they are left out.
    objects << readLines(db,
        "SELECT 'DOMAIN ' || TRIM(RDB$FIELD_NAME) || ' ' || RDB$FIELD_TYPE || ' ' || COALESCE(RDB$FIELD_SUB_TYPE, 0) "
        "  || ' ' || COALESCE(RDB$CHARACTER_LENGTH, RDB$FIELD_LENGTH) || ' ' || COALESCE(RDB$FIELD_PRECISION, 0) "
        "  || ' ' || RDB$FIELD_SCALE || COALESCE(' ' || CAST(RDB$DEFAULT_SOURCE AS VARCHAR(200)), '') "
        "FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'");
    objects << readLines(db,
        "SELECT 'GENERATOR ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    objects << readLines(db,
        "SELECT 'INDEX ' || TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) "
        "  || IIF(I.RDB$UNIQUE_FLAG = 1, ' UNIQUE', '') || ' ' "
        "  || LIST(TRIM(S.RDB$FIELD_NAME), ',') "
        "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
        "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$' "
        "GROUP BY I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG");
    // Named by table and columns rather than by constraint, since a generated constraint name can
    // differ between databases that are otherwise alike.
    objects << readLines(db,
        "SELECT 'PRIMARY KEY ' || TRIM(C.RDB$RELATION_NAME) || ' ' || LIST(TRIM(S.RDB$FIELD_NAME), ',') "
        "FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' GROUP BY C.RDB$RELATION_NAME");
    // Kind, position and state are compared, but not the trigger's body: two triggers with
    // different code can give the same line.
    objects << readLines(db,
        "SELECT 'TRIGGER ' || TRIM(RDB$TRIGGER_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' type '"
        "  || RDB$TRIGGER_TYPE || ' position ' || RDB$TRIGGER_SEQUENCE "
        "  || IIF(COALESCE(RDB$TRIGGER_INACTIVE, 0) = 1, ' inactive', '') "
        "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    objects << readLines(db, "SELECT 'PROCEDURE ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    objects << readLines(db, "SELECT 'FUNCTION ' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    objects << readLines(db, "SELECT 'PACKAGE ' || TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // The queries have no ORDER BY, so the order is fixed here.
    objects.sort();
    return objects;
}

// The table name serves both as a value to look up in the catalogue and as text in the INSERT, so
// it must be written as the catalogue stores it, normally in upper case. A table with ID INTEGER
// and NAME VARCHAR, both NOT NULL, gives INSERT INTO T (ID, NAME) VALUES (:P0, :P1) RETURNING ID,
// with 1 and K.
QVariant InsertMinimalRow(Database& db, Transaction& tr, const QString& table, const QStringList& leaveOut,
                          const QString& returning)
{
    // NOT NULL and a default can come from the column or from its domain, so both are looked at.
    Query meta(db, tr,
               "SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS FTYPE, "
               "  IIF(COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1 "
               "      AND RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL, 1, 0) AS NEEDED "
               "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
               "WHERE RF.RDB$RELATION_NAME = :T ORDER BY RF.RDB$FIELD_POSITION");
    meta.SetParam("T", table);
    QStringList columns;
    QList<QVariant> values;
    QString first;
    for (meta.ExecQuery(); !meta.Eof(); meta.Next()) {
        const QString name = meta.FieldByName("NAME").AsString();
        // Taken before the NEEDED test, so it is set even when no column needs a value. If it is
        // still empty after the loop, the catalogue knows no such table.
        if (first.isEmpty())
            first = name;
        if (meta.FieldByName("NEEDED").AsInteger() == 1 && !leaveOut.contains(name)) {
            columns << name;
            values << plainValue(meta.FieldByName("FTYPE").AsInteger());
        }
    }
    if (first.isEmpty())
        throw FbError("No such table: " + table);
    QStringList params;
    for (int i = 0; i < columns.size(); ++i)
        params << QStringLiteral(":P%1").arg(i);
    const QString target = returning.isEmpty() ? first : returning;
    // An empty column list is not valid SQL, so a table that needs nothing gets DEFAULT VALUES.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table, target)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
              .arg(table, columns.join(", "), params.join(", "), target);
    Query ins(db, tr, sql);
    for (int i = 0; i < values.size(); ++i)
        ins.SetParam(QStringLiteral("P%1").arg(i), values[i]);
    ins.ExecQuery();
    return ins.Fields(0).Value();
}

} // namespace sqlscript
