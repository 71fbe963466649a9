/*
 * Reads, changes and runs the rows of USERREPORTS. Every change goes through one helper that opens
 * a write transaction for a single statement, so each edit stands on its own. Reading fetches the
 * whole table and applies the visibility rule row by row. Running a report loads its template,
 * sends it to the row's output and only then records the run, so a failed report leaves the
 * previous record in place.
 */
#include "desktop/reports/UserReportRows.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/UserReports.h"
#include "desktop/core/frreportlib.h"
#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QFileInfo>
#include <exception>

namespace desktop {

namespace {

// The keys of params are the placeholder names without their colon. Errors are not caught here but
// reach the caller.
void Write(platform::firebird::Database& db, const QString& sql, const QVariantMap& params)
{
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
    platform::firebird::InTransaction(tr, [&] {
        platform::firebird::Query q(db, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
    });
}

struct EditableColumn {
    const char* name;
    const char* caption;
    int maxLength; // 0 for a column that is not text
};

// This table decides which columns may be edited: adding a line here opens a column to
// UpdateUserReport. The caption appears in the message about a text that is too long.
const EditableColumn kEditable[] = {
    {"REPORTTITLE", "Report Title", 50}, {"REPORTLOCATION", "Report location", 500}, {"USERREPORT", "User Report", 0},
    {"USERID", "Employee ID", 20},       {"OUTPUTDEST", "Report Output", 0},         {"INCMENU", "Show in Report Menu", 0},
};

} // namespace

bool UserReportVisible(const UserReportRow& row, const QString& employeeId)
{
    // For a public report the stored employee is ignored. For a private one "E1 " matches "E1",
    // but "e1" does not.
    return !row.userReport || row.userId.trimmed() == employeeId.trimmed();
}

std::vector<UserReportRow> ReadUserReports(platform::firebird::Database& db, const QString& employeeId)
{
    std::vector<UserReportRow> rows;
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader(db, tr).Rows(
        QStringLiteral("SELECT ID, CREATED, REPORTTITLE, REPORTLOCATION, USERREPORT, USERID, LASTRUN, LASTUSER, OUTPUTDEST, "
                       "INCMENU FROM USERREPORTS ORDER BY ID"),
        {}, [&](const platform::firebird::Query& q) {
            // Fields are read by position, so the order here has to follow the select list. The
            // two yes/no columns count as true only when they hold exactly 1.
            UserReportRow row{q.Fields(0).AsString().trimmed(), q.Fields(1).AsDateTime(), q.Fields(2).AsString(),
                              q.Fields(3).AsString(), q.Fields(4).AsInteger() == 1, q.Fields(5).AsString(),
                              q.Fields(6).AsDateTime(), q.Fields(7).AsString(), q.Fields(8).AsInteger(),
                              q.Fields(9).AsInteger() == 1};
            if (UserReportVisible(row, employeeId))
                rows.push_back(row);
        });
    return rows;
}

UserReportRow AddUserReport(platform::firebird::Database& db)
{
    UserReportRow row;
    // The key and time are set in the row first and then bound from it, so the caller's row
    // carries the same values as were sent to the database.
    row.id = maker::NewGuidText();
    row.created = QDateTime::currentDateTime();
    // The three zeros repeat the defaults of UserReportRow, which is why the new row can be
    // returned without reading it back. A changed default must be changed here too.
    Write(db, QStringLiteral("INSERT INTO USERREPORTS (ID, CREATED, USERREPORT, OUTPUTDEST, INCMENU) "
                             "VALUES (:ID, :CREATED, 0, 0, 0)"),
          {{QStringLiteral("ID"), row.id}, {QStringLiteral("CREATED"), row.created}});
    return row;
}

void UpdateUserReport(platform::firebird::Database& db, const QString& id, const QString& column, const QVariant& value)
{
    for (const EditableColumn& c : kEditable) {
        // The name must match exactly, in capitals. An SQL parameter cannot stand for a column
        // name, so the name is put into the text, and this comparison is what limits it.
        if (column != QLatin1String(c.name))
            continue;
        // A title of 50 characters passes and one of 51 is refused before the write. A maxLength
        // of 0 skips the check.
        if (c.maxLength > 0 && value.toString().size() > c.maxLength)
            throw maker::EZYNError(QStringLiteral("%1 holds at most %2 characters.").arg(QLatin1String(c.caption)).arg(c.maxLength));
        // The column name comes from the table above, never from the user.
        Write(db, QStringLiteral("UPDATE USERREPORTS SET %1 = :VALUE WHERE ID = :ID").arg(column),
              {{QStringLiteral("VALUE"), value}, {QStringLiteral("ID"), id}});
        return;
    }
    // Reached only when no entry matched, so an unknown column raises an error instead of being
    // ignored.
    throw maker::EZYNError(QStringLiteral("USERREPORTS has no column %1 that can be changed.").arg(column));
}

void DeleteUserReport(platform::firebird::Database& db, const QString& id)
{
    // An id that matches no row deletes nothing, and the caller is not told.
    Write(db, QStringLiteral("DELETE FROM USERREPORTS WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
}

void LoadUserReportTemplate(platform::report::Report& report, const QString& location)
{
    // Clearing first removes what an earlier report left; the two variables are set last, on the
    // template just loaded.
    report.Clear();
    report.LoadFromFile(location);
    SetReportFullName(&report, location);
    SetReportVarStr(&report, QStringLiteral("_CoName"), QString());
}

bool RunUserReportRow(platform::firebird::Database& db, const UserReportRow& row, const QString& employeeId,
                      platform::report::Report& report, platform::report::PdfExport& pdf, platform::report::OutputUi& ui)
{
    const QString location = row.location.trimmed();
    // An empty location or a folder also fails this test, and the report object is then left
    // untouched.
    if (!QFileInfo(location).isFile()) {
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Report not found\n\n") + location, maker::cbOK,
                               maker::tiInformation, 0);
        return false;
    }
    // Declared outside the try block so that it exists before the template is loaded and lasts
    // until the output is done.
    const UserReportQueries queries(db, report);
    try {
        LoadUserReportTemplate(report, location);
        OutputReport(report, pdf, row.outputDest, location, GetPDFFolder(), ui);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
        return false;
    }
    // A separate try block, because a failure here must not turn a finished report into a false
    // result. The employee who ran the report is recorded, which need not be the one in USERID.
    try {
        Write(db, QStringLiteral("UPDATE USERREPORTS SET LASTRUN = :LASTRUN, LASTUSER = :LASTUSER WHERE ID = :ID"),
              {{QStringLiteral("LASTRUN"), QDateTime::currentDateTime()}, {QStringLiteral("LASTUSER"), employeeId},
               {QStringLiteral("ID"), row.id}});
    } catch (const std::exception& e) {
        // The report has been produced; a stamp that cannot be written does not undo that.
        qWarning("The run of user report %s was not stamped: %s", qPrintable(row.id), e.what());
    }
    return true;
}

} // namespace desktop
