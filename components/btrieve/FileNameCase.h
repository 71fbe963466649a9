#pragma once
#include <QString>

namespace components {

// The existing file or folder that path names when each part of it is matched without regard to
// case (company folders copied from Windows carry upper-case names); "\" counts as "/". Empty
// when nothing matches.
QString ResolveFileNameIgnoringCase(const QString& path);

} // namespace components
