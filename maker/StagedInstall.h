#pragma once
// Installing files into a folder all at once or not at all, in a way that survives the installing
// process being killed at any point.
//
//     maker::FolderLock lock(target, maker::FolderLock::Wait); // one installer in the folder at a time
//     maker::InstallWork work(target);                         // "<target>/.qulLoad-XXXXXX/"
//     ... write the new files below work.fresh() ...
//     maker::MoveIntoPlace(work, relativePaths);               // throws EZYNError; target as before
//
// Before the first file moves, MoveIntoPlace writes a journal into the working folder naming the
// files and the folders the move makes; a file it replaces goes to the same relative path below the
// working folder's "previous/". Each step is a rename, so at any moment every file is either the
// previous one or the new one, and the journal with what is on disk tells which. A killed install is
// finished by the next RecoverInstalls of the folder; one that had failed and was being undone is
// undone. A working folder without a journal never touched the target and is removed.
//
// No path below the target may pass through a symbolic link: a folder that is a link is refused,
// never followed. The working folder lies inside the target, so that every move is a rename on one
// file system.
#include "maker/EZYNError.h"

#include <QString>
#include <QStringList>

namespace maker {

// Holds the folder against every other installer or recovery of the suite (a lock on the folder
// itself, which ends with the process however it ends, and leaves no file behind).
class FolderLock {
public:
    enum Mode { Wait, Try };
    FolderLock(const QString& folder, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False when the folder cannot be opened, or (Try) another process holds it.
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The working folder of one install inside the target folder. It is removed when the object ends,
// unless its journal is still there (an install that could not be undone waits for recovery).
class InstallWork {
public:
    // Throws EZYNError when the folder cannot be made.
    explicit InstallWork(const QString& target);
    ~InstallWork();
    InstallWork(const InstallWork&) = delete;
    InstallWork& operator=(const InstallWork&) = delete;

    QString target() const { return m_target; } // with a trailing "/"
    QString path() const { return m_path; }     // with a trailing "/"
    QString fresh() const { return m_path + QStringLiteral("new/"); }

private:
    QString m_target;
    QString m_path;
};

// Moves each relative path from the work's fresh folder into the target, making the folders it
// needs. When a move fails, everything already moved is put back and the folders made are removed,
// then EZYNError is thrown; its text also names what could not be put back, if anything (the
// journal then stays for the next recovery).
void MoveIntoPlace(const InstallWork& work, const QStringList& relativePaths);

// The first folder below the target on the way to the relative path that is a symbolic link;
// empty when there is none.
QString LinkOnTheWay(const QString& target, const QString& relativePath);

// Finishes (or, where it had failed, undoes) every install a killed installer left in the folder,
// then removes the working folders. With Try, a folder another installer holds is left alone.
// Returns what could not be put right, one text per problem; empty when all is well.
QStringList RecoverInstalls(const QString& target, FolderLock::Mode mode);

} // namespace maker
