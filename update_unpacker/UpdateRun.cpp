/*
 * Carries out the steps of an update run around the extraction: checking the arguments, clearing
 * up an interrupted install, extracting and restarting. The steps share only the UpdateArguments
 * passed to them. A step that returns false has already told the user why, so its caller need not
 * show another message.
 */
#include "update_unpacker/UpdateRun.h"

#include "update_unpacker/ProgramLauncher.h"

#include "maker/StagedInstall.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace unpacker {

namespace {

void Notice(const QString& content, maker::TTaskDialogIcon icon)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, icon, 0);
}

} // namespace

UpdateArguments ReadArguments(const QStringList& commandLine)
{
    // value() gives an empty string past the end of the list, so a short command line needs no
    // check here.
    return {commandLine.value(1), commandLine.value(2), commandLine.value(3)};
}

bool CheckArguments(const UpdateArguments& arguments)
{
    // Trimming serves this test only; the arguments themselves keep their blanks.
    if (!arguments.cabinet.trimmed().isEmpty() && !arguments.folder.trimmed().isEmpty()
        && !arguments.program.trimmed().isEmpty())
        return true;
    Notice(QStringLiteral("You must supply all three parameters \n\nLocation of file to unpack\nDirectory unpack to \n"
                          "Application to re-load"),
           maker::tiInformation);
    return false;
}

QString TargetFolder(const UpdateArguments& arguments) { return maker::FixTrailingBackslash(arguments.folder, 0); }

bool RecoverUnfinishedUpdate(const UpdateArguments& arguments)
{
    // There is no folder to recover here; CheckArguments is the one that reports the blank
    // argument.
    if (arguments.folder.trimmed().isEmpty())
        return true;
    const QStringList problems = maker::RecoverInstalls(TargetFolder(arguments), maker::FolderLock::Wait);
    if (problems.isEmpty())
        return true;
    qWarning().noquote() << problems.join(QLatin1Char('\n'));
    Notice(QStringLiteral("An earlier update of %1 was interrupted and could not be finished or undone:\n\n%2\n\n"
                          "This update is not installed.")
               .arg(arguments.folder, problems.join(QLatin1Char('\n'))),
           maker::tiError);
    return false;
}

bool ExtractWithRetry(CabFile& cab, const UpdateArguments& arguments)
{
    ExtractResult result = cab.ExtractAll();
    if (result.extracted())
        return true;
    qWarning().noquote() << result.error;
    if (result.outcome == ExtractOutcome::Refused) {
        Notice(QStringLiteral("The update %1 was not installed: %2\n\nYour application has not been changed.")
                   .arg(arguments.cabinet, result.error),
               maker::tiError);
        return false;
    }
    const int answer = maker::ShowTaskMessage(QString(), QString(),
                                              QStringLiteral("Not all files could be extracted \n\nThis may be because ")
                                                  + arguments.program
                                                  + QStringLiteral(" has not completed closing\n\nWould you like to try Again"),
                                              maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes);
    // An answer other than Yes ends the attempt.
    if (answer != maker::mrYes)
        return false;
    // A refusal is not told apart this second time: the user sees the general message and the
    // cause goes to the log.
    result = cab.ExtractAll();
    if (result.extracted())
        return true;
    qWarning().noquote() << result.error;
    Notice(QStringLiteral("Sorry: Still could not unpack Cabinet file - You application is not up to date"), maker::tiInformation);
    return false;
}

QString RestartStatus(const UpdateArguments& arguments) { return QStringLiteral("Re-Starting: ") + arguments.program; }

bool RestartProgram(const UpdateArguments& arguments, ProgramLauncher& launcher)
{
    // Only the program of the folder just updated is started, never one the command line points
    // elsewhere (links resolved).
    const QFileInfo program(arguments.program);
    // The canonical paths have links and ".." resolved, so a link inside the folder that leads out
    // of it fails the comparison below. Both are empty when the file or folder does not exist.
    const QString folder = QDir(TargetFolder(arguments)).canonicalPath();
    const QString path = program.canonicalFilePath();
    // The separator added to the folder keeps neighbours out: with "/opt/app", "/opt/app2/run"
    // shares the first letters but does not start with "/opt/app/". A relative program path is
    // refused because its meaning would depend on the current folder.
    if (!program.isAbsolute() || folder.isEmpty() || path.isEmpty() || !program.isFile()
        || !path.startsWith(folder + QLatin1Char('/'))) {
        Notice(QStringLiteral("%1 was not started again: only a program inside %2 is started.").arg(arguments.program, arguments.folder),
               maker::tiError);
        return false;
    }
    // The resolved path that was just checked is started, not the argument as given.
    if (!launcher.startDetached(path, {QStringLiteral("AUTO")}, arguments.folder)) {
        Notice(QStringLiteral("%1 could not be started again.").arg(arguments.program), maker::tiError);
        return false;
    }
    return true;
}

} // namespace unpacker
