/*
 * Puts staged files in their places by renaming them, and takes the renames back when one fails.
 * MoveIntoPlace makes one Install for the call and gives it the paths in order. Install records
 * each finished move and each folder it makes, and rollBack reads both records backwards.
 */
#include "update_unpacker/StagedInstall.h"

#include "update_unpacker/Cabinet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace unpacker {

namespace {

// Must be called straight after the call that failed, before another one can change errno.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// One move into place, kept so that it can be undone.
struct Move {
    QString placed; // the new file in the target folder
    QString backup; // where the file it replaced went; empty when there was none
};

class Install {
public:
    // The members end with a separator so that a relative path can simply be appended; originalOf
    // relies on it too.
    Install(const QString& staging, const QString& backup, const QString& target)
        : m_staging(staging + '/'), m_backup(backup + '/'), m_target(target + '/')
    {
    }

    void place(const QString& relative)
    {
        const QString destination = m_target + relative;
        makeFolders(QFileInfo(relative).path());
        Move move{destination, QString()};
        struct stat existing;
        // lstat does not follow links, so a symbolic link in the way is moved to the backup itself
        // and what it points to stays untouched.
        if (::lstat(QFile::encodeName(destination).constData(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode))
                throw UnpackError(QStringLiteral("%1 cannot be replaced: it is a folder").arg(destination));
            move.backup = m_backup + relative;
            if (!QDir().mkpath(QFileInfo(move.backup).path()))
                throw UnpackError(QStringLiteral("The folder for the previous %1 cannot be made").arg(destination));
            rename(destination, move.backup);
        }
        try {
            rename(m_staging + relative, destination);
        } catch (const UnpackError&) {
            if (!move.backup.isEmpty())
                m_moves.append({QString(), move.backup}); // put the old file back only
            throw;
        }
        // Recorded only once the new file is in place, since rollBack removes whatever `placed`
        // names.
        m_moves.append(move);
    }

    // Undoes every move and folder, last first; returns what could not be undone.
    QStringList rollBack()
    {
        QStringList failures;
        for (auto it = m_moves.crbegin(); it != m_moves.crend(); ++it) {
            // An empty `placed` means that the new file never arrived, so there is nothing to
            // remove and the old file's place is worked out from its backup.
            const QString original = it->placed.isEmpty() ? originalOf(it->backup) : it->placed;
            if (!it->placed.isEmpty() && std::remove(QFile::encodeName(it->placed).constData()) != 0)
                failures << QStringLiteral("%1 (%2)").arg(it->placed, SystemError());
            else if (!it->backup.isEmpty()
                     && std::rename(QFile::encodeName(it->backup).constData(), QFile::encodeName(original).constData()) != 0)
                failures << QStringLiteral("%1 (%2)").arg(original, SystemError());
        }
        // Folders go after the files because rmdir takes only empty ones, and inner ones go first:
        // newdir/inner before newdir.
        for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
            if (!QDir().rmdir(*it))
                failures << *it;
        return failures;
    }

private:
    void makeFolders(const QString& relativeFolder)
    {
        // QFileInfo gives "." as the path of a plain name such as "readme.txt", which needs no
        // folder.
        if (relativeFolder == QLatin1String("."))
            return;
        if (m_knownFolders.contains(relativeFolder))
            return;
        QString path = m_target;
        // For "lib/deep" this looks at lib and then at lib/deep. Each folder made is noted at
        // once, so that it is removed even if the next one fails.
        for (const QString& part : relativeFolder.split('/')) {
            path += part;
            const QFileInfo info(path);
            if (!info.exists()) {
                if (!QDir().mkdir(path))
                    throw UnpackError(QStringLiteral("The folder %1 cannot be made").arg(path));
                m_folders.append(path);
            } else if (!info.isDir()) {
                throw UnpackError(QStringLiteral("The folder %1 cannot be made: a file has that name").arg(path));
            }
            path += '/';
        }
        m_knownFolders.insert(relativeFolder);
    }

    // Throws on failure; rollBack calls std::rename itself because it has to go on and collect
    // what fails.
    static void rename(const QString& from, const QString& to)
    {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw UnpackError(QStringLiteral("%1 cannot be moved to %2: %3").arg(from, to, SystemError()));
    }

    // With backup folder "/b/" and target "/t/", "/b/lib/x.so" becomes "/t/lib/x.so".
    QString originalOf(const QString& backup) const { return m_target + backup.mid(m_backup.size()); }

    QString m_staging, m_backup, m_target;
    QList<Move> m_moves;
    QStringList m_folders;        // made here, in the order made
    QSet<QString> m_knownFolders; // relative folders that are there now
};

} // namespace

void MoveIntoPlace(const QString& staging, const QString& backup, const QString& target, const QStringList& relativePaths)
{
    Install install(QDir::cleanPath(staging), QDir::cleanPath(backup), QDir::cleanPath(target));
    try {
        for (const QString& relative : relativePaths)
            install.place(relative);
    } catch (const UnpackError& e) {
        // A complete rollback passes on the first error unchanged; otherwise the leftovers are
        // added to its text.
        const QStringList left = install.rollBack();
        if (left.isEmpty())
            throw;
        throw UnpackError(e.message() + QStringLiteral("; these could not be put back as they were: ") + left.join(QStringLiteral(", ")));
    }
}

} // namespace unpacker
