/*
 * Finds the gaps in a run of job or bill numbers in two steps: ReadStoredNumbers fetches what is
 * stored within the range, and FindMissingNumbers walks the expected sequence and looks up each
 * number among them. The walk itself needs no database. Numbers are compared as text, so the start
 * and end should be of the same length and form.
 */
#include "desktop/reports/MissingNumbers.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QSet>

namespace desktop {

int NumberFieldLength(NumberField field) { return field == NumberField::BillingNumber ? 8 : 50; }

ReportQuery StoredNumbersQuery(NumberField field, const QString& start, const QString& end)
{
    // Both statements return a single column, so ReadStoredNumbers can read column 0 whichever
    // field was asked for.
    if (field == NumberField::BillingNumber)
        return {QStringLiteral("CheckNumbers"),
                QStringLiteral("SELECT DISTINCT BILLNO as CheckNumber FROM BILLING WHERE BILLNO >= :BILLSTART AND BILLNO "
                               "<= :BILLEND ORDER BY BILLNO"),
                {{QStringLiteral("BILLSTART"), start, false}, {QStringLiteral("BILLEND"), end, false}}};
    return {QStringLiteral("CheckNumbers"),
            QStringLiteral("SELECT DISTINCT REFERENCE as CheckNumber FROM BILLING WHERE REFERENCE >= :REFSTART AND "
                           "REFERENCE <= :REFEND ORDER BY REFERENCE"),
            {{QStringLiteral("REFSTART"), start, false}, {QStringLiteral("REFEND"), end, false}}};
}

QStringList ReadStoredNumbers(platform::firebird::Database& database, NumberField field, const QString& start,
                              const QString& end)
{
    const ReportQuery query = StoredNumbersQuery(field, start, end);
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(database, tr, query.sql);
    for (const StatementParam& p : query.params)
        q.SetParam(p.name, p.value);
    QStringList numbers;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        numbers << q.Fields(0).AsString();
    q.Close();
    tr.Commit();
    return numbers;
}

MissingNumbers FindMissingNumbers(const QString& start, const QString& end, const QStringList& stored, int limit)
{
    QSet<QString> present;
    for (const QString& number : stored)
        present.insert(number.trimmed());
    const QString last = end.trimmed();
    MissingNumbers result;
    QString expected = start.trimmed();
    // An empty start lists nothing. Text order decides the end: from "9" to "10" the loop does not
    // run, as "9" sorts after "10", while "009" to "010" checks both.
    while (!expected.isEmpty() && expected <= last) {
        if (!present.contains(expected)) {
            // The limit is tested before adding, so exactly `limit` missing numbers do not count
            // as too many. With a limit of 2, a third missing number sets the flag and ends the
            // walk.
            if (result.missing.size() == limit) {
                result.tooLarge = true;
                break;
            }
            result.missing << expected;
        }
        const QString next = maker::NextCode(expected);
        // The next number must sort after the current one; one that came back unchanged would
        // otherwise keep the loop running forever.
        if (next <= expected)
            break;
        expected = next;
    }
    return result;
}

} // namespace desktop
