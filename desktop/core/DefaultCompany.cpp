#include "desktop/core/DefaultCompany.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace desktop {

QString DefaultCompanyDatabase(TCreateDatabase& creator, QString* errorText)
{
    const QString listFile = creator.companyListFile.isEmpty() ? CompanyListFileName() : creator.companyListFile;
    const QStringList companies = LoadCompanyList(listFile);
    if (!companies.isEmpty())
        return companies.first();
    const QString server = FBServerAddress.trimmed();
    if (!server.isEmpty() && server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    QString name = maker::SettingsFolder() + QStringLiteral("Default.fdb");
    if (QFileInfo::exists(name)) { // listed once, then removed from the list by the user: list it again
        AppendCompany(listFile, name);
        return name;
    }
    QDir().mkpath(maker::SettingsFolder());
    QList<InitialUser> noUsers;
    if (!creator.Create(name, QString(), QString(), noUsers)) {
        *errorText = creator.errorText;
        return QString();
    }
    return name;
}

} // namespace desktop
