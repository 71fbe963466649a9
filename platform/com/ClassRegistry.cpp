/*
 * Maps class identifiers to server library paths through an INI file, and finds the path of the
 * library that holds a given address. Registering and unregistering open the file afresh, change
 * one section and write it back, turning an IniError into a ComError. Looking up a path goes
 * through ReadKept instead, which reuses the last parsed file while its stamp is unchanged.
 */
#include "platform/com/ClassRegistry.h"

#include "maker/FileStamp.h"
#include "maker/SpecialFolders.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>
#include <optional>

namespace platform::com {

namespace {

const QString kServerKey = QStringLiteral("InprocServer32");

// A value of the registry file, from the file as last read while it stands as it was then (a file
// written in the last moments is read again, as its next write might not show).
QString ReadKept(const QString& fileName, const QString& section, const QString& key)
{
    struct Kept {
        QString fileName;
        maker::FileStamp stamp;
        platform::ini::IniFile file;
    };
    static std::mutex mutex;
    // One slot serves all the registries here, so reading a second file displaces the first.
    static std::optional<Kept> kept;
    // Looked at before it is read: a write meanwhile only makes what is kept unused.
    const std::optional<maker::FileStamp> stamp = maker::FileStamp::Of(QFile::encodeName(fileName));
    const std::lock_guard<std::mutex> lock(mutex);
    // Without a stamp nothing can be compared later, so such a file is read afresh each time.
    if (!kept || !stamp || kept->fileName != fileName || kept->stamp != *stamp) {
        platform::ini::IniFile file(fileName);
        // An unsettled stamp might still match after another write, so the answer comes from the
        // local file and nothing is kept.
        if (!stamp || !stamp->settled()) {
            kept.reset();
            return file.ReadString(section, key, QString());
        }
        kept = Kept{fileName, *stamp, std::move(file)};
    }
    return kept->file.ReadString(section, key, QString());
}

} // namespace

ClassRegistry::ClassRegistry() : ClassRegistry(DefaultFileName()) {}

ClassRegistry::ClassRegistry(QString fileName) : m_fileName(std::move(fileName)) {}

QString ClassRegistry::DefaultFileName()
{
    // No separator is added here, so the folder must end with one.
    return maker::SettingsFolder() + QStringLiteral("ComClasses.ini");
}

void ClassRegistry::registerInprocServer(const CLSID& clsid, const QString& modulePath, const QString& progId,
                                         const QString& threadingModel) const
{
    // A relative path would be resolved against the current directory of whichever program loads
    // the server.
    if (!QDir::isAbsolutePath(modulePath))
        throw ComError(E_INVALIDARG, QStringLiteral("A server library must be registered by its full path: %1").arg(modulePath));
    const QString section = GuidToText(clsid);
    platform::ini::IniFile file(m_fileName);
    // Cleaning drops redundant parts: "/opt/./a/../srv.so" is stored as "/opt/srv.so".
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
    // An unknown class returns here, so the file is not rewritten for nothing.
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
    return ReadKept(m_fileName, GuidToText(clsid), kServerKey).trimmed();
}

QString ModulePathOf(const void* address)
{
    Dl_info info{};
    // dladdr returns zero when no loaded library contains the address; the caller then gets an
    // empty text.
    if (!dladdr(address, &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

} // namespace platform::com
