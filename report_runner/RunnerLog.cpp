/*
 * Sends each line of a run to standard error before trying the log file, so a message still comes
 * out when the folder cannot be made.
 */
#include "report_runner/RunnerLog.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"

#include <QDir>

#include <cstdio>

namespace runner {

RunLog::RunLog(QString folder)
    : m_folder(folder.isEmpty() ? UserLogFolder() : std::move(folder))
{
}

QString RunLog::UserLogFolder() { return maker::SuiteFolder(); }

QString RunLog::FilePath() const { return QDir(m_folder).filePath(FileName()); }

void RunLog::Error(const QString& text)
{
    // Set before writing, so Failed() tells of the error even when the log file cannot be written;
    // nothing here resets it.
    m_failed = true;
    Write(QStringLiteral("ERROR: ") + text);
}

void RunLog::Note(const QString& text) { Write(text); }

void RunLog::Write(const QString& line)
{
    std::fprintf(stderr, "zynreprun: %s\n", qUtf8Printable(line));
    if (!maker::MakePrivateFolder(m_folder)) {
        std::fprintf(stderr, "zynreprun: the log folder %s cannot be made\n", qUtf8Printable(m_folder));
        return;
    }
    maker::WriteLogLine(line, m_folder, FileName());
}

} // namespace runner
