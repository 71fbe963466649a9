#pragma once
#include <QString>
#include <QStringList>

namespace desktop {

// The workstation update of the start-up: the update description of the update folder against
// the program's own version, the copy of the cabinet and the start of the unpacker.
struct UpdateOffer {
    bool offered = false; // the published version differs from the program's
    QString version;      // published version
    QString cabinet;      // plain file name of the cabinet in the update folder
};

// An update is offered when the description is read, the trimmed program version differs from the
// published one and neither the published version nor the cabinet is blank.
UpdateOffer CheckForUpdate(const QString& updateFolder, const QString& programVersion);

// Copies the cabinet of the update folder into appFolder + "Updates/" (created when missing),
// replacing an earlier copy, and with it the cabinet's digest file (its name + ".sha256") when the
// update folder has one; returns the copy's path. Raises EZYNError when it cannot be copied.
QString CopyUpdateCabinet(const QString& updateFolder, const QString& cabinet, const QString& appFolder);

// The unpacker in the program folder and its three arguments: the copied cabinet, the program
// folder with a trailing separator, the program's full path.
QString UnpackerProgram(const QString& appFolder);
QStringList UnpackerArguments(const QString& cabinetCopy, const QString& appFolder, const QString& programPath);

// At the program's start, before anything else: finishes or undoes an update that a killed
// unpacker left in the program folder and removes its working folders (an unpacker at work there
// is left alone). What cannot be put right is shown, naming the files.
void FinishInterruptedUpdate(const QString& appFolder);

// Result values of the update question.
enum UpdateAnswer { UpdateMySoftware = 100, AbortTheUpdate = 101 };

} // namespace desktop
