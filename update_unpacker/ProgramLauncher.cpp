/*
 * Passes the start to QProcess, which does not wait for the program to end.
 */
#include "update_unpacker/ProgramLauncher.h"

#include <QProcess>

namespace unpacker {

bool DetachedLauncher::startDetached(const QString& program, const QStringList& arguments, const QString& folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

} // namespace unpacker
