/*
 * Lists the registered report templates for a menu and runs one by its id. A run goes from the
 * USERREPORTS row to the template file, through loading and output with a temporary query
 * provider, and ends by stamping that same row. Each failure on the way shows a notice or returns
 * quietly, and leaves the row unstamped.
 */
#include "desktop/core/UserReports.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"

#include <QDateTime>
#include <QFileInfo>

namespace desktop {

namespace {

void notice(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

QString loginEmployee()
{
    QString employeeId, fullName;
    GetLoginEmployee(employeeId, fullName);
    return employeeId;
}

// LASTRUN and LASTUSER of the row; the run stands whether or not the stamp is kept.
void stampRun(platform::firebird::Dataset& row, const QString& employeeId)
{
    try {
        // Post may fail, for example on a lock held by another user; Cancel then drops the pending
        // edit so that the row is not left in edit.
        row.Edit();
        row.SetField(QStringLiteral("LASTRUN"), QDateTime::currentDateTime());
        row.SetField(QStringLiteral("LASTUSER"), employeeId);
        row.Post();
    } catch (const std::exception&) {
        row.Cancel(); // the report has run; its last-run stamp is only a note
    }
}

} // namespace

// The previous provider is fetched in the initializer list, before the body replaces it; the other
// way round, the report would get this object's own provider back.
UserReportQueries::UserReportQueries(platform::firebird::Database& db, platform::report::Report& report)
    : m_report(report), m_provider(db), m_previous(report.FindQueryProvider(QStringLiteral("firebird")))
{
    report.SetQueryProvider(QStringLiteral("firebird"), &m_provider);
}

// The destructor body runs before the members are destroyed, so the report never points at a dead
// m_provider. The report must outlive this object.
UserReportQueries::~UserReportQueries() { m_report.SetQueryProvider(QStringLiteral("firebird"), m_previous); }

void ListUserReportsForMenu(const QString& employeeId, const std::function<void(const UserReportMenuEntry&)>& append)
{
    CoreReads().Rows(QStringLiteral("SELECT ID, REPORTTITLE FROM USERREPORTS WHERE INCMENU = 1 AND "
                                    "(USERREPORT = 0 OR (USERREPORT = 1 AND USERID = :USERID)) "
                                    "ORDER BY REPORTTITLE"),
                     {{QStringLiteral("USERID"), employeeId}}, [&](const platform::firebird::Query& q) {
                         // The title is trimmed before the dots are added, so "Sales  " gives
                         // "Sales..." without a gap.
                         append({q.FieldByName(QStringLiteral("ID")).AsString(),
                                 q.FieldByName(QStringLiteral("REPORTTITLE")).AsString().trimmed() + QStringLiteral("...")});
                     });
}

void RunUserReport(const QString& reportId, platform::report::Report& report, platform::report::PdfExport& pdfExport,
                   platform::report::OutputUi& ui)
{
    const QString id = reportId.trimmed();
    if (id.isEmpty())
        return;
    const QString employeeId = loginEmployee();

    TfbData& data = fbData();
    platform::firebird::Dataset row(data.zynDB, data.TransWrite, data.TransWrite);
    // LASTRUN and LASTUSER are selected because stampRun sets them later through this same
    // dataset.
    row.SelectSQL = QStringLiteral("SELECT ID, REPORTLOCATION, OUTPUTDEST, LASTRUN, LASTUSER FROM USERREPORTS WHERE ID = :ID");
    row.TableName = QStringLiteral("USERREPORTS");
    row.KeyFields = {QStringLiteral("ID")};
    row.SetParam(QStringLiteral("ID"), id);
    row.Open();
    if (row.IsEmpty())
        return;

    const QString location = row.FieldByName(QStringLiteral("REPORTLOCATION")).AsString().trimmed();
    // isFile is also false for a blank location and for a folder, so both end in this notice.
    if (!QFileInfo(location).isFile()) {
        notice(QStringLiteral("Report could not be found \r\r") + location);
        return;
    }
    try {
        // Must stay a named local: it covers both loading and output, and on an exception the
        // former provider is back before the notice is shown.
        const UserReportQueries queries(data.zynDB, report);
        report.Clear();
        report.LoadFromFile(location);
        SetReportFullName(&report, location);
        OutputReport(report, pdfExport, row.FieldByName(QStringLiteral("OUTPUTDEST")).AsInteger(), location, GetPDFFolder(), ui);
    } catch (const std::exception& e) {
        notice(QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after output returned without an exception.
    stampRun(row, employeeId);
}

} // namespace desktop
