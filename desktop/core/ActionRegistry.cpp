/*
 * Holds the main window's actions and menus as two constant lists, with the lookup and the
 * enabling rule that work on them. Three small builders, one for each ActionKind, fill only the
 * fields that kind needs, so that an entry of the list stays a single call. An action refers to
 * its menu and its window by plain text, so the compiler doesn't notice a name that matches
 * nothing. Callers get references or pointers into the lists, not copies, and nothing here opens a
 * window or runs a command.
 */
#include "desktop/core/ActionRegistry.h"

namespace desktop {

namespace {
using K = ActionKind;

// Leaves window and childName empty, and an omitted shortcut becomes empty text, which stands for
// no key. fromLatin1 makes one character of each byte, so names and captions have to stay plain
// ASCII: an accented letter from a UTF-8 source would turn into two wrong characters.
ActionSpec command(const char* name, const char* caption, const char* menu, const char* shortcut = "")
{
    // The values reach the fields of ActionSpec by position. The two {} hold the places of window
    // and childName; without them the shortcut would land in window and still compile, since both
    // are QString. A new field in the struct therefore means checking all three builders.
    // restoreChild is not given and keeps its default, true.
    return {QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(menu), K::Command, {}, {},
            QString::fromLatin1(shortcut)};
}

// Takes no component name, because a modal window is created for each run and freed afterwards:
// there is never an open one to find again by name.
ActionSpec modal(const char* name, const char* caption, const char* menu, const char* window)
{
    return {QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(menu), K::Modal,
            QString::fromLatin1(window), {}, {}};
}

// restoreChild has a default, so only an entry whose open window must keep its present state, a
// maximized one for example, has to pass false. A child action has no parameter for a shortcut.
ActionSpec child(const char* name, const char* caption, const char* menu, const char* window, const char* childName,
                 bool restoreChild = true)
{
    // The {} fills the place of shortcut, which stands between childName and restoreChild in the
    // struct.
    return {QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(menu), K::Child,
            QString::fromLatin1(window), QString::fromLatin1(childName), {}, restoreChild};
}

// The order here is the order of the items within their menu. The first text is the key for
// FindAction and has to be unique and spelled exactly as its users spell it, including irregular
// forms such as "edit_ProjectTemplate" or "rep_FeesDue". The component name need not be unique:
// Process_TSEmp and Process_TSEmpAllow both give frmTSEntry, so under the rule of one child per
// component name they share one window.
const QList<ActionSpec> kActions = {
    command("File_Open", "Connect to database...", "mnuFile", "Ctrl+O"),
    command("File_LogOut", "Logout/Connect to database...", "mnuFile"),
    modal("File_ChangePwd", "Change Password...", "mnuFile", "TfrmChangePWD"),
    command("File_Exit", "E&xit", "mnuFile", "Ctrl+Q"),

    child("Edit_Customers", "Customers...", "mnuEdit", "TfrmCustomerList", "frmCustomerList"),
    child("Edit_ItemCodes", "Item Codes...", "mnuEdit", "Tfrmaccproduct", "frmAccProduct"),
    child("Edit_GLCodes", "GL Codes...", "mnuEdit", "TfrmGLCodes", "frmGLCodes"),
    child("Edit_ExpenseRates", "Expense Rates...", "mnuEdit", "TfrmExpenseRates", "frmExpenseRates"),
    child("Edit_ActivityRate", "Activity Rates...", "mnuEdit", "TfrmActivityRates", "frmActivityRates"),
    child("Edit_EmployeeRates", "Employee Rates...", "mnuEdit", "TfrmEmployeeRate", "frmEmployeeRate"),

    child("Edit_Projects", "Project information...", "mnuProject", "TfrmProjects", "frmProjects"),
    child("edit_ProjectTemplate", "Project templates...", "mnuProject", "TfrmPrjTemplate", "frmprjTemplate"),

    child("Process_TSEmp", "Your Timesheet entries...", "mnuProcess", "TfrmTSEntry", "frmTSEntry"),
    child("Process_TSEmpAllow", "Timesheets (switch employee)...", "mnuProcess", "TfrmTSEntry", "frmTSEntry"),
    child("Process_TSEmpNoResize", "Time sheet Entry - no resize...", "mnuProcess", "TfrmTSEntry1", "frmTSEntry1"),
    child("Process_nonbilled", "Non billed timesheets...", "mnuProcess", "TfrmNonBill", "frmNonBill"),
    modal("Process_BillItems", "Create Fee Invoices...", "mnuProcess", "TfrmBillItems"),
    child("Process_Undo", "Undo Bill...", "mnuProcess", "TfrmUndoBill", "frmUndobill"),
    modal("Process_WriteDownFreeText", "Invoice Write Down/Up Free Text...", "mnuProcess", "TfrmInvFree"),
    child("Process_ClearAdmin", "Clear Admin timesheet entries...", "mnuProcess", "TfrmClearAdmin", "frmClearAdmin"),
    modal("Process_ClearDNB", "Clear Do not Bill timesheet entries...", "mnuProcess", "TfrmClearDNB"),
    modal("Process_ContractFee", "Set customer rates based contract fee... ", "mnuProcess", "TfrmProcessContract"),
    modal("Process_pastelInvoice", "Transfer documents to Pastel...", "mnuProcess", "TfrmPastelInvoice"),
    child("Process_PastelAllocate", "Allocate Payments from Pastel...", "mnuProcess", "TfrmPastelAlloc", "frmPastelAlloc"),
    modal("Process_palInvoice", "Transfer documents to Palladium Enterprise...", "mnuProcess", "TfrmPalInvoices"),
    modal("Process_SummaryList", "Invoice Summary Listing...", "mnuProcess", "TfrmInvoiceSummary"),
    command("Process_QueEmail", "Send queued email messages...", "mnuProcess"),
    child("Process_EmailDocs", "Email Documents...", "mnuProcess", "TfrmEmailSend", "frmEmailSend"),

    child("Report_ReprintDoc", "Reprint Documents...", "mnuReports", "TfrmDocReprint", "frmDocReprint"),
    child("Report_WorkHours", "Calendar Work hours...", "mnuReports", "TfrmEmployeeCalendar", "frmEmployeeCalendar"),
    child("Report_AdminAct", "Invoiced Activity / Admin Transactions...", "mnuReports", "TfrmTransAdminAct", "frmTransAdminAct"),
    child("Report_Summary", "Summary Activity...", "mnuReports", "TfrmRepSummary", "frmRepSummary"),
    child("Report_DailySummary", "Daily Activity Summary...", "mnuReports", "TfrmRepDaySummary", "frmRepDaySummary"),
    child("Report_TimeSpent", "Time Spent on Activities...", "mnuReports", "TfrmRepTimeSpent", "frmRepTimeSpent"),
    child("Report_AdminDuty", "Admin/Non-Billable Duties...", "mnuReports", "TfrmRepAdminDuty", "frmRepAdminDuty"),
    child("Report_ProjectHrs", "Project Hours...", "mnuReports", "TfrmRepProjectHrs", "frmRepProjectHrs"),
    child("Report_Missing", "Missing Number sequence...", "mnuReports", "TfrmRepMiss", "frmREpMiss"),
    child("Report_NotPaid", "Customer bills not paid...", "mnuReports", "TfrmRepNotPaid", "frmRepNotPaid"),
    child("rep_FeesOverDue", "Fees Overdue...", "mnuReports", "TfrmrepFeesOvdue", "frmRepFeesOvdue"),
    child("rep_FeesDue", "Fees Due...", "mnuReports", "TfrmrepfeeDue", "frmRepFeeDue"),

    child("View_TransList", "Transaction List...", "mnu_View", "TfrmTSLog", "frmTSLog"),
    child("View_DashBoard", "Employee figures...", "mnu_View", "TfrmDashBoard", "frmDashBoard"),
    child("View_ActualComit", "Employee Actual -v- Committed...", "mnu_View", "TfrmVwActualCommit", "frmVwActualCommit", false),
    child("vw_EmployeeCommission", "Commission calculation...", "mnu_View", "TfrmrepComm", "frmRepComm", false),

    modal("Mobile_Transfer", "Transer data to/from Windows Mobile...", "mnuMobile", "TfrmWindowsCE"),
    modal("Mobile_Android", "Link to Android device...", "mnuMobile", "TfrmAndroidUpdate"),

    modal("Setup_brackets", "Brackets...", "mnuQuickTxt", "TfrmTxtBracket"),
    modal("setup_QuiickTxt", "Quick Text / Phrase...", "mnuQuickTxt", "TfrmQuickText"),

    modal("Setup_Settings", "System Settings...", "mnuSetup", "TfrmSystemOpt"),
    modal("Setup_FirebirdExecute", "Firebird Connection settings...", "mnuSetup", "TfrmFirebird"),
    child("Setup_employee", "Employee / Users details...", "mnuSetup", "TfrmUsers", "frmUsers"),
    child("Setup_RateCodes", "Rate Groups...", "mnuSetup", "TfrmRateCodes", "frmRateCodes"),
    child("Setup_AdminCodes", "Admin Codes...", "mnuSetup", "TfrmAdminCodes", "frmAdminCodes"),
    child("Setup_Expensecodes", "Expense Codes...", "mnuSetup", "TfrmExpenseCode", "frmExpensecode"),
    child("Setup_ActivityCode", "Activity Codes...", "mnuSetup", "TfrmActivityCodes", "frmActivityCodes"),
    child("Setup_Taxcodes", "Tax/Vat Codes...", "mnuSetup", "TfrmTaxCodes", "frmTaxCodes"),
    child("Setup_TermCodes", "Term Codes...", "mnuSetup", "TfrmTermCode", "frmTermCode"),
    child("Setup_Holiday", "Public holiday calendars...", "mnuSetup", "TfrmCalendar", "frmcalendar"),
    child("Setup_WorkWeek", "Work week definitions...", "mnuSetup", "TfrmWorkWeek", "frmWorkWeek"),
    child("Setup_EmailMsg", "Email messages...", "mnuSetup", "TfrmEmailMsg", "frmEmailMsg"),
    modal("Setup_EmailProcess", "Email Processing text...", "mnuSetup", "TfrmSetupEmailProcess"),
    modal("setup_EmlAttachment", "Email Attachments...", "mnuSetup", "TfrmEmlAttachment"),
    command("Setup_spell", "Spelling Options...", "mnuSetup"),
    command("Setup_UsergrpMembership", "User/Group membership...", "mnuSetup"),
    command("Setup_MenuPolicy", "Menu Security Policies...", "mnuSetup"),

    command("Help_Content", "Content...", "mnuHelp", "F1"),
    command("Help_Thesaurus", "Thesaurus...", "mnuHelp"),
    modal("Help_UsersConnected", "Users Connected...", "mnuHelp", "TfrmFBUsersConnected"),
    command("Help_ReportDesigner", "Report Designer...", "mnuHelp"),
    modal("Help_UserReports", "User Reports...", "mnuHelp", "TfrmRepUsers"),
    modal("Help_Scheduled", "Scheduled Reports...", "mnuHelp", "TfrmTaskList"),
    command("Help_Calc", "Windows Calculator...", "mnuHelp"),
    modal("Help_About", "About...", "mnuHelp", "TfrmAbout"),
};

// Each name has to equal the menu text used in kActions, down to the underscore in "mnu_View"; an
// action whose menu is not listed here would belong to no menu. The & in a caption marks the
// access key, so "Pro&jects" answers to J and leaves P to "&Process".
const QList<MenuSpec> kMenus = {
    {QStringLiteral("mnuFile"), QStringLiteral("&File")},         {QStringLiteral("mnuEdit"), QStringLiteral("&Edit")},
    {QStringLiteral("mnuProject"), QStringLiteral("Pro&jects")},  {QStringLiteral("mnuProcess"), QStringLiteral("&Process")},
    {QStringLiteral("mnuReports"), QStringLiteral("&Reports")},   {QStringLiteral("mnu_View"), QStringLiteral("&View")},
    {QStringLiteral("mnuMobile"), QStringLiteral("&Mobile")},     {QStringLiteral("mnuQuickTxt"), QStringLiteral("&Quick Text")},
    {QStringLiteral("mnuSetup"), QStringLiteral("&Setup")},       {QStringLiteral("mnuHelp"), QStringLiteral("&Help")},
};
} // namespace

// The list is built while the program starts, before main, so the static initialisers of other
// source files must not rely on it: the order between source files is not fixed, and they could
// find it empty.
const QList<ActionSpec>& DesktopActions() { return kActions; }

// Taking the entries of DesktopActions() whose menu equals a name from this list gives that menu's
// items in order: for mnuFile these are File_Open, File_LogOut, File_ChangePwd and File_Exit.
const QList<MenuSpec>& DesktopMenus() { return kMenus; }

// The pointer leads into the constant list, so it stays valid while the program runs and the
// caller must not delete it.
const ActionSpec* FindAction(const QString& name)
{
    // A linear search that ends at the first match, so a second entry with the same name would
    // never be found. The comparison is case-sensitive: "File_Open" is found, "file_open" is not.
    for (const ActionSpec& a : kActions)
        if (a.name == name)
            return &a;
    // An unknown name is an ordinary result and raises nothing, so callers have to test for
    // nullptr before using the action.
    return nullptr;
}

const QStringList& AlwaysEnabledActions()
{
    // Built on the first call and shared from then on. File_Open is not among these names, so it
    // follows the connection state like the other actions, while File_LogOut stays available
    // without a connection.
    static const QStringList names = {QStringLiteral("File_LogOut"), QStringLiteral("File_Exit"), QStringLiteral("Help_About"),
                                      QStringLiteral("Help_Content")};
    return names;
}

// Works from its arguments and the fixed list alone and keeps no state, so it has to be asked
// again for each action whenever the connection state changes. The name is not checked against
// kActions.
bool ActionEnabled(const QString& name, bool on, bool runnable)
{
    // runnable outranks the other two conditions. Without a connection Help_About gives true &&
    // (false || true), so it is on, and Edit_Customers gives true && (false || false), so it is
    // off; with runnable false even Help_About is off.
    return runnable && (on || AlwaysEnabledActions().contains(name));
}

} // namespace desktop
