#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace desktop {

// The core data routines every window calls: the settings row SYSTEMOPT, the users of ZYNUSERS,
// the shared folders, the report registry and the connect-time checks. Each routine works on the
// program's data module (fbData()) and reads in its read transaction.

// ---- users (the log-in check ValidateLoginUser and the globals it sets are in Login.h)
// EMPID and FULLNAME of the logged-in user (CRMID = LoginUserID); false when there is no such row.
bool GetLoginEmployee(QString& employeeId, QString& fullName);
QString GetEmployeeName(const QString& employeeId);
bool EmployeeExists(const QString& employeeId);
QString GetLoginUserEmail();
bool CanViewBilling();

// ---- settings (the first SYSTEMOPT row; neutral values when there is none)
bool HasAccountsLink();
int GetAccountsLink(); // 0 none, 1 Pastel, 2 Palladium
QString GetAccountsDB();
QString GetDBVersion();
QString GetAppVersion();
// Writes APVERSION of every settings row; a failure is rolled back without a message.
void SetAppVersion(const QString& version);
// A SYSTEMOPT column by name, as text. Only the table's own column names are accepted; any other
// name, or a column that cannot be read, gives the empty text.
QString GetSystemOption(const QString& columnName);
// The column names GetSystemOption accepts.
const QStringList& SystemOptionColumns();
bool GetWarnJobNr();
QString GetDefaultRateGroup();
double GetSmallBalance();
QString GetTaxAdjustGLCode();
int GetDefaultTaxCode();
int GetOAuthListenPort(); // 0: no Office365 sending

// ---- folders and files (each with a trailing separator; created when missing, failures ignored)
// The folder whose templates this workstation loads: the shared report folder its user accepted
// for the company database (AcceptSharedReportFolder), else the program folder's "Reports/". Any
// database user may write SYSTEMOPT.SHAREDREPORT, so the row alone never chooses the layouts
// another user's program loads.
QString GetSharedReportFolder();
// SHAREDREPORT as the settings row names it, or the program folder's "Reports/" when blank.
QString SharedReportFolderInDatabase();
// Keeps a folder (blank: the program folder's "Reports/") as the shared report folder this
// workstation follows for the company database, in its own settings file; raises EZYNError when
// no database is open or the file cannot be written.
void AcceptSharedReportFolder(const QString& folder);
// Empty when the row names the folder this workstation follows; otherwise what to tell its user.
QString UnacceptedReportFolderNotice();
// PDFFOLDER, or the program folder's "PDF/" when unset.
QString GetPDFFolder();
// The PDF folder a PDFFOLDER value stands for (the program folder's "PDF/" when blank), with a
// trailing separator.
QString PdfFolderFor(const QString& stored);
// SHAREDDICT; empty when unset.
QString GetSharedDictFolder();
// The settings folder's "RURuduviv/TSSettings.ini".
QString GetDesktopSettingsFile();

// ---- report registry
struct ReportDefault {
    const char* reportId;
    const char* file;
    const char* title;
};
// Every report id the windows register, with its default template file and title.
const std::vector<ReportDefault>& RegisteredReports();

// The template and title of a report id. In: the caller's defaults (blank ones are taken from
// RegisteredReports). A missing REPORTS row is made from the defaults; a row's blank name or title
// is repaired with the default; otherwise the row's values win. Out: the template file with the
// shared report folder in front, and the title. Failed writes to the registry are ignored.
// Any database user may change the registry, so a stored name must stay inside the report folder
// (ReportFileInFolder): one that would reach outside it raises EZYNError naming the report, and the
// report is not run; the caller's values stay as they were.
void GetReportFile(const QString& reportId, QString& reportFile, QString& reportTitle);
// The path of a registry name ("billdocument.fr3", "branch/billdocument.fr3"; "\\" read as "/") in
// the folder, or empty when it leaves the folder: an absolute name, one through "..", or one that a
// link on its way (followed as far as the path exists) leads out of the folder.
QString ReportFileInFolder(const QString& folder, const QString& name);

// ---- connect time
// True when the stored version is older than the program's, compared as numbers ("4.0" is older
// than "39.0"); a text that is no version counts as older.
bool IsOlderDBVersion(const QString& version);

enum class DBVersionCheck {
    Current,   // nothing to do
    Terminate, // the upgrade was refused, failed, or left an older version: the program ends
    Reconnect, // upgraded: log out and connect again
};
// Result values of the upgrade question.
constexpr int kUpgradeMyData = 100;
constexpr int kUpgradeCancel = 101;

// The version check after a connect. askUpgrade shows the upgrade question and returns
// kUpgradeMyData or kUpgradeCancel; runUpgradeWindow shows the upgrade window and returns false
// when the upgrade failed.
DBVersionCheck CheckDBVersion(const std::function<int()>& askUpgrade, const std::function<bool()>& runUpgradeWindow);

// The ledger actions of the main window with whether the configured link (ACCOUNTSLINK) shows them.
struct ActionVisibility {
    QString action;
    bool visible;
};
QList<ActionVisibility> ShowAccountsLinkActions();

} // namespace desktop
