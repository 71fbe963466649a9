/*
 * Serves the program's shared look-ups in the company database: single fields of the settings and
 * user rows, the folders named there, the report registry and the version check after a connect.
 * Reads of settings and users pass through readRow, while registry rows are read and written in
 * transactions of their own. The report folder joins two sources: the settings row only names one,
 * and the workstation's own settings file decides which one is followed. GetReportFile builds on
 * that folder and lets a stored template name through only when ReportFileInFolder finds it
 * inside. CheckDBVersion needs an open database and tells the caller whether to go on, end or
 * reconnect.
 */
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/PaidFlagTriggers.h"
#include "desktop/core/RateColumns.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>

namespace desktop {

using platform::firebird::Field;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// A select with at most one parameter (none when param is empty), read on its first row.
template <typename Read>
auto readRow(const QString& sql, const QString& param, const QString& value, Read&& read)
{
    // With an empty param the map stays empty and value is ignored, so the statement must then
    // contain no placeholder.
    QVariantMap params;
    if (!param.isEmpty())
        params.insert(param, value);
    // The result type is whatever the read callable returns, which lets one helper hand back a
    // Field, a bool or several values captured by reference.
    return CoreReads().First(sql, params, std::forward<Read>(read));
}

// The column is named apart from the SQL because the two can differ: EmployeeExists selects
// COUNT(*) under the alias N and reads N.
Field readFirst(const QString& sql, const QString& column, const QString& param = QString(),
                const QString& value = QString())
{
    return readRow(sql, param, value, [&](const Query& q) { return q.FieldByName(column); });
}

// A column of the settings row; the name must come from SystemOptionColumns.
Field systemOption(const QString& column)
{
    // The column name is pasted into the statement, since SQL cannot bind an identifier as a
    // parameter. That is why it has to come from the fixed list and never straight from a caller.
    return readFirst(QStringLiteral("SELECT %1 FROM SYSTEMOPT").arg(column), column);
}

// A column of the logged-in user's row.
Field loginUserField(const QString& column)
{
    // Only the user id is bound as a parameter. The column becomes part of the SQL text, so
    // callers here pass literals.
    return readFirst(QStringLiteral("SELECT %1 FROM ZYNUSERS WHERE CRMID = :CRMID").arg(column), column,
                     QStringLiteral("CRMID"), LoginUserID);
}

// A shared folder setting with a trailing separator, created when missing; fallback when unset.
QString sharedFolder(const QString& column, const QString& fallback)
{
    // Trimming first makes a setting of blanks count as unset, so it takes the fallback instead of
    // becoming a folder named by spaces.
    const QString value = systemOption(column).AsString().trimmed();
    // The fallback is returned as given, so a caller that passes one must already end it with a
    // separator.
    const QString folder = value.isEmpty() ? fallback : maker::FixTrailingBackslash(value, 0);
    if (!folder.isEmpty())
        QDir().mkpath(folder); // a folder that cannot be made shows when its file is opened
    // An empty result means that there is neither a setting nor a fallback, and no folder was made
    // for it.
    return folder;
}

// The id is compared exactly, letter case included: "Customer List" is found, "customer list" is
// not. The pointer leads into the static list and stays valid for the life of the program; an id
// that is not registered gives nullptr.
const ReportDefault* findReport(const QString& reportId)
{
    for (const ReportDefault& r : RegisteredReports())
        if (reportId == QLatin1String(r.reportId))
            return &r;
    return nullptr;
}

// Runs a registry write in a transaction of its own, so that it never commits or rolls back work
// the caller has open in the shared write transaction. Another workstation may have written the
// same row first; the write is then dropped.
void writeRegistry(const QString& sql, const QString& reportId, const QString& file, const QString& title)
{
    // The three parameters are bound by name, so the same code serves both the INSERT and the
    // UPDATE of GetReportFile. A statement passed here must use REPORTID, REPORTNAME and
    // REPORTTITLE.
    TfbData& data = fbData();
    Transaction tr(data.zynDB, TransactionKind::Write);
    try {
        platform::firebird::InTransaction(tr, [&] {
            Query q(data.zynDB, tr, sql);
            q.SetParam(QStringLiteral("REPORTID"), reportId);
            q.SetParam(QStringLiteral("REPORTNAME"), file);
            q.SetParam(QStringLiteral("REPORTTITLE"), title);
            q.ExecQuery();
        });
    } catch (const platform::firebird::FbError&) {
        // Safe to drop: the registry row only remembers the defaults; the caller goes on with the
        // file and title it was given, and the row is written again at the next look-up.
    }
}

} // namespace

// ---- users

bool GetLoginEmployee(QString& employeeId, QString& fullName)
{
    // Both columns come from one select, so the id and the name belong to the same row.
    return readRow(QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE CRMID = :CRMID"), QStringLiteral("CRMID"),
                   LoginUserID, [&](const Query& q) {
                       employeeId = q.FieldByName(QStringLiteral("EMPID")).AsString();
                       fullName = q.FieldByName(QStringLiteral("FULLNAME")).AsString();
                       // The two texts are assigned before this test for a row, so the caller's
                       // variables are overwritten even when the result is false. Go by the
                       // result, not by the texts.
                       return !q.Eof();
                   });
}

QString GetEmployeeName(const QString& employeeId)
{
    return readFirst(QStringLiteral("SELECT FULLNAME FROM ZYNUSERS WHERE EMPID = :EMPID"), QStringLiteral("FULLNAME"),
                     QStringLiteral("EMPID"), employeeId)
        .AsString();
}

bool EmployeeExists(const QString& employeeId)
{
    // COUNT(*) yields a row even when nobody matches, so an unknown employee reads as 0 and gives
    // false.
    return readFirst(QStringLiteral("SELECT COUNT(*) AS N FROM ZYNUSERS WHERE EMPID = :EMPID"), QStringLiteral("N"),
                     QStringLiteral("EMPID"), employeeId)
               .AsInteger() > 0;
}

QString GetLoginUserEmail() { return loginUserField(QStringLiteral("EMAIL")).AsString(); }

bool CanViewBilling() { return loginUserField(QStringLiteral("VWBILLING")).AsBoolean(); }

// ---- settings

const QStringList& SystemOptionColumns()
{
    // This list is the gate for names that reach the SQL text in systemOption. Names must be upper
    // case here, because GetSystemOption raises its argument to upper case before it looks. A
    // column added to SYSTEMOPT stays unreadable by name until it is listed.
    static const QStringList columns = {
        "ID",           "NEXTBILLNO",     "BILLINGNO",       "DBVERSION",    "APVERSION",   "SHAREDREPORT",
        "PDFFOLDER",    "TBEMAILADDR",    "TBCCADDR",        "SMTPSERVER",   "SMTPPORTNO",  "SMTPUSER",
        "SMTPPWD",      "SMTPAUTH",       "SMTPSSL",         "SSLVERSION",   "POP3SERVER",  "POP3PORTNO",
        "POP3USERNAME", "POP3PWD",        "POP3AUTH",        "POP3SSL",      "POP3MSG",     "POP3SUBJECT",
        "ACCOUNTSLINK", "ACCOUNTSDB",     "SHAREDDICT",      "CREDITNO",     "USEIMAP",     "IMAPFOLDER",
        "ACCOUNTSSERVER", "ACCOUNTUSER",  "ACCOUNTPWD",      "ACCOUNTPORT",  "WARNJOBNR",   "DEFAULTRATE",
        "SMALLBALANCE", "GLTAXADJ",       "TAXCODE",         "MSAZPORTNO",   "MSAUTHENDPOINT", "MSTOKENENDPOINT",
        "MSAZCLIENTID", "MSAZSCRETID",    "OLACCESSTOKEN",   "OLREFRESHTOKEN",
    };
    return columns;
}

QString GetSystemOption(const QString& columnName)
{
    // Normalising comes before the look-up, so " smtpserver " is accepted as SMTPSERVER, and the
    // SQL then gets the normalised name.
    const QString column = columnName.trimmed().toUpper();
    if (!SystemOptionColumns().contains(column))
        return QString();
    try {
        return systemOption(column).AsString();
    } catch (const std::exception&) {
        return QString(); // a report function: an unreadable option prints empty, like a missing one
    }
}

// Any positive link number counts, whichever ledger it stands for; ShowAccountsLinkActions tells
// the numbers apart.
bool HasAccountsLink() { return GetAccountsLink() > 0; }
// The typed getters from here on catch nothing, so a failing read reaches their caller, whereas
// GetSystemOption turns it into an empty text.
int GetAccountsLink() { return systemOption(QStringLiteral("ACCOUNTSLINK")).AsInteger(); }
QString GetAccountsDB() { return systemOption(QStringLiteral("ACCOUNTSDB")).AsString(); }
QString GetDBVersion() { return systemOption(QStringLiteral("DBVERSION")).AsString(); }
QString GetAppVersion() { return systemOption(QStringLiteral("APVERSION")).AsString(); }
bool GetWarnJobNr() { return systemOption(QStringLiteral("WARNJOBNR")).AsBoolean(); }
QString GetDefaultRateGroup() { return systemOption(QStringLiteral("DEFAULTRATE")).AsString(); }
double GetSmallBalance() { return systemOption(QStringLiteral("SMALLBALANCE")).AsDouble(); }
QString GetTaxAdjustGLCode() { return systemOption(QStringLiteral("GLTAXADJ")).AsString(); }
int GetDefaultTaxCode() { return systemOption(QStringLiteral("TAXCODE")).AsInteger(); }
int GetOAuthListenPort() { return systemOption(QStringLiteral("MSAZPORTNO")).AsInteger(); }

void SetAppVersion(const QString& version)
{
    TfbData& data = fbData();
    try {
        // This uses the shared write transaction of the data module, unlike writeRegistry, which
        // opens its own. The UPDATE has no WHERE clause, so it does not depend on the row's ID.
        platform::firebird::InTransaction(data.TransWrite, [&] {
            Query q(data.zynDB, data.TransWrite, QStringLiteral("UPDATE SYSTEMOPT SET APVERSION = :APVERSION"));
            q.SetParam(QStringLiteral("APVERSION"), version);
            q.ExecQuery();
        });
    } catch (const std::exception&) {
        // the stored program version is only a convenience
    }
}

// ---- folders and files

namespace {

// The name is appended directly, which relies on AppFolder ending in a separator.
QString localReportFolder() { return maker::AppFolder() + QStringLiteral("Reports/"); }

QString companyDatabase() { return fbData().zynDB.DatabaseName(); }

// The accepted folder is kept per database, with the database name as the key. Without an open
// database there is no key, so the result is empty and GetSharedReportFolder falls back to the
// program's own folder.
QString acceptedReportFolder()
{
    const QString database = companyDatabase();
    return database.trimmed().isEmpty() ? QString() : LoadAcceptedReportFolder(SettingsFileName(), database);
}

// Cleaning drops a trailing separator and resolves "." and "..", so "/srv/Reports/" equals
// "/srv/Reports". Letter case still counts, and links are not followed.
bool sameFolder(const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

} // namespace

// Only reports what the row says and makes no folder, because the value may name a place this
// workstation has never accepted.
QString SharedReportFolderInDatabase()
{
    const QString value = systemOption(QStringLiteral("SHAREDREPORT")).AsString().trimmed();
    return value.isEmpty() ? localReportFolder() : maker::FixTrailingBackslash(value, 0);
}

// Does not look at the settings row at all; the choice comes from the workstation's settings file.
// Taking SHAREDREPORT here would let a change in the database redirect the templates that are
// loaded.
QString GetSharedReportFolder()
{
    const QString accepted = acceptedReportFolder();
    const QString folder = accepted.isEmpty() ? localReportFolder() : maker::FixTrailingBackslash(accepted, 0);
    QDir().mkpath(folder); // a folder that cannot be made shows when its file is opened
    return folder;
}

void AcceptSharedReportFolder(const QString& folder)
{
    const QString database = companyDatabase();
    // Without a database name there is no key to store the folder under, so the call fails before
    // the settings file is touched.
    if (database.trimmed().isEmpty())
        throw maker::EZYNError(QStringLiteral("No company database is open, so no shared report folder can be kept for it."));
    // Blank stands for the program's own folder, wherever the program is.
    SaveAcceptedReportFolder(SettingsFileName(), database,
                             folder.trimmed().isEmpty() ? QString() : maker::FixTrailingBackslash(folder.trimmed(), 0));
}

// Compares the folder named in the database with the one in use. Asking for the latter also
// creates it when missing, so even this check can touch the disk.
QString UnacceptedReportFolderNotice()
{
    const QString named = SharedReportFolderInDatabase();
    const QString followed = GetSharedReportFolder();
    if (sameFolder(named, followed))
        return {};
    // Both folders go into one arg call, which fills the places in a single pass. Two chained
    // calls would also replace a "%2" that happens to stand in the first folder's name.
    return QStringLiteral("The company's settings name \"%1\" as the shared report folder, which this workstation has not "
                          "accepted. Its reports and documents keep using the templates in \"%2\" until the folder is chosen "
                          "in System Settings on this workstation.")
        .arg(named, followed);
}

// Works on a given text instead of reading the setting, so a value not yet saved can be resolved
// by the same rule as GetPDFFolder uses.
QString PdfFolderFor(const QString& stored)
{
    return stored.trimmed().isEmpty() ? maker::AppFolder() + QStringLiteral("PDF/") : maker::FixTrailingBackslash(stored.trimmed(), 0);
}

QString GetPDFFolder()
{
    const QString folder = PdfFolderFor(systemOption(QStringLiteral("PDFFOLDER")).AsString());
    // A folder the program makes is the user's own, as the documents in it are; a folder that
    // exists keeps its mode (a practice's shared folder). One that cannot be made shows when its
    // file is written.
    if (!QFileInfo::exists(folder))
        maker::MakePrivateFolder(folder);
    return folder;
}

QString GetSharedDictFolder() { return sharedFolder(QStringLiteral("SHAREDDICT"), QString()); }

// Makes the folder but not the file, so the returned path may name a file that does not exist yet.
QString GetDesktopSettingsFile()
{
    const QString folder = maker::SettingsFolder() + QStringLiteral("RURuduviv/");
    QDir().mkpath(folder);
    return folder + QStringLiteral("TSSettings.ini");
}

// ---- report registry

const std::vector<ReportDefault>& RegisteredReports()
{
    // The ids are the keys of the REPORTS rows. Renaming one here makes GetReportFile miss the old
    // row and insert a new one, leaving any stored template and title behind. The file and title
    // only fill blanks, so changing them does not alter rows already filled. Keep the letter case
    // of file names, which matters on some file systems.
    static const std::vector<ReportDefault> reports = {
        {"System Settings", "systemopt.fr3", "System Settings"},
        {"Item Codes", "itemcodes.fr3", "Item Codes"},
        {"GL Codes", "glcodes.fr3", "GL Codes"},
        {"Tax Codes", "taxcodes.fr3", "Tax Codes"},
        {"Term Codes", "Termcodes.fr3", "Term Codes"},
        {"Holidays", "holidays.fr3", "Holidays"},
        {"Work Weeks", "Workweek.fr3", "Work Weeks"},
        {"Users / Employees", "users.fr3", "Users / Employees"},
        {"Rate Codes", "ratecodes.fr3", "Rate Codes"},
        {"Admin Codes", "admincodes.fr3", "Admin Codes"},
        {"Expense Codes", "expensecodes.fr3", "Expense Codes"},
        {"Activity Codes", "activitycodes.fr3", "Activity Codes"},
        {"Expense Rates", "expenserates.fr3", "Expense Rates"},
        {"Activity Rates", "activityrates.fr3", "Activity Rates"},
        {"Employee Rates", "employeerates.fr3", "Employee Rates"},
        {"Customer Details", "customerdetails.fr3", "Customer Details"},
        {"Customer List", "customerlist.fr3", "Customer List"},
        {"Project Details", "projectdetails.fr3", "Project Details"},
        {"Daily Time", "DailyTS.fr3", "Daily Timesheet Entries"},
        {"Employee Timesheets", "employeets.fr3", "Employee Timesheets"},
        {"Employee Breakdown", "hrsbreakdown.fr3", "Employee Hours Break Down"},
        {"Customer Billing Report", "customerbill.fr3", "Customer Billing Report"},
        {"Billing Document", "billdocument.fr3", "Billing Document"},
        {"Free Text Document", "billFreetxt.fr3", "Free Text Document"},
        {"Credit Document", "Creditdoc.fr3", "Credit Document"},
        {"Credit Free Txt", "creditfreetxt.fr3", "Credit Fixed Bill"},
        {"Summary List", "SummaryList.fr3", "Summary List"},
        {"Billing Report", "billlist.fr3", "Billing Report"},
        {"Created Invoices", "createdinvoice.fr3", "Created Invoices"},
        {"Employee Calendar", "calendaremp.fr3", "Employee Calendar"},
        {"Activity / Admin Transactions", "transactivity.fr3", "Activity / Admin Transactions"},
        {"Summary Activity", "Summarytb.fr3", "Vaza vud Udurivo Summary Activity"},
        {"Time spent on activities", "Timespent.fr3", "Time Spent on Activities"},
        {"Admin/Non Billable duties", "Adminnonbill.fr3", "Admin/Non Billable duties"},
        {"Project Hours Report", "Projecthrs.fr3", "Project Hours Report"},
        {"NoLink Invoices", "noaccountlink.fr3", "Summary Invoice/Credit Listing"},
        {"NotPaid", "NotPaid.fr3", "Unpaid Customer Transactions"},
        {"Fees Overdue", "FeesOverdue.fr3", "T&B Fees Overdue"},
        {"Fees due", "Feesdue.fr3", "T&B Fees due"},
        {"EmpCommission", "EmpCommission.fr3", "Employee Commission Payment Sheet"},
    };
    return reports;
}

// Checks in two stages: first the name as text, then the place on disk it leads to. The text test
// alone would miss a link inside the folder that points elsewhere.
QString ReportFileInFolder(const QString& folder, const QString& name)
{
    // Backslashes are turned before cleaning so that both spellings are judged alike:
    // "branch\billdocument.fr3" becomes "branch/billdocument.fr3", and "a\..\..\x.fr3" collapses
    // to "../x.fr3", which the next test refuses. The colon test there catches drive names such as
    // "C:x.fr3", which are not absolute paths.
    const QString relative = QDir::cleanPath(QString(name).replace(u'\\', u'/').trimmed());
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || (relative.size() > 1 && relative[1] == u':')
        || relative == QLatin1String(".") || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return {};
    const QString root = QDir::cleanPath(folder);
    const QString path = root + u'/' + relative;
    // Links on the way are followed as far as the path exists; the place they lead must be inside too.
    QString existing = path;
    // Climbs from the full path to the nearest part that exists, stopping at the root at the
    // latest. A link whose target is gone does not count as existing, so it is tested for
    // separately; otherwise the climb would step over it and judge only its parent.
    while (existing != root && !QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink())
        existing = QFileInfo(existing).path();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        return path; // no folder yet: nothing in it can lead elsewhere
    // The canonical path is empty for a dangling link, which is therefore refused. The separator
    // in the prefix test matters: without it "/srv/Reports2/x.fr3" would pass as lying inside
    // "/srv/Reports".
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty() || (real != realRoot && !real.startsWith(realRoot + u'/')))
        return {};
    // Returns the path as composed, not the canonical one, so a template that does not exist yet
    // still gets a path.
    return path;
}

// Works in steps: fill the caller's blanks from the registered defaults, read the row, insert or
// repair it, then put the folder in front. For "Daily Time" with blank arguments and no row,
// "DailyTS.fr3" and "Daily Timesheet Entries" are inserted, and the file returned is the report
// folder followed by "DailyTS.fr3".
void GetReportFile(const QString& reportId, QString& reportFile, QString& reportTitle)
{
    if (const ReportDefault* registered = findReport(reportId)) {
        if (reportFile.trimmed().isEmpty())
            reportFile = QString::fromLatin1(registered->file);
        if (reportTitle.trimmed().isEmpty())
            reportTitle = QString::fromLatin1(registered->title);
    }

    TfbData& data = fbData();
    // A transaction of its own keeps this look-up apart from work the caller has open in the
    // shared ones.
    Transaction tr(data.zynDB, TransactionKind::Write);
    QString storedFile, storedTitle;
    const bool found = platform::firebird::InTransaction(tr, [&] {
        Query q(data.zynDB, tr, QStringLiteral("SELECT REPORTNAME, REPORTTITLE FROM REPORTS WHERE REPORTID = :REPORTID"));
        q.SetParam(QStringLiteral("REPORTID"), reportId);
        q.ExecQuery();
        storedFile = q.FieldByName(QStringLiteral("REPORTNAME")).AsString().trimmed();
        storedTitle = q.FieldByName(QStringLiteral("REPORTTITLE")).AsString().trimmed();
        // Tells a missing row from a row with blank fields: the first leads to an INSERT, the
        // second to an UPDATE.
        return !q.Eof();
    });

    if (!found) {
        writeRegistry(QStringLiteral("INSERT INTO REPORTS (REPORTID, REPORTNAME, REPORTTITLE) "
                                     "VALUES (:REPORTID, :REPORTNAME, :REPORTTITLE)"),
                      reportId, reportFile, reportTitle);
    } else if (storedFile.isEmpty() || storedTitle.isEmpty()) {
        // Both columns are always written, so the one that was already filled is passed back
        // unchanged. With a stored title but no file, only the file changes in effect.
        writeRegistry(QStringLiteral("UPDATE REPORTS SET REPORTNAME = :REPORTNAME, REPORTTITLE = :REPORTTITLE "
                                     "WHERE REPORTID = :REPORTID"),
                      reportId, storedFile.isEmpty() ? reportFile : storedFile, storedTitle.isEmpty() ? reportTitle : storedTitle);
    }
    const QString folder = GetSharedReportFolder();
    // Only a name that came from the database goes through the folder check; with none stored, the
    // default is appended to the folder. An empty result can only come from a refused name, since
    // the folder itself is never empty.
    const QString file = storedFile.isEmpty() ? folder + reportFile : ReportFileInFolder(folder, storedFile);
    if (file.isEmpty())
        throw maker::EZYNError(QStringLiteral("The report \"%1\" names the template \"%2\", which is not a file of the "
                                              "report folder; the report is not run.")
                                   .arg(reportId, storedFile));
    // The outputs get their final values only after the check has passed, so a refused template
    // never reaches the caller as a path.
    reportFile = file;
    if (!storedTitle.isEmpty())
        reportTitle = storedTitle;
}

// ---- connect time

bool IsOlderDBVersion(const QString& version)
{
    const QString text = version.trimmed();
    qsizetype suffix = 0;
    const QVersionNumber stored = QVersionNumber::fromString(text, &suffix);
    // The suffix is the position where parsing stopped, so it must equal the length for the whole
    // text to be a version. "39.0b" stops at 4 of 5 characters and counts as older, as does an
    // empty text, which parses to a null version.
    if (stored.isNull() || suffix != text.size())
        return true;
    return QVersionNumber::compare(stored, QVersionNumber::fromString(kCurrentDBVersion)) < 0;
}

namespace {

// What the upgrade mends on a database at the current version too.
bool layoutNeedsMending()
{
    return RateColumnsNeedWidening(fbData().zynDB) || PaidFlagTriggersNeedRepair(fbData().zynDB);
}

} // namespace

// Asks only when the version text differs from the current one or the layout needs mending. The
// two callbacks keep the windows out of this code, and runUpgradeWindow is called only after the
// question was not cancelled.
DBVersionCheck CheckDBVersion(const std::function<int()>& askUpgrade, const std::function<bool()>& runUpgradeWindow)
{
    // A database at the current version that still keeps its rates with two decimals, or whose paid
    // flag ignores the write-off, is upgraded too.
    if (GetDBVersion().trimmed() == kCurrentDBVersion && !layoutNeedsMending())
        return DBVersionCheck::Current;
    // Only the cancel value stops here; any other answer starts the upgrade.
    if (askUpgrade() == kUpgradeCancel)
        return DBVersionCheck::Terminate;
    if (!runUpgradeWindow())
        return DBVersionCheck::Terminate;
    // The database is checked again instead of relying on the window's result, so an upgrade that
    // reports success but leaves an old version or layout still ends the program.
    if (IsOlderDBVersion(GetDBVersion()) || layoutNeedsMending())
        return DBVersionCheck::Terminate;
    return DBVersionCheck::Reconnect;
}

// The link is read once, so all entries agree. With 0 only the summary list shows, with 1 the two
// pastel processes and the unpaid report, with 2 only Process_palInvoice; any other number hides
// all five.
QList<ActionVisibility> ShowAccountsLinkActions()
{
    const int link = GetAccountsLink();
    return {
        {QStringLiteral("Process_pastelInvoice"), link == 1},
        {QStringLiteral("Process_PastelAllocate"), link == 1},
        {QStringLiteral("Report_NotPaid"), link == 1},
        {QStringLiteral("Process_palInvoice"), link == 2},
        {QStringLiteral("Process_SummaryList"), link == 0},
    };
}

} // namespace desktop
