/*
 * Decides whether a workstation update is offered, brings its cabinet into the program folder and
 * supplies the path and arguments for the unpacker. The path returned by CopyUpdateCabinet is
 * meant as the first of those arguments; starting the unpacker is left to the caller.
 * FinishInterruptedUpdate stands apart and belongs at program start.
 */
#include "desktop/core/UpdateCheck.h"

#include "maker/EZYNError.h"
#include "maker/StagedInstall.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"

#include <QDir>
#include <QFile>

namespace desktop {

UpdateOffer CheckForUpdate(const QString& updateFolder, const QString& programVersion)
{
    UpdateOffer offer;
    if (!maker::ReadUpdateInfo(updateFolder, offer.version, offer.cabinet))
        return offer;
    // Any difference counts, not only a higher number, so publishing an older version offers a
    // step back. Version and cabinet stay filled even when nothing is offered.
    offer.offered = programVersion.trimmed() != offer.version && !offer.version.trimmed().isEmpty()
                    && !offer.cabinet.trimmed().isEmpty();
    return offer;
}

namespace {

void CopyReplacing(const QString& source, const QString& target)
{
    // QFile::copy refuses to overwrite, so the old file must go first. If the copy then fails, the
    // earlier one is already lost.
    QFile::remove(target);
    QFile file(source);
    if (!file.copy(target))
        throw maker::EZYNError(QStringLiteral("Cannot copy the update %1 to %2: %3").arg(source, target, file.errorString()));
}

} // namespace

QString CopyUpdateCabinet(const QString& updateFolder, const QString& cabinet, const QString& appFolder)
{
    // ReadUpdateInfo accepts only a plain file name, so the cabinet is always one of the update folder.
    const QString source = maker::FixTrailingBackslash(updateFolder, 0) + cabinet.trimmed();
    const QString updates = maker::FixTrailingBackslash(appFolder, 0) + QStringLiteral("Updates/");
    // The result is not looked at: without the folder, the copy below raises the error.
    QDir().mkpath(updates);
    const QString target = updates + cabinet.trimmed();
    CopyReplacing(source, target);
    // The unpacker checks the cabinet against its digest file when one came with it.
    const QString digest = QStringLiteral(".sha256");
    // The old digest goes even when no new one follows; otherwise the new cabinet would be checked
    // against the digest of an earlier one.
    QFile::remove(target + digest);
    if (QFile::exists(source + digest))
        CopyReplacing(source + digest, target + digest);
    return target;
}

QString UnpackerProgram(const QString& appFolder) { return maker::FixTrailingBackslash(appFolder, 0) + QStringLiteral("qulLoad"); }

QStringList UnpackerArguments(const QString& cabinetCopy, const QString& appFolder, const QString& programPath)
{
    return {cabinetCopy, maker::FixTrailingBackslash(appFolder, 0), programPath};
}

void FinishInterruptedUpdate(const QString& appFolder)
{
    // An empty list means there is nothing to tell the user. Otherwise the message is shown and
    // control returns to the caller, so the start-up is not stopped here.
    const QStringList problems = maker::RecoverInstalls(appFolder, maker::FolderLock::Try);
    if (problems.isEmpty())
        return;
    maker::ShowTaskMessage(QString(), QStringLiteral("Interrupted update"),
                           QStringLiteral("An update of %1 was interrupted and could not be finished or undone:\n\n%2\n\n"
                                          "The program may not run as it should until these files are put right.")
                               .arg(appFolder, problems.join(QLatin1Char('\n'))),
                           maker::cbOK, maker::tiError, 0);
}

} // namespace desktop
