/*
 * Reads deployment settings from an ini file in the program's folder, with a shipped default where
 * the code names one, and keeps a separate random phrase for each user in the settings folder. The
 * user's phrase is made only when the deployment sets none. That phrase is remembered for the life
 * of the process, while the deployment's settings are read from the file again on each call.
 */
#include "desktop/core/Deployment.h"

#include "desktop/core/SettingsFile.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "platform/ini/IniFile.h"

#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QUuid>

namespace desktop {

namespace {
const QString kSecurity = QStringLiteral("Security");
const QString kPassPhrase = QStringLiteral("PassPhrase");

QString deploymentFile() { return maker::AppFolder() + QStringLiteral("zyn719.ini"); }

QString securitySetting(const QString& key, const QString& shipped)
{
    return platform::ini::IniFile(deploymentFile()).ReadString(kSecurity, key, shipped);
}

// This user's pass phrase, made the first time. Programs of the user that start together agree on
// one phrase through a lock file; each remembers the phrase of its settings folder.
QString userPassPhrase()
{
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QString folder = maker::SettingsFolder();
    QMutexLocker guard(&mutex);
    // The mutex covers the threads of this process and the lock file covers other processes.
    if (const auto it = known.constFind(folder); it != known.cend())
        return *it;
    maker::PrepareSettingsFolder();
    QLockFile lock(folder + QStringLiteral("zyn719.ini.lock"));
    if (!lock.lock())
        throw maker::EZYNError(QStringLiteral("The pass phrase file in %1 is locked: %2").arg(folder).arg(lock.error()));
    platform::ini::IniFile ini(folder + QStringLiteral("zyn719.ini"));
    // Read only once the lock is held, so that a program that waited finds the phrase the first
    // one stored instead of making a second.
    QString phrase = ini.ReadString(kSecurity, kPassPhrase, QString()).trimmed();
    if (phrase.isEmpty()) {
        phrase = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        ini.WriteString(kSecurity, kPassPhrase, phrase);
        ini.UpdateFile();
    }
    known.insert(folder, phrase);
    return phrase;
}
} // namespace

QString ShippedPassPhrase() { return QStringLiteral("7D41A2C9-E6B0-4F83-9A15-C2D8E4B7F360"); }

bool DeploymentSetsPassPhrase()
{
    return !platform::ini::IniFile(deploymentFile()).ReadString(kSecurity, kPassPhrase, QString()).trimmed().isEmpty();
}

QString DeploymentPassPhrase()
{
    // A phrase of blanks counts as not set, in agreement with DeploymentSetsPassPhrase.
    const QString deployment = securitySetting(kPassPhrase, QString()).trimmed();
    return deployment.isEmpty() ? userPassPhrase() : deployment;
}

QString DatabasePassPhrase() { return securitySetting(QStringLiteral("DatabasePassPhrase"), ShippedPassPhrase()); }

QString InitialUserPassword() { return securitySetting(QStringLiteral("InitialUserPassword"), QStringLiteral("KOBALTW")); }

MakerLinks DeploymentLinks()
{
    const platform::ini::IniFile ini(deploymentFile());
    const auto link = [&ini](const char* key, const char* shipped) {
        return ini.ReadString(QStringLiteral("Links"), QString::fromLatin1(key), QString::fromLatin1(shipped)).trimmed();
    };
    // The values reach MakerLinks by position, so their order must follow its fields.
    return {link("DownloadPage", "https://www.zyntolvan.com/prddownload/zyntolvanesd.php"),
            link("WebSite", "https://www.zyntolvan.com"),
            link("SalesEmail", "sales@zyntolvan.com"),
            link("Facebook", "https://www.facebook.com/zyntolvan"),
            link("Twitter", "https://twitter.com/zyntolvan"),
            link("LinkedIn", "https://www.linkedin.com/company/zyntolvan")};
}

QString FactoryAdminPassword() { return securitySetting(QStringLiteral("FactoryAdminPassword"), QStringLiteral("lanternox")); }

} // namespace desktop
