#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <optional>

namespace maker {

namespace {

// The shell folder of each kind and where it lives here; nullopt for a folder this system has not.
std::optional<QStandardPaths::StandardLocation> LocationOf(int kind)
{
    using SP = QStandardPaths;
    switch (kind) {
    case 0:  // start menu
    case 1:  // programs
        return SP::ApplicationsLocation;
    case 3:  // desktop directory
    case 8:  // desktop
    case 15: // the "create" folder flag on its own: the desktop
    case 23: // the "don't verify" folder flag on its own: the desktop
        return SP::DesktopLocation;
    case 4:  // personal
    case 13: // common documents
        return SP::DocumentsLocation;
    case 5: // application data of the user
        return SP::GenericConfigLocation;
    case 9:  // common application data
    case 17: // local application data
        return SP::GenericDataLocation;
    case 10: // internet cache
        return SP::GenericCacheLocation;
    case 18: // pictures
        return SP::PicturesLocation;
    default: // 2 drives, 6 favourites, 7 templates, 11/12 administrative tools, 14 cookies, 16 history,
             // 19/20 program files, 21 system, 22 windows, 24 CD burning: not file-system folders here
        return std::nullopt;
    }
}

} // namespace

void GetSpecialFolder(int kind, QString& path)
{
    kind %= 128;
    if (kind < 0 || kind > 24)
        return;
    path.clear();
    if (const auto location = LocationOf(kind))
        path = QStandardPaths::writableLocation(*location);
}

QString AppFolder()
{
    return FixTrailingBackslash(QCoreApplication::applicationDirPath(), 0);
}

QString SuiteFolder()
{
    QString common;
    GetSpecialFolder(9, common);
    return FixTrailingBackslash(common, 0) + QStringLiteral("ZYN Tolvan/");
}

QString SettingsFolder() { return SuiteFolder() + QStringLiteral("ZYN719/"); }

bool PrepareSettingsFolder() { return MakePrivateFolder(SuiteFolder()) && MakePrivateFolder(SettingsFolder()); }

} // namespace maker
