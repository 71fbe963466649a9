#pragma once
// The steps of one update after the window shows: the arguments, the extraction with its retry
// question, and the restart of the program. Messages go through the message routine.
#include "update_unpacker/CabFile.h"

#include <QStringList>

namespace unpacker {

class ProgramLauncher;

// The three arguments of the command line, as given (not trimmed).
struct UpdateArguments {
    QString cabinet; // the cabinet to unpack
    QString folder;  // the folder to unpack into: the program's folder
    QString program; // the program to start again: its full path
};

// Arguments 1 to 3 of a command line (argument 0 is the unpacker itself); missing ones are empty.
UpdateArguments ReadArguments(const QStringList& commandLine);

// True when none of the three is blank; otherwise shows the message that names all three.
bool CheckArguments(const UpdateArguments& arguments);

// The target folder of the extraction: the folder with a trailing separator.
QString TargetFolder(const UpdateArguments& arguments);

// Finishes or undoes an install that a killed run left in the target folder and removes the working
// folders it left (waiting while another unpacker works there). False, after a message naming what
// could not be put right, when something stays: no update may then be installed over it. True when
// the folder argument is blank.
bool RecoverUnfinishedUpdate(const UpdateArguments& arguments);

// Extracts all files; when that fails asks whether to try again and, on Yes, tries once more.
// A refused cabinet is reported at once and not tried again. True when the files are in place.
bool ExtractWithRetry(CabFile& cab, const UpdateArguments& arguments);

// The status line while the program is started again.
QString RestartStatus(const UpdateArguments& arguments);

// Starts the program again with "AUTO", in the folder as given, detached from the unpacker. Only a
// program inside the target folder, given by its full path, is started; anything else is refused
// with a message, and so is a start that fails. True when it started.
bool RestartProgram(const UpdateArguments& arguments, ProgramLauncher& launcher);

} // namespace unpacker
