#include "desktop/core/Deployment.h"

#include "maker/SpecialFolders.h"
#include "platform/ini/IniFile.h"

namespace desktop {

namespace {
QString securitySetting(const QString& key, const QString& shipped)
{
    const platform::ini::IniFile ini(maker::AppFolder() + QStringLiteral("zyn719.ini"));
    return ini.ReadString(QStringLiteral("Security"), key, shipped);
}
} // namespace

QString DeploymentPassPhrase()
{
    return securitySetting(QStringLiteral("PassPhrase"), QStringLiteral("7D41A2C9-E6B0-4F83-9A15-C2D8E4B7F360"));
}

QString InitialUserPassword() { return securitySetting(QStringLiteral("InitialUserPassword"), QStringLiteral("KOBALTW")); }

QString FactoryAdminPassword() { return securitySetting(QStringLiteral("FactoryAdminPassword"), QStringLiteral("lanternox")); }

} // namespace desktop
