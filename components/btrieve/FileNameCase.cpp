#include "components/btrieve/FileNameCase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>

#include <cstring>

namespace components {

namespace {

bool IsAscii(const QByteArray& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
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
    return FolderListing(folder, FolderListing::FolderName::AsGiven).find(name).path;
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
    const bool plain = !wanted.contains(QLatin1String("//")) && !wanted.endsWith(QLatin1Char('/')) &&
                       !wanted.contains(QLatin1String("/.")) && !wanted.startsWith(QLatin1Char('.'));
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
    if (how == FolderName::AsGiven || m_asked.isEmpty() || m_asked == QLatin1String("/")) {
        m_found = m_asked;
    } else {
        const QString found = ResolveFileNameIgnoringCase(m_asked.left(m_asked.size() - 1));
        if (found.isEmpty())
            return;
        m_found = AsFolder(found);
    }
    DIR* dir = opendir(QFile::encodeName(m_found.isEmpty() ? QStringLiteral(".") : m_found).constData());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray bytes(entry->d_name);
        const int at = int(m_items.size());
        m_items.push_back({QFile::decodeName(bytes), uint64_t(entry->d_ino)});
        m_exact.insert(bytes, at);
        if (!IsAscii(bytes)) {
            m_other.push_back(at);
            continue;
        }
        int& first = m_folded[bytes.toLower()];
        if (first == 0 || m_items[size_t(at)].name < m_items[size_t(first - 1)].name)
            first = at + 1; // stored one up, so that 0 means none yet
    }
    closedir(dir);
}

FolderListing::Entry FolderListing::find(const QString& name) const
{
    const QByteArray bytes = QFile::encodeName(name);
    if (const auto exact = m_exact.constFind(bytes); exact != m_exact.cend())
        return entryOf(m_items[size_t(*exact)]);
    int best = -1;
    auto consider = [&](int at) {
        const Item& item = m_items[size_t(at)];
        if (item.name.compare(name, Qt::CaseInsensitive) == 0 && (best < 0 || item.name < m_items[size_t(best)].name))
            best = at;
    };
    if (IsAscii(bytes)) {
        // Plain ASCII names compare as bytes; a name that is not may still match it.
        if (const auto folded = m_folded.constFind(bytes.toLower()); folded != m_folded.cend())
            best = *folded - 1;
        for (const int at : m_other)
            consider(at);
    } else {
        for (int at = 0; at < int(m_items.size()); ++at)
            consider(at);
    }
    return best < 0 ? Entry{} : entryOf(m_items[size_t(best)]);
}

QString FolderListing::resolve(const QString& path) const
{
    QString wanted = path;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype name = wanted.lastIndexOf(QLatin1Char('/')) + 1;
    const QStringView entry = QStringView(wanted).mid(name);
    if (QStringView(wanted).left(name) != m_asked || entry.isEmpty() || entry == u"." || entry == u"..")
        return ResolveFileNameIgnoringCase(path);
    return find(entry.toString()).path;
}

} // namespace components
