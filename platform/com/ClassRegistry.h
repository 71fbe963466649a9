#pragma once
#include "platform/com/ComTypes.h"

#include <QString>

namespace platform::com {

// Where in-process servers are registered: an INI file with one section per class identifier
// ("{CLSID}") holding "InprocServer32" (the absolute path of the server library),
// "ThreadingModel" and "ProgID". It stands in for the classes part of the Windows registry.
class ClassRegistry {
public:
    // The workstation's registry: "ComClasses.ini" in the settings folder.
    ClassRegistry();
    explicit ClassRegistry(QString fileName);

    static QString DefaultFileName();
    const QString& fileName() const { return m_fileName; }

    // Raises ComError when the file cannot be written or the path is not absolute.
    void registerInprocServer(const CLSID& clsid, const QString& modulePath, const QString& progId,
                              const QString& threadingModel = QStringLiteral("Apartment")) const;
    void unregisterServer(const CLSID& clsid) const;
    // The server library of the class; empty when the class is not registered.
    QString modulePath(const CLSID& clsid) const;

private:
    QString m_fileName;
};

// The absolute path of the library (or program) that holds the address: what a server's
// DllRegisterServer registers as its own file.
QString ModulePathOf(const void* address);

} // namespace platform::com
