/*
 * Gathers small lookups and actions on customers, projects and billing figures, plus a datagram
 * splitter, an alert sound and a week number. Most lookups run one select through CoreReads and
 * take their result from its first row. Project deletion instead writes in the data module's
 * update transaction, and the account length is read in a transaction of its own on the database
 * passed in.
 */
#include "desktop/core/CoreRoutines.h"

#include "desktop/core/ufbData.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "platform/firebird/ColumnRules.h"
#include "platform/firebird/Query.h"

#include <QFile>
#include <QStringList>
#include <initializer_list>
#include <utility>

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace desktop {

namespace {

// The column name becomes part of the SQL text, since a name cannot be bound as a parameter, so
// pass only fixed column names here. The account is bound as a value.
platform::firebird::Field customerColumn(const QString& account, const char* column)
{
    return CoreReads().First(QStringLiteral("SELECT %1 FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR").arg(QLatin1String(column)),
                             {{"ACCOUNTNR", account}}, [&](const Query& q) { return q.FieldByName(QLatin1String(column)); });
}

// The field before the next "|", taken off the front of rest; empty (and rest untouched) without one.
QString takeField(QString& rest)
{
    const int bar = rest.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return QString();
    // Copied before the removal below, which takes the bar away too: "a|b|c" gives "a" and leaves
    // "b|c".
    const QString field = rest.left(bar);
    rest.remove(0, bar + 1);
    return field;
}

} // namespace

QString GetCustomerName(const QString& account) { return customerColumn(account, "NAME").AsString(); }

bool CustomerExists(const QString& account)
{
    // The constant 1 carries no data; whether the query stands on a row is the answer.
    return CoreReads().First(QStringLiteral("SELECT 1 FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR"), {{"ACCOUNTNR", account}},
                             [](const Query& q) { return !q.Eof(); });
}

bool IsCustomerBlocked(const QString& account) { return customerColumn(account, "BLOCKED").AsBoolean(); }

bool IsGroupAccount(const QString& account) { return customerColumn(account, "GRPACCOUNT").AsBoolean(); }

double GetCustomerFixedFee(const QString& account) { return customerColumn(account, "FIXEDFEE").AsDouble(); }

QString GetCustomerAddress(const QString& account)
{
    return CoreReads().First(
        QStringLiteral("SELECT NAME, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, ADDRESS5 FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR"),
        {{"ACCOUNTNR", account}}, [](const Query& q) {
            QStringList lines;
            // Follows the order of the select list, name first. Empty columns are added as well,
            // so ADDRESS3 is the fourth line whatever stands before it.
            for (int i = 0; i < 6; ++i)
                lines << q.Fields(i).AsString();
            return lines.join(QStringLiteral("\r\n"));
        });
}

QString GetProjectAccount(qint64 projectId)
{
    return CoreReads().First(QStringLiteral("SELECT ACCOUNTNR FROM PROJECTS WHERE ID = :ID"), {{"ID", projectId}},
                             [](const Query& q) { return q.FieldByName(QStringLiteral("ACCOUNTNR")).AsString(); });
}

int CustomerAccountLength(platform::firebird::Database& database)
{
    Transaction tr(database, platform::firebird::TransactionKind::Read);
    const auto rules = platform::firebird::TableRules::Read(database, tr, QStringLiteral("ACCCUSTOMER"));
    // Null when the column is not known, hence the test before its length is read.
    const platform::firebird::ColumnRule* account = rules.column(QStringLiteral("ACCOUNTNR"));
    return account ? account->length : 0;
}

double GetDailyBilledValue(const QString& employeeId, const QDate& workDate)
{
    // QTY 2 at RATE 80 with RATEWOFF -10 adds 150. Without COALESCE a null in one column would
    // make the row's whole value null, and SUM would skip it. BILLUNDONE needs its own null test
    // because NULL <> 1 is not true in SQL, which would drop those entries.
    return CoreReads().First(QStringLiteral("SELECT SUM(COALESCE(QTY, 0) * COALESCE(RATE, 0) + COALESCE(RATEWOFF, 0)) "
                                       "FROM BILLING WHERE EMPID = :EMPID AND WORKDATE = :WORKDATE "
                                       "AND BILLTYPE = 1 AND RATETYPE = 1 AND (BILLUNDONE IS NULL OR BILLUNDONE <> 1)"),
                             {{"EMPID", employeeId}, {"WORKDATE", workDate}}, [](const Query& q) { return q.Fields(0).AsDouble(); });
}

double GetCommitBillable(qint64 userKey, int year, int month)
{
    return CoreReads().First(QStringLiteral("SELECT COMMITBILLABLE FROM EMPBILLCOMMIT "
                                       "WHERE USERID = :USERID AND YEARNO = :YEARNO AND MONTHNO = :MONTHNO"),
                             {{"USERID", userKey}, {"YEARNO", year}, {"MONTHNO", month}},
                             [](const Query& q) { return q.FieldByName(QStringLiteral("COMMITBILLABLE")).AsDouble(); });
}

bool DeleteProject(qint64 projectId, QString* failure)
{
    // The order matters: stage memos are found through their stages, so they must go before the
    // stages do, and the project row goes last. Each statement uses the same :ID, the project's
    // id.
    static const char* const statements[] = {
        "DELETE FROM PROJECTSTAGEMEMO WHERE ID IN (SELECT ID FROM PROJECTSTAGE WHERE PROJECTID = :ID)",
        "DELETE FROM PROJECTSTAGE WHERE PROJECTID = :ID",
        "DELETE FROM PROJECTMEMO WHERE ID = :ID",
        "DELETE FROM PROJECTS WHERE ID = :ID",
    };
    TfbData& data = fbData();
    try {
        // All four deletions share one transaction, so a failure in a later one also undoes the
        // earlier ones.
        platform::firebird::InTransaction(data.UpdateTrans, [&] {
            for (const char* sql : statements) {
                Query q(data.zynDB, data.UpdateTrans, QString::fromLatin1(sql));
                q.SetParam(QStringLiteral("ID"), projectId);
                q.ExecQuery();
            }
        });
        return true;
    } catch (const std::exception& e) {
        if (failure) // rolled back: the caller tells the user
            *failure = QString::fromUtf8(e.what());
        return false;
    }
}

TBroadcastMsg SplitBroadcastMessage(const QString& datagram)
{
    // The two calls below consume this copy from the front, so their order decides which field is
    // which. Further bars stay in the address: "1|hi|pc|x" gives code "1", text "hi" and address
    // "pc|x".
    QString rest = datagram;
    TBroadcastMsg msg;
    msg.code = takeField(rest);
    msg.text = takeField(rest);
    msg.address = rest;
    return msg;
}

void PlayAlertSound()
{
    const QString file = maker::AppFolder() + QStringLiteral("siren_noise.wav");
    // A missing sound file means silence, not an error.
    if (!QFile::exists(file))
        return;
    // The desktop's sound player: PulseAudio or PipeWire, else plain ALSA.
    for (const char* player : {"paplay", "pw-play", "aplay"})
        if (maker::LaunchProcess(QString::fromLatin1(player), {file}, false))
            return;
}

// Days around New Year can belong to the neighbouring year's week: a 1 January on a Friday gives
// 53. Qt returns 0 for an invalid date.
int ReportWeekOfTheYear(const QDate& date) { return date.weekNumber(); }

} // namespace desktop
