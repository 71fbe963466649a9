#pragma once
#include "platform/com/ComTypes.h"

#include <QString>
#include <optional>

namespace platform::com {

// "{C74E2E74-6883-40FA-A024-552E63BC6261}": upper-case hexadecimal digits in braces.
QString GuidToText(const GUID& guid);
// Reads the registry form, braces optional, digits in either case; nothing for any other text.
std::optional<GUID> GuidFromText(const QString& text);

} // namespace platform::com
