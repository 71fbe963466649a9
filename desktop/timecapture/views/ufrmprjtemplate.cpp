/*
 * Gives the inherited project window its own object name and title, and changes nothing else.
 */
#include "desktop/timecapture/views/ufrmprjtemplate.h"

namespace desktop {

TfrmPrjTemplate::TfrmPrjTemplate(QWidget* parent) : TfrmProjects(parent)
{
    setObjectName(QStringLiteral("frmPrjTemplate"));
    setWindowTitle(QStringLiteral("Project Template Information "));
}

} // namespace desktop
