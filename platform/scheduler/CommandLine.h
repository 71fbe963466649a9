#pragma once
// The arguments text of a task's action, as the schedule service reads it: blanks separate the
// arguments, double quotes hold blanks inside one, and three double quotes stand for one quote
// character (QProcess::splitCommand). There is no shell: nothing else in the text is special.
#include <QString>
#include <QStringList>

namespace platform::scheduler {

QStringList SplitArguments(const QString& arguments);

// One argument written so that SplitArguments gives it back whole, whatever it holds (blanks,
// quotes, any letters).
QString QuotedArgument(const QString& argument);

} // namespace platform::scheduler
