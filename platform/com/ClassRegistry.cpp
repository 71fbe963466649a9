#include "platform/com/ClassRegistry.h"

#include "maker/SpecialFolders.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform::com {

namespace {
const QString kServerKey = QStringLiteral("InprocServer32");
}

ClassRegistry::ClassRegistry() : ClassRegistry(DefaultFileName()) {}

ClassRegistry::ClassRegistry(QString fileName) : m_fileName(std::move(fileName)) {}

QString ClassRegistry::DefaultFileName()
{
    return maker::SettingsFolder() + QStringLiteral("ComClasses.ini");
}

void ClassRegistry::registerInprocServer(const CLSID& clsid, const QString& modulePath, const QString& progId,
                                         const QString& threadingModel) const
{
    if (!QDir::isAbsolutePath(modulePath))
        throw ComError(E_INVALIDARG, QStringLiteral("A server library must be registered by its full path: %1").arg(modulePath));
    const QString section = GuidToText(clsid);
    platform::ini::IniFile file(m_fileName);
    file.WriteString(section, kServerKey, QDir::cleanPath(modulePath));
    file.WriteString(section, QStringLiteral("ThreadingModel"), threadingModel);
    file.WriteString(section, QStringLiteral("ProgID"), progId);
    try {
        file.UpdateFile();
    } catch (const platform::ini::IniError& e) {
        throw ComError(E_FAIL, QString::fromStdString(e.what()));
    }
}

void ClassRegistry::unregisterServer(const CLSID& clsid) const
{
    platform::ini::IniFile file(m_fileName);
    if (!file.SectionExists(GuidToText(clsid)))
        return;
    file.EraseSection(GuidToText(clsid));
    try {
        file.UpdateFile();
    } catch (const platform::ini::IniError& e) {
        throw ComError(E_FAIL, QString::fromStdString(e.what()));
    }
}

QString ClassRegistry::modulePath(const CLSID& clsid) const
{
    return platform::ini::IniFile(m_fileName).ReadString(GuidToText(clsid), kServerKey, QString()).trimmed();
}

QString ModulePathOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

} // namespace platform::com
