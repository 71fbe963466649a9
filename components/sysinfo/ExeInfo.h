#pragma once
// TExeInfo describes the running program and the workstation: the version fields the build put into
// the program file (maker/ZYNVersion.h), the parts of its file version, the time its file was
// written, the computer and user names, the operating system's name and the temporary and documents
// folders.
//
//     components::TExeInfo info;              // reads the running program's version fields
//     info.FileVersion;                        // "2.0.15.7"
//     info.BuildNumber();                      // 7
//     info.OSName();                           // "Debian GNU/Linux 12 (bookworm)"
#include <QDateTime>
#include <QString>

namespace components {

class TExeInfo {
public:
    // The ten version fields start as kNotRead; then the running program's fields are read.
    TExeInfo();

    static inline const QString kNotRead = QStringLiteral("Updated at run-time");

    // The version fields; a program file without them leaves them as they were.
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMark,
        OriginalFileName, ProductName, ProductVersion, Comments;

    // Fills the version fields from the version block in that program file. The result is always
    // false and carries no meaning.
    bool GetVersionInfoOfApp(const QString& fileName);

    // The host name, whole; empty when it cannot be read.
    QString ComputerName() const;
    // The log-in name of the user running the program; empty when it cannot be read.
    QString UserName() const;
    QString OSName() const { return GetOperatingSystem(); }
    // The user's temporary folder with a trailing "/".
    QString TempDir() const;
    // The user's documents folder with a trailing "/"; raises EZYNError
    // "Could not find MyDocuments folder location." when there is none.
    QString MyDocumentsDir() const;

    // The component's own version, "1.6.1.1" whatever the program's.
    static QString Version() { return QStringLiteral("1.6.1.1"); }
    // The same as one number, a byte per part, highest first (0x01060101).
    quint32 VersionNumber() const { return 0x01060101; }
    // Reads the running program's version fields.
    void ReadAppVersionInfo();
    // The name of the operating system from its release file ("Unknown" without one).
    QString GetOperatingSystem() const;

    // The first to fourth number of FileVersion (separated by "."): -1 when FileVersion is empty or has fewer
    // parts; a part that is not a number raises EZYNError.
    int MajorVersion() const { return VersionPart(0); }
    int MinorVersion() const { return VersionPart(1); }
    int ReleaseNumber() const { return VersionPart(2); }
    int BuildNumber() const { return VersionPart(3); }
    // When the running program's file was written by the linker, in UTC; raises EZYNError when the
    // file cannot be read.
    QDateTime LinkerDateTime() const;
    // FileVersion with every part made two digits (a one-digit part gets a leading "0", a longer one
    // keeps its first two characters), run together and read as one number: "1.6.1.1" gives 1060101,
    // "2.0.15.7" 2001507; -1 when FileVersion is empty. Raises EZYNError when that is not a number.
    int FileVersionNumber() const;

private:
    int VersionPart(int index) const;
};

// What the component knows, as caption and value pairs for a person to read: the version fields,
// the link time, the workstation's names and folders. A fact that cannot be had shows why.
QList<std::pair<QString, QString>> ExeInfoFacts(const TExeInfo& info);

// The operating system's name from an os-release file: PRETTY_NAME, else NAME and VERSION;
// "Unknown" when the file cannot be read or names none.
QString OperatingSystemName(const QString& releaseFile);

// The contents of the named section of an ELF program file; empty when the file is not one or has
// no such section.
QByteArray ReadProgramSection(const QString& fileName, const QByteArray& sectionName);

} // namespace components
