#include "desktop/ProgramWindows.h"
#include "desktop/core/UpdateCheck.h"
#include "desktop/core/checkprevious.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmDesktop.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNVersion.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/ClientShutdown.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/TaskDialogPresenter.h"

#include <QPointer>

int main(int argc, char* argv[])
{
    // An error no window handled is shown and written to "zyn719errors.log" in the settings folder.
    platform::ui::GuardedApplication app(argc, argv, maker::SettingsFolder() + QStringLiteral("zyn719errors.log"));
    QCoreApplication::setApplicationVersion(maker::BuildVersion());

    QPointer<desktop::TfrmDesktop> window;
    if (desktop::CheckPreviousInstance([&window] {
            if (window)
                window->BringToFront();
        }))
        return 0;

    const QString title = QStringLiteral("Vaza vud Udurivo (ZYN719)");
    QApplication::setApplicationDisplayName(title);
    maker::SetApplicationTitle(title);
    platform::ui::TaskDialogPresenter presenter;
    maker::SetTaskMessagePresenter(&presenter);

    // An update killed on the way is finished or undone before anything else.
    desktop::FinishInterruptedUpdate(maker::AppFolder());
    desktop::RegisterProgramWindows();
    int result = 0;
    {
        desktop::TfrmDesktop frmDesktop;
        window = &frmDesktop;
        presenter.setMainWindow(&frmDesktop);
        desktop::TfbData fbData;
        frmDesktop.showMaximized();
        result = QApplication::exec();
        maker::SetTaskMessagePresenter(nullptr);
    }
    desktop::ReleaseInstance();
    // The database client ends here, while the program still runs, not in an exit handler.
    return platform::firebird::ShutDownClient(result);
}
