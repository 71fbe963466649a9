#pragma once
// A file written whole and put in place through the descriptor that made it: a program stopped while
// writing leaves nothing under the file's name, and in a folder other users may write, a name one of
// them swapped for a link is never written through.
//
//   WholeFile file(folder);                          // raises EZYNError when it cannot be made
//   write(file.device());                            // an open QIODevice
//   file.PutInPlace("BI000001.pdf", WholeFile::Existing::Replace);
//
// The file is made in the folder without a name (O_TMPFILE) where the file system allows, else under
// a hidden name of its own (prefix + random + ".part", made with O_CREAT | O_EXCL | O_NOFOLLOW); it is
// readable and writable by the user alone (0600). It is put in place by linking the descriptor's file
// under the name (where the file system has no links, by renaming the hidden name once it is checked
// to be still this file): what holds the name is never followed nor written through, and replaced
// only when it is a plain file of the user's own with no other name. What was not put in
// place goes when the object ends.
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace maker {

// Which file a name stands for: its device and inode, and its size and time of last change (an inode
// number freed is given to the next new file); invalid when none.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    bool valid = false;
    bool operator==(const FileIdentity& other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode && size == other.size
               && modifiedNs == other.modifiedNs;
    }
};
FileIdentity IdentityOf(const struct stat& st);

// The file a path names, the link itself where it is a link (never followed).
FileIdentity IdentityOf(const QString& path);
// Why a program may not put a file of its own in place of what the path names: empty when it may
// (nothing is there, or a plain file of this user's with no other name, such as an earlier document
// of that name); else why not ("it is a link", "it belongs to another account", ...).
QString WhyNotReplaceable(const QString& path);
// Removes the path when it still names that file, a file of this user's; true when it was removed.
bool RemoveIfSame(const QString& path, const FileIdentity& identity);

class WholeFile {
public:
    // Unnamed: without a name where the file system allows; Named: under a hidden name always (as on
    // file systems without unnamed files).
    enum class Made { Unnamed, Named };
    enum class Existing { Keep, Replace };

    // Raises EZYNError when the folder takes no file.
    explicit WholeFile(const QString& folder, const QString& hiddenPrefix = QStringLiteral(".zyn719-"), Made made = Made::Unnamed);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The file, open for writing (and reading).
    QFile& device() { return m_device; }
    // The file as written so far (what was written is flushed first).
    FileIdentity identity();
    // The hidden name it is made under; empty when it has none.
    const QString& hiddenName() const { return m_hiddenName; }

    // Puts what was written in place as the file of that name in the folder (a plain name). With Keep,
    // gives false and changes nothing when the name is taken; with Replace, what has the name goes
    // when it may (WhyNotReplaceable), else it stays and EZYNError names it and why. Raises EZYNError
    // when the file cannot be put in place.
    bool PutInPlace(const QString& name, Existing existing);

private:
    int linkAs(const QByteArray& name);
    int renameAs(const QByteArray& name, Existing existing);
    void refuseUnreplaceable(const QByteArray& name) const;

    QString m_folder;
    QString m_hiddenName;
    int m_dir = -1;
    int m_fd = -1;
    bool m_placed = false;
    QFile m_device;
};

} // namespace maker
