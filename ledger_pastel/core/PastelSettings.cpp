/*
 * Builds the path of the server's ini file and reads the owner name through it, opening the
 * settings anew at each call.
 */
#include "ledger_pastel/core/PastelSettings.h"

#include "maker/SpecialFolders.h"
#include "platform/ini/IniFile.h"

namespace pastel {

QString PastelSettingsFile() { return maker::SettingsFolder() + QStringLiteral("zyntbaccounts.ini"); }

QByteArray TaxDescriptionOwner()
{
    const platform::ini::IniFile settings(PastelSettingsFile());
    QByteArray owner = settings.ReadString(QStringLiteral("Pastel"), QStringLiteral("TaxDescOwner"), QString()).trimmed().toLatin1();
    // Tested after trimming, so blanks alone count as unset.
    if (owner.isEmpty())
        owner = QByteArrayLiteral("KRAZPLU");
    return owner.left(8);
}

} // namespace pastel
