#pragma once
#include <QString>

namespace runner {

// The runner's log: "zynreprun.log" in the user's log folder ("ZYN Tolvan/" under the data folder,
// made when missing). Nobody watches an unattended run, so every failure goes into the log and to
// standard error, and the program's exit code says whether any happened.
class RunLog {
public:
    // The log file in `folder`; an empty folder gives the user's log folder.
    explicit RunLog(QString folder = {});

    static QString UserLogFolder();
    static QString FileName() { return QStringLiteral("zynreprun.log"); }
    QString FilePath() const;

    // "ERROR: " and the text; the run counts as failed.
    void Error(const QString& text);
    // A line about the run that is not a failure (what the runner did in place of something).
    void Note(const QString& text);

    bool Failed() const { return m_failed; }

private:
    void Write(const QString& line);

    QString m_folder;
    bool m_failed = false;
};

} // namespace runner
