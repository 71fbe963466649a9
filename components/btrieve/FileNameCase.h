#pragma once
#include <QString>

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
//   company.find("accmasd.dat");                    // "/data/pastel/abc/ACCMASD.DAT"
class FolderListing {
public:
    // How the folder itself is found: its name matched without regard to case, or as given.
    enum class FolderName { IgnoringCase, AsGiven };
    // Reads the folder ("\" counts as "/"; empty: the current folder). A folder that cannot be
    // read has no entries.
    explicit FolderListing(const QString& folder, FolderName how = FolderName::IgnoringCase);

    // The path of the entry named like name (the folder found on disk and the entry's name); empty
    // when there is none.
    QString find(const QString& name) const;

private:
    struct Item {
        std::string name; // as stored
        bool ascii;
        QString text() const;
    };
    QString pathOf(const Item& item) const { return m_found + item.text(); }

    QString m_asked, m_found;
    std::vector<Item> m_items;
};

} // namespace components
