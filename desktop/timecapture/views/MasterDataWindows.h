#pragma once
#include "desktop/core/views/DesktopWindows.h"

#include <QHash>

namespace desktop {

// The windows of the master-data actions of this folder, for the main window's window table:
// "Edit_Customers" (TfrmCustomerList), "Edit_Projects" (TfrmProjects) and "edit_ProjectTemplate"
// (TfrmPrjTemplate, template mode set again on an open one).
QHash<QString, DesktopWindow> MasterDataWindows();

} // namespace desktop
