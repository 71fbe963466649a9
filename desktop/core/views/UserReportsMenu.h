#pragma once
#include <QString>

class QMenu;

namespace desktop {

class TfrmDesktop;

// The main window's "User Reports" sub-menu (cxUserReport) and the services of the main window that
// other windows share: the report functions, the spelling options and the thesaurus.

// Registers the report functions on zynReport, gives "Spelling Options..." and "Thesaurus..." their
// windows and makes Ctrl+Shift+T open the thesaurus in any window of the program.
void InstallReportAndSpellingServices(TfrmDesktop& desktop);

// The sub-menu of the main window; nullptr when it has none.
QMenu* UserReportsMenu(TfrmDesktop& desktop);
// Removes the first entry until none is left.
void ClearUserReportsMenu(QMenu* menu);
// Fills the sub-menu with the logged-in employee's reports (after every log-in and after the
// user-reports window closes). Errors are swallowed; the entries added before one stay.
void BuildUserReportsMenu(TfrmDesktop& desktop);
// Runs the report of an entry (its data holds the report id) with the hourglass cursor.
void RunUserReport(TfrmDesktop& desktop, const QString& reportId);

} // namespace desktop
