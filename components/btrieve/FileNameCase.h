#pragma once
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace components {

// The existing file or folder that path names when each part of it is matched without regard to
// case (company folders copied from Windows carry upper-case names); "\" counts as "/". Empty
// when nothing matches.
QString ResolveFileNameIgnoringCase(const QString& path);

// The entries of one folder as one reading of it found them, so that many names are found there
// by the rules of ResolveFileNameIgnoringCase (the name exactly, else the first in name order that
// matches without regard to case) with one look at the disk for all of them.
//
//   FolderListing company("/data/Pastel/ABC");     // reads the folder once
//   company.find("accmasd.dat").path;               // "/data/pastel/abc/ACCMASD.DAT"
class FolderListing {
public:
    // How the folder itself is found: its name matched without regard to case, or as given.
    enum class FolderName { IgnoringCase, AsGiven };
    // Reads the folder ("\" counts as "/"; empty: the current folder). A folder that cannot be
    // read has no entries.
    explicit FolderListing(const QString& folder, FolderName how = FolderName::IgnoringCase);

    struct Entry {
        QString path;       // the entry's path: the folder found on disk and the entry's name
        uint64_t inode = 0; // the entry's file number as the reading gave it; 0 when unknown
    };
    // The entry named like name; an empty path when there is none.
    Entry find(const QString& name) const;

private:
    struct Item {
        std::string name; // as stored
        uint64_t inode;
        bool ascii;
        QString text() const;
    };
    Entry entryOf(const Item& item) const { return {m_found + item.text(), item.inode}; }

    QString m_asked, m_found;
    std::vector<Item> m_items;
};

} // namespace components
