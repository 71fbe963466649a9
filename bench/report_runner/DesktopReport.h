// The desktop's "Generate Report" as a report window makes it, shared by the benchmark (in its
// running, connected process) and the fresh-process probe.
#pragma once

#include <QString>
#include <QVariantMap>

namespace platform::firebird {
class Database;
}

namespace bench {

// The rows of the select read on the open connection, then the report of the template prepared and
// written as the PDF file `pdfFile`.
void DesktopReport(platform::firebird::Database& db, const QString& templateFile, const QString& dataset,
                   const QString& sql, const QVariantMap& params, const QString& pdfFile);

} // namespace bench
