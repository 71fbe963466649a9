#pragma once
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// The rows of USERREPORTS as the "User Reports" window keeps them: which a user sees, adding,
// changing and removing them, running one and loading its template for a schedule.

struct UserReportRow {
    QString id;
    QDateTime created;
    QString title;
    QString location;
    bool userReport = false; // private to USERID
    QString userId;
    QDateTime lastRun;
    QString lastUser;
    int outputDest = 0; // 0 window, 1 printer, 2 PDF
    bool inMenu = false;
};

// A private report is shown only to its employee (ids compared trimmed, exactly); others to all.
bool UserReportVisible(const UserReportRow& row, const QString& employeeId);

// The rows the employee sees, ordered by ID.
std::vector<UserReportRow> ReadUserReports(platform::firebird::Database& db, const QString& employeeId);
// A new row: a new key, public, created now, output to the window. Written at once.
UserReportRow AddUserReport(platform::firebird::Database& db);
// Writes one changed column of a row; `column` is one of REPORTTITLE, REPORTLOCATION, USERREPORT,
// USERID, OUTPUTDEST, INCMENU. A title above 50 or a location above 500 characters is refused
// (EZYNError naming the field), nothing written.
void UpdateUserReport(platform::firebird::Database& db, const QString& id, const QString& column, const QVariant& value);
void DeleteUserReport(platform::firebird::Database& db, const QString& id);

// Clears the report and loads the template for a run or a schedule, with ReportFullName set and
// "_CoName" empty.
void LoadUserReportTemplate(platform::report::Report& report, const QString& location);

// "&Run Report...": a location that names no file answers "Report not found", two line breaks and
// the location, and nothing else happens. Otherwise the template is sent to the row's output and the
// row is stamped with LASTRUN and LASTUSER. A template that fails to load or output shows its
// error and the stamp stays. True when the report ran.
bool RunUserReportRow(platform::firebird::Database& db, const UserReportRow& row, const QString& employeeId,
                      platform::report::Report& report, platform::report::PdfExport& pdf, platform::report::OutputUi& ui);

} // namespace desktop
