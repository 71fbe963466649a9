#pragma once
#include "platform/report/FirebirdQueries.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QString>
#include <functional>

namespace desktop {

// The report templates users registered in USERREPORTS: which of them the "User Reports" menu
// lists for an employee, and running one of them.

// One entry of the menu: the caption is the trimmed title followed by "...", the id the row's key.
struct UserReportMenuEntry {
    QString id;
    QString caption;
};

// Hands the rows of the menu to `append`, ordered by title: INCMENU = 1 and either public
// (USERREPORT = 0) or private to the employee (USERREPORT = 1 and USERID = employeeId). A database
// error is raised; the entries handed over before it stay with the caller.
void ListUserReportsForMenu(const QString& employeeId, const std::function<void(const UserReportMenuEntry&)>& append);

// While it lives, the queries of the template loaded into `report` read the company database,
// read-only (FirebirdQueryProvider); the report's provider from before comes back afterwards. A user
// report's template may be anybody's file: it runs with the rights of the user who runs it, so it must
// not be able to write.
class UserReportQueries {
public:
    UserReportQueries(platform::firebird::Database& db, platform::report::Report& report);
    ~UserReportQueries();
    UserReportQueries(const UserReportQueries&) = delete;
    UserReportQueries& operator=(const UserReportQueries&) = delete;

private:
    platform::report::Report& m_report;
    platform::report::FirebirdQueryProvider m_provider;
    platform::report::QueryProvider* m_previous;
};

// Runs the user report of that id for the logged-in employee: an empty id or an unknown row does
// nothing. A template file that exists is loaded (its queries as UserReportQueries runs them) into `report`, named by ReportFullName and sent
// by OutputReport with the row's OUTPUTDEST into the PDF folder; then the row is stamped with
// LASTRUN and LASTUSER (a failed stamp is ignored). A missing file shows "Report could not be
// found" with its path, an output error its text; the row is then not stamped.
void RunUserReport(const QString& reportId, platform::report::Report& report, platform::report::PdfExport& pdfExport,
                   platform::report::OutputUi& ui);

} // namespace desktop
