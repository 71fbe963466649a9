#include "desktop/core/ProgramVersion.h"
#include "desktop/core/CoreSettings.h"

#include "maker/zynTaskDialog.h"

namespace desktop {

void CheckProgramVersion(const QString& programVersion)
{
    const int order = QString::compare(programVersion, GetAppVersion(), Qt::CaseSensitive);
    if (order > 0)
        SetAppVersion(programVersion);
    else if (order < 0)
        maker::ShowTaskMessage(QStringLiteral("Version out of date"), QString(),
                               QStringLiteral("You are not on latest version of the software available\rPlease correct as soon as possible"),
                               maker::cbOK, maker::tiInformation, 0);
}

} // namespace desktop
