#pragma once
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace desktop {

// The pattern every master-data window shares: one table in one list, edited through a write
// transaction of the window's own that commits each post; new-row defaults, rules before and
// after a post, and a delete that asks first and may be refused by a use guard. A post or delete
// the database refuses is shown with its text; a refused row stays in edit, to be put right or
// cancelled, and the window does not close while it cannot be posted.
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
    void Close();  // posts a pending row first (a refusal is shown, the row is then dropped)
    virtual void Append(); // posts a pending row first
    void Cancel();
    // Posts a pending row; a refused post is shown with the rule's or the database's text and the
    // row stays in edit. True when nothing is pending afterwards.
    bool Save();
    // The column whose value the last refused post could not store (empty when none was named).
    const QString& refusedColumn() const { return m_refusedColumn; }
    // Asks the delete question (unless there is none), runs the use guard and deletes; a refused
    // delete is shown with the database's text. True when the row was deleted.
    bool DeleteAsked();
    // Deletes every row of the table in the shared write transaction (rolled back and shown on
    // failure), then reads the list again. True when the rows were deleted.
    bool RemoveAll();

    // Raised by a rule before a post to refuse it with a text of its own (shown as a warning); the
    // column, when given, is the field the user puts right.
    struct Refusal : platform::firebird::FieldRefusal {
        explicit Refusal(const std::string& text, const QString& column = QString())
            : FieldRefusal(QString::fromStdString(text), column)
        {
        }
    };

protected:
    MasterTableSpec m_spec;
    platform::firebird::Transaction m_trans;
    platform::firebird::Dataset m_data;
    QString m_refusedColumn;
};

// Whether the text field of the row is empty after trimming.
bool FieldBlank(const platform::firebird::Dataset& data, const QString& field);

// The next value of a generator on the program's connection.
qint64 NextGeneratorValue(const QString& generator);

} // namespace desktop
