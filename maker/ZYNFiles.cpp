#include "maker/ZYNFiles.h"

namespace maker {

namespace {
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
} // namespace

QString FixTrailingBackslash(const QString& path, int mode)
{
    const int last = path.trimmed().size();
    if (last == 0 || last > path.size())
        return path;
    const bool endsInSeparator = IsSeparator(path.at(last - 1));
    if (mode == 0 && !endsInSeparator)
        return path + QLatin1Char('/');
    if (mode == 1 && endsInSeparator)
        return path.left(last - 1);
    return path;
}

bool IsOffice365Host(const QString& mailHost, int oauth2Port)
{
    if (oauth2Port == 0)
        return false;
    const QString host = mailHost.toUpper();
    return host.contains(QLatin1String("OUTLOOK")) || host.contains(QLatin1String("OFFICE365"));
}

} // namespace maker
