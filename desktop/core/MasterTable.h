#pragma once
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace desktop {

// The pattern every master-data window shares: one table in one list, edited through a write
// transaction of the window's own that commits each post; new-row defaults, rules before and
// after a post, and a delete that asks first and may be refused by a use guard.
struct MasterTableSpec {
    QString selectSQL = {};
    QString tableName = {};
    QString keyField = {};
    QString generator = {}; // when set, the key is drawn from it as a row is started
    std::function<void(platform::firebird::Dataset&)> newRow = {};     // further defaults of a new row
    std::function<void(platform::firebird::Dataset&)> beforePost = {}; // may raise to refuse the post
    std::function<void(platform::firebird::Dataset&)> afterPost = {};  // runs after a kept post
    // A row for which this answers true right after its post is deleted again.
    std::function<bool(const platform::firebird::Dataset&)> dropAfterPost = {};
    QString deleteQuestion = {}; // empty: the row is deleted without a question
    // Looks for a use of the focused row; a non-empty text refuses the delete and is shown.
    std::function<QString(const platform::firebird::Dataset&)> deleteGuard = {};
    bool deleteNoPreselected = false; // the delete question preselects No
    // A post the database refuses is shown with its text (not swallowed), and the window does not
    // close while its row cannot be posted: the row stays in edit to be put right or cancelled.
    bool reportPostFailures = false;
};

class MasterTable {
public:
    explicit MasterTable(MasterTableSpec spec);
    virtual ~MasterTable();
    MasterTable(const MasterTable&) = delete;
    MasterTable& operator=(const MasterTable&) = delete;

    platform::firebird::Dataset& data() { return m_data; }
    const MasterTableSpec& spec() const { return m_spec; }

    void Open();
    void Close();  // posts a pending row first (failure swallowed)
    virtual void Append(); // posts a pending row first
    void Cancel();
    // Posts a pending row; a refused post is shown by the caller's rule, or with the database's text
    // when the list is set to report post failures (reportPostFailures), else passed over; the row
    // stays in edit. True when nothing
    // is pending afterwards.
    bool Save();
    // Asks the delete question (unless there is none), runs the use guard and deletes. True when
    // the row was deleted.
    bool DeleteAsked();
    // Deletes every row of the table in the shared write transaction (rolled back silently on
    // failure), then reads the list again.
    void RemoveAll();

    // Reports a refused post through the message routine instead of swallowing it.
    struct Refusal : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

protected:
    MasterTableSpec m_spec;
    platform::firebird::Transaction m_trans;
    platform::firebird::Dataset m_data;
};

// Whether the text field of the row is empty after trimming.
bool FieldBlank(const platform::firebird::Dataset& data, const QString& field);

// The next value of a generator on the program's connection.
qint64 NextGeneratorValue(const QString& generator);

} // namespace desktop
