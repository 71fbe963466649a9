/*
 * Maps action names to a factory for the window and, where needed, a step applied to an existing
 * window.
 */
#include "desktop/timecapture/views/MasterDataWindows.h"

#include "desktop/timecapture/views/ufrmCustomerList.h"
#include "desktop/timecapture/views/ufrmProjects.h"
#include "desktop/timecapture/views/ufrmprjtemplate.h"

namespace desktop {

QHash<QString, DesktopWindow> MasterDataWindows()
{
    return {
        {QStringLiteral("Edit_Customers"), {[](TfrmDesktop&) -> QWidget* { return new TfrmCustomerList; }, {}}},
        {QStringLiteral("Edit_Projects"), {[](TfrmDesktop&) -> QWidget* { return new TfrmProjects; }, {}}},
        {QStringLiteral("edit_ProjectTemplate"),
         {[](TfrmDesktop&) -> QWidget* { return new TfrmPrjTemplate; },
          [](QWidget* window) {
              // qobject_cast gives null for a window that is not a TfrmProjects, and such a window
              // is left as it is.
              if (auto* projects = qobject_cast<TfrmProjects*>(window))
                  projects->SetTemplateMode(true);
          }}},
    };
}

} // namespace desktop
