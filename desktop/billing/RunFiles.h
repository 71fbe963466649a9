#pragma once
// The files a billing run puts into the PDF folder, so that no copy of a document that was never
// committed outlives its run. Each file is written whole and put in place through the descriptor
// that made it (maker::WholeFile), after it is noted, with the document numbers it holds, in the
// run's journal in the folder (a hidden file the run holds locked while it lives).
//
// A run that ends without committing (declined, failed) removes its files as it ends; a run that was
// stopped (killed, the machine going down) leaves its journal behind, and the next run into the
// folder removes what it wrote. Only a file as the run wrote it is removed (the same file under the
// same name, not a link, the user's own), and only while no committed document holds one of its
// numbers: a reprint's files, and the files of a run killed after its commit, stay.
//
//   RunFiles files(GetPDFFolder(), committed);    // clears what stopped runs left
//   files.Write("BI000001.pdf", {"BI000001"}, Existing::Replace, [&](QIODevice& d) { ...write the PDF... });
//   ... commit ...
//   files.Keep();                                  // else the destructor removes them
#include "maker/WholeFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace desktop {

class RunFiles {
public:
    // committed(number): whether a committed document holds the number (read outside the run's own
    // transaction). Raises EZYNError when the journal cannot be made.
    RunFiles(const QString& folder, std::function<bool(const QString&)> committed);
    // Unless kept, removes the run's files (see above) and its journal.
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Writes the file through write(), then puts it in place under the name (a plain name in the
    // folder). With Keep, false when the name is taken (nothing is written under it). Raises on failure.
    // Several threads may write files of one run at once.
    bool Write(const QString& name, const QStringList& numbers, maker::WholeFile::Existing existing,
               const std::function<void(QIODevice&)>& write);
    // The run committed: its files stay; the journal goes.
    void Keep();

    // The hidden files of runs in the folder (journals and their files' hidden names start so).
    static const QString& HiddenPrefix();

private:
    struct Written {
        QString name;
        maker::FileIdentity identity;
        QStringList numbers;
    };
    void clearStoppedRuns();
    // Removes the files unless a committed document holds one of their numbers.
    void removeUncommitted(const std::vector<Written>& files);
    void note(const Written& file);

    QString m_folder;
    std::function<bool(const QString&)> m_committed;
    QString m_token;    // this run's mark in its hidden names
    int m_journal = -1; // locked while the run lives
    std::mutex m_mutex; // the journal and the files written
    std::vector<Written> m_written;
    bool m_kept = false;
};

} // namespace desktop
