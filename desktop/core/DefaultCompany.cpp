#include "desktop/core/DefaultCompany.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desktop {

QString DefaultCompanyDatabase(TCreateDatabase& creator, QString* errorText)
{
    const QString listFile = creator.companyListFile.isEmpty() ? CompanyListFileName() : creator.companyListFile;
    // Only the very first start has no list file; a list the user emptied stays empty.
    if (QFileInfo::exists(listFile))
        return LoadCompanyList(listFile).value(0);
    if (!UsesLocalEngine())
        return QString();
    // The embedded engine checks no password: only the owner may reach the folder and the file.
    const QString folder = maker::SettingsFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString name = folder + QStringLiteral("Default.fdb");
    if (QFileInfo::exists(name)) {
        AppendCompany(listFile, name);
        return name;
    }
    QList<InitialUser> noUsers;
    if (!creator.Create(name, QString(), QString(), noUsers)) {
        *errorText = creator.errorText;
        return QString();
    }
    return name;
}

} // namespace desktop
