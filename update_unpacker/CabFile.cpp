/*
 * Lists a cabinet and unpacks it in two stages: each entry is first written into a working folder,
 * and the move into the target starts once all of them are complete. ExtractAll wraps the private
 * extractAll, which reports trouble by throwing, and turns the kind of exception into an outcome.
 * The digest, the stored names and the links are checked before extractAll makes or locks the
 * target folder. List and ExtractAll both overwrite the last error, so it describes the latest of
 * these calls.
 */
#include "update_unpacker/CabFile.h"

#include "update_unpacker/CabinetDigest.h"

#include "maker/StagedInstall.h"
#include "maker/ZYNFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace unpacker {

namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kFileMode = 0644;

// False for a path that does not exist yet, and for a folder, whose execute bits mean something
// else. One execute bit is enough: 0744 counts.
bool IsProgram(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
           && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// Content that starts as a program does: an ELF header or a "#!" line.
bool StartsLikeProgram(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file gives fewer bytes, so a two-byte "#!" still matches. The literal is split
    // because "E" would otherwise be read as a further hex digit of \x7f.
    const QByteArray start = file.read(4);
    return start == QByteArrayLiteral("\x7f" "ELF") || start.startsWith("#!");
}

void MakeProgram(const QString& path)
{
    if (::chmod(QFile::encodeName(path).constData(), kProgramMode) != 0)
        throw UnpackError(QStringLiteral("%1 cannot be made executable: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
}

void SetTime(const QString& path, const QDateTime& stamp)
{
    // Whole seconds, given to both the access and the modification time.
    const timespec time{static_cast<time_t>(stamp.toSecsSinceEpoch()), 0};
    const timespec times[2] = {time, time};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        throw UnpackError(QStringLiteral("The date of %1 cannot be set: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
}

} // namespace

QString SafeRelativePath(const QString& storedName)
{
    QString name = storedName;
    // Comes first, so that the tests below need to know one separator: "\x" becomes "/x" and is
    // refused as absolute.
    name.replace('\\', '/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith('/') || drive.match(name).hasMatch())
        throw CabinetRefused(QStringLiteral("The cabinet's file %1 has an absolute name: it would be written outside the program folder")
                                 .arg(storedName));
    QStringList parts;
    for (const QString& part : name.split('/')) {
        if (part == QLatin1String(".."))
            throw CabinetRefused(QStringLiteral("The cabinet's file %1 names a parent folder: it would be written outside the program folder")
                                     .arg(storedName));
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    }
    // The trailing slash needs its own test, because empty parts were dropped: "dir/" leaves the
    // part "dir" and would pass as a file.
    if (parts.isEmpty() || name.endsWith('/'))
        throw CabinetRefused(QStringLiteral("The cabinet's entry \"%1\" names no file").arg(storedName));
    return parts.join('/');
}

// modeFor appends relative paths to the target by plain concatenation, hence the trailing
// separator.
CabFile::CabFile(const QString& cabinet, const QString& targetFolder)
    : m_cabinet(cabinet), m_target(maker::FixTrailingBackslash(targetFolder, 0))
{
}

QList<CabinetEntry> CabFile::List()
{
    try {
        m_lastError.clear();
        return Cabinet(m_cabinet).entries();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        return {};
    }
}

ExtractResult CabFile::ExtractAll()
{
    ExtractResult result;
    try {
        extractAll();
        result.outcome = ExtractOutcome::Extracted;
    } catch (const CabinetRefused& e) {
        // Caught ahead of the general handler, so that a refusal is not reported as Failed.
        result = {ExtractOutcome::Refused, e.message()};
    } catch (const std::exception& e) {
        result = {ExtractOutcome::Failed, QString::fromUtf8(e.what())};
    }
    // Empty after a success, which clears the text of an earlier failure.
    m_lastError = result.error;
    return result;
}

void CabFile::extractAll()
{
    CheckCabinetDigest(m_cabinet);
    Cabinet cabinet(m_cabinet);
    const QList<CabinetEntry>& entries = cabinet.entries();
    QStringList paths; // in the cabinet's order; a name stored twice is written twice and moved once
    // One bad name refuses the whole cabinet. Index i in paths belongs to index i in entries.
    for (const CabinetEntry& entry : entries)
        paths << SafeRelativePath(entry.name);

    // Nothing is written through a symbolic link that stands in the program folder.
    for (const QString& path : paths)
        if (const QString link = maker::LinkOnTheWay(m_target, path); !link.isEmpty())
            throw CabinetRefused(QStringLiteral("The cabinet's file %1 would be written through the symbolic link %2").arg(path, link));

    if (!QDir().mkpath(m_target))
        throw UnpackError(QStringLiteral("The folder %1 cannot be made").arg(m_target));
    const maker::FolderLock lock(m_target, maker::FolderLock::Wait);
    if (!lock.held())
        throw UnpackError(QStringLiteral("The folder %1 cannot be opened").arg(m_target));
    // Declared after the lock and so destroyed before it: the lock is still held while the work
    // object is cleaned up.
    const maker::InstallWork work(m_target);
    const QString fresh = work.fresh();

    QStringList toMove;
    QSet<QString> seen;
    QSet<QString> folders; // made in the working folder
    for (int i = 0; i < entries.size(); ++i) {
        const CabinetEntry& entry = entries.at(i);
        const QString path = fresh + paths.at(i);
        const QString folder = QFileInfo(path).path();
        if (!folders.contains(folder)) {
            if (!QDir().mkpath(folder))
                throw UnpackError(QStringLiteral("The folder for %1 cannot be made").arg(entry.name));
            folders.insert(folder);
        }
        const QString bareName = QFileInfo(paths.at(i)).fileName();
        if (m_progress)
            m_progress(bareName, 0, entry.size);
        // Looks at the file now in the target, which is still the old one because the moves come
        // last.
        const int mode = modeFor(entry, paths.at(i));
        cabinet.extract(i, path, mode, [&](qint64 written) {
            if (m_progress)
                m_progress(bareName, written, entry.size);
        });
        if (mode != kProgramMode && StartsLikeProgram(path))
            MakeProgram(path);
        // Follows the writing, which would itself change the modification time.
        SetTime(path, entry.stamp);
        // Entries a, b, a give the moves a, b; a second rename of a would find its source gone.
        if (!seen.contains(paths.at(i))) {
            seen.insert(paths.at(i));
            toMove << paths.at(i);
        }
    }
    maker::MoveIntoPlace(work, toMove);
}

int CabFile::modeFor(const CabinetEntry& entry, const QString& relativePath) const
{
    // A cabinet carries no Unix modes: a program stays one when it is replaced, and the cabinet's
    // executable mark makes one (so does content that starts as a program, see extractAll).
    return (entry.attributes & caExecutable) || IsProgram(m_target + relativePath) ? kProgramMode : kFileMode;
}

} // namespace unpacker
