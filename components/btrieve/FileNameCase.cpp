#include "components/btrieve/FileNameCase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <strings.h>

#include <cstring>

namespace components {

namespace {

bool IsAscii(const char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// The entry of folder named like name without regard to case (the first in name order when
// several are); empty when there is none.
QString EntryIgnoringCase(const QString& folder, const QString& name)
{
    DIR* dir = opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return {};
    const QByteArray encoded = QFile::encodeName(name);
    const bool asciiName = IsAscii(encoded.constData());
    QString found;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Plain ASCII names compare as bytes; any other is decoded first.
        if (asciiName && IsAscii(entry->d_name) && strcasecmp(entry->d_name, encoded.constData()) != 0)
            continue;
        const QString candidate = QFile::decodeName(entry->d_name);
        if (candidate.compare(name, Qt::CaseInsensitive) == 0 && (found.isEmpty() || candidate < found))
            found = candidate;
    }
    closedir(dir);
    return found.isEmpty() ? QString() : folder + found;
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

} // namespace components
