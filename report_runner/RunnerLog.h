#pragma once
#include <QString>

namespace runner {

// The runner's log: "zynreprun.log" in the user's log folder (the suite's folder "ZYN Tolvan/" under
// the data folder, made when missing; folder and log are the user's alone). Nobody watches an
// unattended run, so everything that went wrong goes into the log and to standard error.
class RunLog {
public:
    // The log file in `folder`; an empty folder gives the user's log folder.
    explicit RunLog(QString folder = {});

    static QString UserLogFolder();
    static QString FileName() { return QStringLiteral("zynreprun.log"); }
    QString FilePath() const;

    // "ERROR: " and the text.
    void Error(const QString& text);
    // A line about the run that is not a failure (what the runner did in place of something).
    void Note(const QString& text);

    // True once an error was logged.
    bool Failed() const { return m_failed; }

private:
    void Write(const QString& line);

    QString m_folder;
    bool m_failed = false;
};

} // namespace runner
