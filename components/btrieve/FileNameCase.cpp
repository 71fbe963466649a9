#include "components/btrieve/FileNameCase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace components {

namespace {

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A path without empty, "." or ".." parts, which a look at the disk settles as it stands.
bool Plain(const QString& path)
{
    return !path.contains(QLatin1String("//")) && !path.contains(QLatin1String("/.")) && !path.startsWith(QLatin1Char('.'));
}

// The folder with "/" separators and one ending "/"; empty for the current folder.
QString AsFolder(const QString& folder)
{
    QString asked = folder;
    asked.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!asked.isEmpty() && !asked.endsWith(QLatin1Char('/')))
        asked += QLatin1Char('/');
    return asked;
}

// The entry of folder named like name without regard to case (the first in name order when
// several are); empty when there is none.
QString EntryIgnoringCase(const QString& folder, const QString& name)
{
    return FolderListing(folder, FolderListing::FolderName::AsGiven).find(name);
}

// The entry of folder named like name, exactly if it is there, else without regard to case.
QString MatchEntry(const QString& folder, const QString& name)
{
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    return EntryIgnoringCase(folder, name);
}

} // namespace

QString ResolveFileNameIgnoringCase(const QString& path)
{
    QString wanted = path;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (wanted.isEmpty())
        return {};
    // A path spelled as it stands on disk (the usual case) is settled by one look, a missing file
    // in a folder spelled so by a look at the folder.
    const bool plain = Plain(wanted) && !wanted.endsWith(QLatin1Char('/'));
    if (plain && QFileInfo::exists(wanted))
        return wanted;
    const qsizetype slash = wanted.lastIndexOf(QLatin1Char('/'));
    if (plain && slash > 0 && QFileInfo::exists(wanted.left(slash)))
        return EntryIgnoringCase(wanted.left(slash + 1), wanted.mid(slash + 1));
    const QString root = wanted.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList parts = wanted.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = root;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            resolved += part;
        else
            resolved = MatchEntry(resolved, part);
        if (resolved.isEmpty())
            return {};
        if (i + 1 < parts.size())
            resolved += QLatin1Char('/');
    }
    return resolved;
}

FolderListing::FolderListing(const QString& folder, FolderName how) : m_asked(AsFolder(folder))
{
    // A folder spelled as it stands on disk (the usual case) is read at once; another is found first.
    auto read = [](const QString& folder) {
        return opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    };
    DIR* dir = nullptr;
    if (how == FolderName::AsGiven || Plain(m_asked)) {
        dir = read(m_asked);
        m_found = m_asked;
    }
    if (!dir && how == FolderName::IgnoringCase && !m_asked.isEmpty()) {
        m_found = AsFolder(ResolveFileNameIgnoringCase(m_asked.left(m_asked.size() - 1)));
        dir = m_found.isEmpty() ? nullptr : read(m_found);
    }
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string name(entry->d_name);
        const bool ascii = IsAscii(name);
        m_items.push_back({std::move(name), ascii});
    }
    closedir(dir);
}

QString FolderListing::Item::text() const
{
    return ascii ? QString::fromLatin1(name.data(), qsizetype(name.size()))
                 : QFile::decodeName(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
}

QString FolderListing::find(const QString& name) const
{
    // Plain ASCII names compare as bytes; any other is decoded first.
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray bytes = ascii ? name.toLatin1() : QFile::encodeName(name);
    const Item* best = nullptr;
    auto before = [](const Item& a, const Item& b) { return a.ascii && b.ascii ? a.name < b.name : a.text() < b.text(); };
    for (const Item& item : m_items) {
        if (item.ascii && ascii) {
            if (item.name.size() != size_t(bytes.size()))
                continue;
            if (std::memcmp(item.name.data(), bytes.constData(), item.name.size()) == 0)
                return pathOf(item);
            if (strncasecmp(item.name.data(), bytes.constData(), item.name.size()) != 0)
                continue;
        } else {
            if (item.name == bytes.toStdString())
                return pathOf(item);
            if (item.text().compare(name, Qt::CaseInsensitive) != 0)
                continue;
        }
        // The first in name order of those that match without regard to case.
        if (!best || before(item, *best))
            best = &item;
    }
    return best ? pathOf(*best) : QString();
}

} // namespace components
