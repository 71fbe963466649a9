#pragma once
// Moving extracted files into a folder all at once or not at all.
#include <QStringList>

namespace unpacker {

// Moves each relative path from `staging` into `target`, creating the folders it needs. A file it
// replaces is first moved to the same relative path under `backup`. When a move fails, everything
// already moved is put back and the folders it created are removed, then UnpackError is thrown;
// the text also names what could not be put back, if anything. All three folders must lie on one
// file system.
void MoveIntoPlace(const QString& staging, const QString& backup, const QString& target, const QStringList& relativePaths);

} // namespace unpacker
