#include "components/btrieve/FileNameCase.h"

#include <QDir>
#include <QFileInfo>

namespace components {

namespace {

// The entry of folder named like name, exactly if it is there, else without regard to case.
QString MatchEntry(const QString& folder, const QString& name)
{
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return {};
}

} // namespace

QString ResolveFileNameIgnoringCase(const QString& path)
{
    QString wanted = path;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (wanted.isEmpty())
        return {};
    QString resolved = wanted.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList parts = wanted.split(QLatin1Char('/'), Qt::SkipEmptyParts);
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
