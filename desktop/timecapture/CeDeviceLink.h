#pragma once
// The three outside pieces of the Windows CE device link, each behind a small interface: the table
// file (the working database of one device table, rows in its table "SFTable"), the converter that
// turns it into the device's file, and the link that sends files onto the device. The folder-backed
// implementations below are the ones that exist on this system: SQLite working files, a converter
// program named in the settings, and a folder standing for the device's file system.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace desktop {

struct CeColumn {
    enum Kind { Text, Flag, Whole, Decimal, Time };
    QString name;
    Kind kind;
};

class CeTableFile {
public:
    virtual ~CeTableFile() = default;
    // A fresh, empty working database at path (an older one is replaced); false when it cannot be made.
    virtual bool PrepareEmpty(const QString& path, const QList<CeColumn>& columns) = 0;
    // Appends the rows (values in column order) to its SFTable.
    virtual void Append(const QString& path, const QList<CeColumn>& columns, const std::vector<QVariantList>& rows) = 0;
};

class CeConverter {
public:
    virtual ~CeConverter() = default;
    // Converts the working database and waits until the converter has ended; the device file is left
    // in the same folder. Raises when the converter cannot be run.
    virtual void Convert(const QString& direction, const QString& workingPath) = 0;
};

class CeDeviceLink {
public:
    virtual ~CeDeviceLink() = default;
    // True when the device connection is ready.
    virtual bool RemoteInit(int timeout) = 0;
    // What the user must see to when the connection is not ready.
    virtual QString NotConnectedHint() const = 0;
    virtual void RemoteDeInit() = 0;
    virtual bool CeDirectoryExists(const QString& devicePath) = 0;
    // 0 when the file was sent, otherwise an error number.
    virtual int SendFile(const QString& localPath, const QString& devicePath) = 0;
};

class SqliteCeTableFile : public CeTableFile {
public:
    bool PrepareEmpty(const QString& path, const QList<CeColumn>& columns) override;
    void Append(const QString& path, const QList<CeColumn>& columns, const std::vector<QVariantList>& rows) override;
};

// Runs the configured program with an argument list, never through a shell and never looked up on
// the search path: the setting must name the program by its full path.
class CommandCeConverter : public CeConverter {
public:
    explicit CommandCeConverter(QString program) : m_program(std::move(program)) {}
    void Convert(const QString& direction, const QString& workingPath) override;
    // The converter's arguments for one working database.
    static QStringList Arguments(const QString& direction, const QString& workingPath);

private:
    QString m_program;
};

// The device's file system as a folder: "\Program files\zyntimebill" is that folder's
// "Program files/zyntimebill". Without a folder (or when it is missing) the device is not connected.
class FolderCeDeviceLink : public CeDeviceLink {
public:
    explicit FolderCeDeviceLink(QString folder) : m_folder(std::move(folder)) {}
    bool RemoteInit(int timeout) override;
    QString NotConnectedHint() const override;
    void RemoteDeInit() override {}
    bool CeDirectoryExists(const QString& devicePath) override;
    int SendFile(const QString& localPath, const QString& devicePath) override;

    // Error numbers of SendFile.
    static constexpr int kNotConnected = 1;
    static constexpr int kBadPath = 2;
    static constexpr int kCopyFailed = 3;

private:
    // The local path of a device path; empty when it would leave the folder.
    QString local(const QString& devicePath) const;
    QString m_folder;
};

} // namespace desktop
