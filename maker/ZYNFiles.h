#pragma once
// Files, shell, processes, network and the update description.
#include <QString>
#include <QStringList>

namespace maker {

// Mode 0 appends the separator when the (trimmed) path does not end in one; mode 1 removes one.
// "/" is the separator; "\" is accepted as one. Other modes and the empty path change nothing.
QString FixTrailingBackslash(const QString& path, int mode);

// True when mail goes through the Office365 sender: a port is set and the host names Outlook or Office365.
bool IsOffice365Host(const QString& mailHost, int oauth2Port);

} // namespace maker
