#pragma once
// The cabinet component of the update: lists a cabinet and extracts all of its files into a target
// folder, so that either every file lands or the folder stays as it was.
//
//     unpacker::CabFile cab(cabinetPath, "/opt/zyn719/");
//     cab.setProgress([](const QString& name, qint64 written, qint64 size) { ... });
//     const QList<unpacker::CabinetEntry> rows = cab.List();
//     const unpacker::ExtractResult result = cab.ExtractAll();
//
// ExtractAll checks everything before it writes: the cabinet's digest file when there is one
// (CabinetDigest.h), every stored name (SafeRelativePath) and that no path passes through a symbolic
// link in the target folder. It then extracts into a working folder inside the target folder (same
// file system, so each file moves by a rename), gives each file the cabinet's date and time and its
// mode (0755 for a program, 0644 otherwise), and moves the files into place with a journal
// (maker/StagedInstall.h); existing files are replaced without a question. A failure on the way
// leaves the target folder as it was; a run killed on the way is finished or undone by the next
// RecoverInstalls of the folder.
#include "update_unpacker/Cabinet.h"

#include <QStringList>

#include <functional>

namespace unpacker {

// A cabinet that must not be unpacked at all (unsafe names, a digest that does not match). Trying
// again does not help.
class CabinetRefused : public UnpackError {
public:
    using UnpackError::UnpackError;
};

// The path below the target folder that a stored name stands for: "\" and "/" separate folders, empty
// and "." parts drop out. Throws CabinetRefused for an absolute name ("/x", "\x", "C:x"), a ".." part
// or a name without a file part.
QString SafeRelativePath(const QString& storedName);

enum class ExtractOutcome { Extracted, Failed, Refused };
struct ExtractResult {
    ExtractOutcome outcome = ExtractOutcome::Failed;
    QString error; // empty when extracted
    bool extracted() const { return outcome == ExtractOutcome::Extracted; }
};

class CabFile {
public:
    // The file's bare name, the bytes of it written so far and its size.
    using Progress = std::function<void(const QString& fileName, qint64 written, qint64 size)>;

    CabFile(const QString& cabinet, const QString& targetFolder);
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The entries in the cabinet's order; empty when the cabinet cannot be read (lastError says why).
    QList<CabinetEntry> List();
    ExtractResult ExtractAll();
    QString lastError() const { return m_lastError; }

private:
    void extractAll();
    int modeFor(const CabinetEntry& entry, const QString& relativePath) const;

    QString m_cabinet;
    QString m_target; // with a trailing "/"
    Progress m_progress;
    QString m_lastError;
};

} // namespace unpacker
