#pragma once
// A report file the runner writes into an output folder. It is written under a hidden name of its
// own (".zynreprun-<n>.part", locked while its run writes it) and put in place whole, under a name no
// other run has taken: a run stopped while writing (killed by its time limit, or the machine going
// down) leaves no cut-off report under a report's name, and two runs of one report at once never
// write over each other. What a stopped run left is removed by the next run into the folder.
//
// The folder may be one that other users can write to. Everything happens through descriptors: the
// folder is opened once, the file is made there new (never through a link) and only the user may
// read it (0600); the report is written through the file's own descriptor (Path() names the
// descriptor, not the hidden name) and put in place from it, so that a name swapped for a link in
// the meantime changes neither what is written nor where it lands.
//
//   OutputFile out(folder);
//   if (out.Path().isEmpty()) ... out.Error() ...
//   ... write the report to out.Path() ...
//   out.Place(name, nextFreeName);   // name: the file the report now is
#include "maker/WholeFile.h"

#include <QString>
#include <functional>
#include <memory>

namespace runner {

class OutputFile {
public:
    // Removes what stopped runs left in the folder and makes the file to write.
    explicit OutputFile(const QString& folder);
    // Removes the written file unless it was put in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write the file (its descriptor, as a path any writer can open); empty when it could
    // not be made (Error() says why).
    const QString& Path() const { return m_path; }
    const QString& Error() const { return m_error; }

    // Puts the written file in place as `name` (a file of the folder). When another run took that
    // name meanwhile, `nextFree` gives the next name to try (false: none is left). False when no name
    // was left (Error() empty) or the file cannot be placed (Error() says why).
    bool Place(QString& name, const std::function<bool(QString&)>& nextFree);

private:
    std::unique_ptr<maker::WholeFile> m_file; // made new, locked while the run lasts
    QString m_path;
    QString m_error;
};

} // namespace runner
