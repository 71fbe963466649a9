#pragma once
#include "platform/report/Dataset.h"
#include "platform/report/Template.h"

#include <functional>
#include <memory>

namespace platform::report {

// Runs SQL over rows the report already has: every data link "source|schema|table" copies the
// rows of the named dataset into an in-memory SQLite table `table` (in the attached schema
// `schema` when it is not empty), then the query's SQL runs there. `findDataset` gives the
// dataset of a source name (matched without regard to case) or null.
// The SQL is one SELECT: it may read the linked tables and call SQLite's functions, nothing more
// (no writes, ATTACH, DETACH, PRAGMA, VACUUM or second statement).
// Raises ReportError when a link has fewer than three fields, a table cannot be built or the SQL
// is refused or fails; a link naming no dataset gives an empty table of no columns.
std::unique_ptr<MemoryTable> RunVirtualQuery(const VirtualQueryDef& query,
                                             const std::function<Dataset*(const QString&)>& findDataset);

} // namespace platform::report
