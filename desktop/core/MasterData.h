#pragma once
#include "platform/firebird/Dataset.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <exception>

namespace platform::firebird {
class Database;
class Query;
class Transaction;
} // namespace platform::firebird
namespace platform::report {
class MemoryTable;
class Report;
} // namespace platform::report

namespace desktop {

// Small pieces the master-data windows share: pick lists, a post or delete whose refusal is shown,
// and the deletion question.

// One entry of a pick list: the stored key and what the user reads.
struct PickItem {
    QVariant key;
    QString text;
};
using PickList = QList<PickItem>;

// Rows of a read-only statement as a pick list: column 0 the key, column 1 the text.
PickList ReadPickList(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                      const QVariantMap& params = {});

// Posts a pending edit; a refusal is shown (a value that does not fit its column or repeats a key, as
// a warning naming the field; any other error with the database's text) and the row stays in edit,
// so that nothing the user typed is lost. True when posted (or nothing was pending); a refused
// column is passed out, so that its editor can take the focus.
bool PostOrReport(platform::firebird::Dataset& ds, QString* refusedColumn = nullptr);
// Deletes the current row; a database error is shown with its text and the row stays. True when
// deleted.
bool DeleteOrReport(platform::firebird::Dataset& ds);

// The deletion question (question icon, Yes and No); true when the user did not answer No.
bool ConfirmDelete(const QString& question, bool noPreselected = false);
// A plain question (question icon, Yes and No); true only for Yes.
bool AskYes(const QString& question, bool noPreselected = false);
// The error text of a failure, information icon and OK.
void ShowFailure(const QString& text);
// A value refused as it was to be stored: the warning icon and OK.
void ShowRefusal(const QString& text);
// A failed write: a refused value as a warning, anything else as a failure with its text.
void ShowWriteFailure(const std::exception& error);

// The rows of a read-only statement as a memory table.
void QueryToMemoryTable(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                        const QVariantMap& params, platform::report::MemoryTable& table);
// The same with a statement prepared once and run again for every call (closed afterwards).
void QueryToMemoryTable(platform::firebird::Query& query, const QVariantMap& params, platform::report::MemoryTable& table);

// Every row of the dataset as a memory table for a report; the current position is kept.
void CopyToMemoryTable(platform::firebird::Dataset& ds, platform::report::MemoryTable& table);

// Loads the template registered for the report id (GetReportFile with the defaults) into the
// report component, named with its title and with its full-name variable set; then the given
// variables (expression texts) are set, a failure to set one being ignored. Raises when the
// template cannot be loaded.
void LoadMasterReport(platform::report::Report& report, const QString& reportId, const QString& defaultFile,
                      const QString& defaultTitle, const QMap<QString, QString>& variables = {});

// True while the dataset has an edit or insert pending.
inline bool Editing(const platform::firebird::Dataset& ds)
{
    using S = platform::firebird::Dataset::State;
    return ds.state() == S::Edit || ds.state() == S::Insert;
}

} // namespace desktop
