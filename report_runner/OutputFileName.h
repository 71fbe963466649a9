#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace runner {

// The file a destination writes: folder + prefix (trimmed) + the time as "yyyymmddhhnnss" + "_" +
// the report's file name with its extension replaced (".pdf", ".xlsx"). When that file exists the
// next tries are folder + prefix + a fresh time + "_" + i + "_" + name for i = 1 to 999, and the
// first free one is taken. `name` becomes the full path. False, with `name` unchanged, when all are
// taken; an empty folder is refused too, since the file would land in whatever the working folder is.
bool MakeOutputFileName(QString& name, const QString& prefix, const QString& folder, const QString& extension,
                        const std::function<QDateTime()>& now);

} // namespace runner
