/*
 * Splits a task's argument text with Qt's parser and quotes single arguments to suit it: a"b
 * becomes "a"""b".
 */
#include "platform/scheduler/CommandLine.h"

#include <QProcess>

namespace platform::scheduler {

QStringList SplitArguments(const QString& arguments) { return QProcess::splitCommand(arguments); }

QString QuotedArgument(const QString& argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace platform::scheduler
