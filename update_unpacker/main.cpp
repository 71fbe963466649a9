// qulLoad: unpacks a workstation update over the program folder and starts the program again.
//     qulLoad "<cabinet>" "<program folder>" "<program>"
#include "update_unpacker/ProgramLauncher.h"
#include "update_unpacker/views/loadmenuu.h"

#include "maker/ZYNVersion.h"
#include "maker/zynTaskDialog.h"
#include "platform/ui/TaskDialogPresenter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(maker::BuildVersion());
    maker::SetApplicationTitle(QStringLiteral("Zyn Workstation - Auto Updater"));
    platform::ui::TaskDialogPresenter presenter;
    maker::SetTaskMessagePresenter(&presenter);

    int result = 1;
    unpacker::DetachedLauncher launcher;
    if (auto window = unpacker::TLoadMain::Create(QCoreApplication::arguments(), launcher)) {
        window->show();
        result = QApplication::exec();
    }
    maker::SetTaskMessagePresenter(nullptr);
    return result;
}
