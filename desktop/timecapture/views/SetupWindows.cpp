/*
 * Builds the table that links setup action names to the windows they open. Two small templates
 * produce the entries: one creates a window without a parent, the other a dialog whose parent is
 * the main window. No window exists until an entry's factory is called, and the second part of
 * each entry is left empty, so nothing extra is attached to it.
 */
#include "desktop/timecapture/views/SetupWindows.h"

#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/views/QuickTextDialog.h"
#include "desktop/timecapture/views/ufrmActivityCodes.h"
#include "desktop/timecapture/views/ufrmActivityRates.h"
#include "desktop/timecapture/views/ufrmAdminCodes.h"
#include "desktop/timecapture/views/ufrmCalendar.h"
#include "desktop/timecapture/views/ufrmEmployeeRate.h"
#include "desktop/timecapture/views/ufrmExpenseCode.h"
#include "desktop/timecapture/views/ufrmExpenseRates.h"
#include "desktop/timecapture/views/ufrmGLCodes.h"
#include "desktop/timecapture/views/ufrmRateCodes.h"
#include "desktop/timecapture/views/ufrmTaxCodes.h"
#include "desktop/timecapture/views/ufrmTermCode.h"
#include "desktop/timecapture/views/ufrmUsers.h"
#include "desktop/timecapture/views/ufrmWorkWeek.h"
#include "desktop/timecapture/views/ufrmaccProduct.h"

namespace desktop {

namespace {

// Window needs a default constructor and must derive from QWidget. The new window has no parent,
// so its ownership passes to whoever calls the factory.
template <class Window>
DesktopWindow child()
{
    return {[](TfrmDesktop&) -> QWidget* { return new Window; }, {}};
}

// A dialog over the main window, shown modally.
template <class Window>
DesktopWindow modal()
{
    // Window must accept the main window as its parent argument, and Qt then deletes the dialog
    // with it at the latest. The factory only creates the dialog; showing it is left to the caller
    // or the window itself.
    return {[](TfrmDesktop& desktop) -> QWidget* { return new Window(&desktop); }, {}};
}

} // namespace

QHash<QString, DesktopWindow> SetupWindows()
{
    // QHash compares keys exactly, including case and spelling, so a key may only change together
    // with the name used to look it up. A key listed twice would keep just its last entry.
    return {
        {QStringLiteral("Setup_Holiday"), child<TfrmCalendar>()},
        {QStringLiteral("Setup_WorkWeek"), child<TfrmWorkWeek>()},
        {QStringLiteral("Setup_employee"), child<TfrmUsers>()},
        {QStringLiteral("Edit_EmployeeRates"), child<TfrmEmployeeRate>()},
        {QStringLiteral("Setup_RateCodes"), child<TfrmRateCodes>()},
        {QStringLiteral("Setup_AdminCodes"), child<TfrmAdminCodes>()},
        {QStringLiteral("Setup_Expensecodes"), child<TfrmExpenseCode>()},
        {QStringLiteral("Setup_ActivityCode"), child<TfrmActivityCodes>()},
        {QStringLiteral("Edit_ExpenseRates"), child<TfrmExpenseRates>()},
        {QStringLiteral("Edit_ActivityRate"), child<TfrmActivityRates>()},
        {QStringLiteral("Edit_ItemCodes"), child<Tfrmaccproduct>()},
        {QStringLiteral("Edit_GLCodes"), child<TfrmGLCodes>()},
        {QStringLiteral("Setup_Taxcodes"), child<TfrmTaxCodes>()},
        {QStringLiteral("Setup_TermCodes"), child<TfrmTermCode>()},
        {QStringLiteral("Setup_brackets"), modal<TfrmTxtBracket>()},
        {QStringLiteral("setup_QuiickTxt"), modal<TfrmQuickText>()},
    };
}

} // namespace desktop
