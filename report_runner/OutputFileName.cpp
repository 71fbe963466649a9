/*
 * Builds a dated path for a report file and looks on the disk until it finds one that is not
 * taken.
 */
#include "report_runner/OutputFileName.h"

#include "maker/ZYNFiles.h"

#include <QFileInfo>

namespace runner {

namespace {

// Only the last suffix is replaced: "sales.v2.fr3" with ".pdf" gives "sales.v2.pdf". A name
// without a suffix just gets the extension added.
QString WithExtension(const QString& name, const QString& extension)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    return base + extension;
}

} // namespace

bool MakeOutputFileName(QString& name, const QString& prefix, const QString& folder, const QString& extension,
                        const std::function<QDateTime()>& now)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString start = maker::FixTrailingBackslash(folder.trimmed(), 0) + prefix.trimmed();
    const QString bare = WithExtension(name, extension);
    const auto stamp = [&now] { return now().toString(QStringLiteral("yyyyMMddHHmmss")); };
    QString candidate = start + stamp() + QLatin1Char('_') + bare;
    // The name with number 999 is still tested, at i = 1000, before the search gives up.
    for (int i = 1; QFileInfo::exists(candidate); ++i) {
        if (i > 999)
            return false;
        candidate = start + stamp() + QLatin1Char('_') + QString::number(i) + QLatin1Char('_') + bare;
    }
    name = candidate;
    return true;
}

} // namespace runner
