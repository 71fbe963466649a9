/*
 * Takes a device table from rows in memory to a file on the device in separate steps: rows go into
 * an SQLite working file, an external program converts it, and a file is copied into the folder
 * that plays the device. The classes share no state, only file paths. PrepareEmpty must come
 * before Append, with the same columns, because Append opens an existing file and inserts into the
 * SFTable made there. Trouble is reported by exception, by false or by error number, depending on
 * the step.
 */
#include "desktop/timecapture/CeDeviceLink.h"

#include "maker/EZYNError.h"
#include "platform/sqlite/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace desktop {

using platform::sqlite::SqliteFile;
using platform::sqlite::SqliteStatement;
using platform::sqlite::SqliteTransaction;

namespace {

// Text and Time both reach the default and are stored as TEXT, as would a kind added later without
// its own case.
QString sqlType(CeColumn::Kind kind)
{
    switch (kind) {
    case CeColumn::Flag:
    case CeColumn::Whole:
        return QStringLiteral("INTEGER");
    case CeColumn::Decimal:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("TEXT");
    }
}

QString quotedName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

bool SqliteCeTableFile::PrepareEmpty(const QString& path, const QList<CeColumn>& columns)
{
    QFile::remove(path); // an older working copy that cannot go makes the open below fail
    QStringList defs;
    for (const CeColumn& c : columns)
        defs << quotedName(c.name) + QLatin1Char(' ') + sqlType(c.kind);
    try {
        // The file object goes out of scope with this block, before the check below looks for the
        // file.
        SqliteFile file(path, SqliteFile::Create);
        file.Exec(QStringLiteral("CREATE TABLE SFTable (%1)").arg(defs.join(QStringLiteral(", "))));
    } catch (const platform::sqlite::SqliteError&) {
        return false; // the caller reports that the empty table could not be made
    }
    return QFileInfo::exists(path);
}

void SqliteCeTableFile::Append(const QString& path, const QList<CeColumn>& columns, const std::vector<QVariantList>& rows)
{
    QStringList names, marks;
    // Names and marks grow together: columns A and B give ("A","B") and (?,?), so each row must
    // hold its values in this same order.
    for (const CeColumn& c : columns) {
        names << quotedName(c.name);
        marks << QStringLiteral("?");
    }
    SqliteFile file(path, SqliteFile::OpenExisting);
    SqliteTransaction tr(file);
    SqliteStatement insert(file, QStringLiteral("INSERT INTO SFTable (%1) VALUES (%2)").arg(names.join(','), marks.join(',')));
    for (const QVariantList& row : rows) {
        insert.Bind(row);
        insert.Run();
    }
    // Reached only after the last row; an exception from an earlier one leaves the method without
    // committing a part of the rows.
    tr.Commit();
}

QStringList CommandCeConverter::Arguments(const QString& direction, const QString& workingPath)
{
    // Each option and each value is an element of its own, so a working path with spaces still
    // arrives as one argument.
    return {direction, QStringLiteral("-filename"), workingPath, QStringLiteral("-creatorid"), QStringLiteral("ZYN9"),
            QStringLiteral("-versionmajor"), QStringLiteral("1"), QStringLiteral("-versionminor"), QStringLiteral("0"),
            QStringLiteral("-quiet")};
}

void CommandCeConverter::Convert(const QString& direction, const QString& workingPath)
{
    if (m_program.trimmed().isEmpty())
        throw maker::EZYNError(QStringLiteral("No device table converter is set up"));
    const QFileInfo program(m_program);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        throw maker::EZYNError(QStringLiteral("The device table converter must be a program given by its full path: ") + m_program);
    QProcess process;
    process.setProgram(program.absoluteFilePath());
    process.setArguments(Arguments(direction, workingPath));
    process.setWorkingDirectory(QFileInfo(workingPath).absolutePath());
    // A converter that asks for input reads end of file at once instead of waiting for a user who
    // cannot see it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // The -1 sets no time limit: the calling thread is held until the converter ends.
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        throw maker::EZYNError(QStringLiteral("The device table converter could not be run: ") + process.errorString());
}

QString FolderCeDeviceLink::local(const QString& devicePath) const
{
    QString relative = devicePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Dropping empty parts removes the leading backslash; with it the path would count as absolute
    // and filePath would ignore the folder. "\Program files\zyntimebill" becomes the parts
    // "Program files" and "zyntimebill".
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only a whole part is compared, so a name such as "a..b" passes.
    if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return {};
    return QDir(m_folder).filePath(parts.join(QLatin1Char('/')));
}

bool FolderCeDeviceLink::RemoteInit(int)
{
    return !m_folder.trimmed().isEmpty() && QFileInfo(m_folder).isDir();
}

QString FolderCeDeviceLink::NotConnectedHint() const
{
    if (m_folder.trimmed().isEmpty())
        return QStringLiteral("Please set the folder that stands for your device (CE_DEVICE_FOLDER in the section MOBILE_INFO "
                              "of vozurev.ini) and make sure your device is connected");
    return QStringLiteral("Please make sure the folder of your device, %1, is there and your device is connected").arg(m_folder);
}

bool FolderCeDeviceLink::CeDirectoryExists(const QString& devicePath)
{
    const QString path = local(devicePath);
    // RemoteInit is asked as well because a blank folder would make the path resolve against the
    // program's working directory.
    return RemoteInit(0) && !path.isEmpty() && QFileInfo(path).isDir();
}

int FolderCeDeviceLink::SendFile(const QString& localPath, const QString& devicePath)
{
    if (!RemoteInit(0))
        return kNotConnected;
    const QString target = local(devicePath);
    if (target.isEmpty())
        return kBadPath;
    QFile::remove(target); // the copy would not replace it
    // Folders are not created here, so a missing target folder ends in kCopyFailed.
    return QFile::copy(localPath, target) ? 0 : kCopyFailed;
}

} // namespace desktop
