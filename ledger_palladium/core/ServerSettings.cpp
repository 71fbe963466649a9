/*
 * Locates the ledger's INI file and reads its four server settings.
 */
#include "ledger_palladium/core/ServerSettings.h"

#include "maker/SpecialFolders.h"
#include "platform/ini/IniFile.h"

namespace palladium {

// The name is appended as it is, so the folder has to end with its separator.
QString ServerSettingsFile() { return maker::SettingsFolder() + QStringLiteral("zyntbpalladium.ini"); }

ServerSettings ReadServerSettings(const QString& iniFile)
{
    const platform::ini::IniFile ini(iniFile);
    const QString section = QStringLiteral("Palladium");
    // The members' initial values serve as the fallback of each read below, which keeps the
    // defaults in the struct alone.
    ServerSettings settings;
    settings.driver = ini.ReadString(section, QStringLiteral("Driver"), settings.driver);
    settings.taxObjectFile = ini.ReadString(section, QStringLiteral("TaxObjectFile"), settings.taxObjectFile);
    settings.lockTimeoutSeconds = ini.ReadInteger(section, QStringLiteral("LockTimeout"), settings.lockTimeoutSeconds);
    settings.queryTimeoutSeconds = ini.ReadInteger(section, QStringLiteral("QueryTimeout"), settings.queryTimeoutSeconds);
    return settings;
}

} // namespace palladium
