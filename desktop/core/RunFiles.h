#pragma once
// The files a billing run puts into the PDF folder, so that no copy of a document that was never
// committed outlives its run. Each file is written whole and put in place through the descriptor
// that made it (maker::WholeFile), after it is noted in the run's journal in the folder (a hidden
// file the run holds locked while it lives) with its identity (device, inode, size, time of last
// change) and the documents it holds: each by its number and by one of the run's rows of it
// (BILLINGDOCS.ID, drawn from a generator, so never another run's).
//
// A run that ends without committing (declined, failed) removes its files as it ends; a run that was
// stopped (killed, the machine going down) leaves its journal behind, and the next billing run into
// the folder, whatever its destination, or the program's next log-in removes what it wrote. A file
// goes unless the run's rows of its documents were committed (a reprint's files, of documents
// committed before, and the files of a run stopped after its commit stay), whatever document holds
// its numbers now; and only the file as the run wrote it goes (the same file under the same name,
// not a link, the user's own), never one a later run or anyone else put there since.
//
//   RunFiles::ClearStoppedRuns(GetPDFFolder(), committed);   // as every billing run starts
//   RunFiles files(GetPDFFolder(), committed);
//   files.Write("BI000001.pdf", {{"BI000001", rowId}}, Existing::Replace, [&](QIODevice& d) { ...write the PDF... });
//   ... commit ...
//   files.Keep();                                             // else the destructor removes them
#include "maker/WholeFile.h"

#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// A document in a run's files: its number and one of its rows as the run sees it (0: not known, as
// in the journals of earlier versions).
struct RunDocument {
    QString number;
    qint64 row = 0;
};

// Whether the run's document was committed (read outside the run's own transaction); may raise.
using CommittedDocument = std::function<bool(const RunDocument&)>;

class RunFiles {
public:
    // Raises EZYNError when the journal cannot be made.
    RunFiles(const QString& folder, CommittedDocument committed);
    // Unless kept, removes the run's files (see above) and its journal.
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Writes the file through write(), then puts it in place under the name (a plain name in the
    // folder). With Keep, false when the name is taken (nothing is written under it). Raises on failure.
    // Several threads may write files of one run at once.
    bool Write(const QString& name, const QList<RunDocument>& documents, maker::WholeFile::Existing existing,
               const std::function<void(QIODevice&)>& write);
    // The run committed: its files stay; the journal goes.
    void Keep();

    // Removes what runs into the folder that were stopped left there (the journals of runs that still
    // live are locked, and other accounts' journals are theirs: both are passed over).
    static void ClearStoppedRuns(const QString& folder, const CommittedDocument& committed);

    // The hidden files of runs in the folder (journals and their files' hidden names start so).
    static const QString& HiddenPrefix();

private:
    struct Written {
        QString name;
        maker::FileIdentity identity;
        QList<RunDocument> documents;
    };
    // Removes the files unless the run's rows of their documents were committed; false when that
    // could not be told for every file (those stay).
    static bool removeUncommitted(const QString& folder, const std::vector<Written>& files, const CommittedDocument& committed);
    void note(const Written& file);

    QString m_folder;
    CommittedDocument m_committed;
    QString m_token;    // this run's mark in its hidden names
    int m_journal = -1; // locked while the run lives
    std::mutex m_mutex; // the journal and the files written
    std::vector<Written> m_written;
    bool m_kept = false;
};

// Whether the company database holds the document committed: the run's row of it, or (row 0) any
// document of the number. Read in a transaction of its own.
bool IsCommittedDocument(platform::firebird::Database& db, const RunDocument& document);

// Clears what stopped billing runs left in the company's PDF folder (at log-in); a folder that does
// not exist is left so.
void ClearStoppedBillingRuns(platform::firebird::Database& db);

} // namespace desktop
