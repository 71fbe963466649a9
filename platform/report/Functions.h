#pragma once
#include <QString>
#include <QVariant>

namespace platform::report {

// The functions every template can call (names in capitals; see README.md for the list).
// Returns false when `name` is not one of them; raises ReportError on a wrong argument count.
bool CallBuiltinFunction(const QString& name, const QVariantList& args, QVariant& result);

} // namespace platform::report
