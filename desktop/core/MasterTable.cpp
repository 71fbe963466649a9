/*
 * Runs one master-data table through a dataset and a write transaction of its own. The constructor
 * hooks the rules of the spec into the dataset's events, so they apply however a row is started or
 * posted. Append and Close go through Save, which leaves a refused row in edit and notes its
 * column. RemoveAll works outside this path, in the program's shared write transaction.
 */
#include "desktop/core/MasterTable.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/MasterData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::TransactionKind;

// The dataset uses m_trans for both reading and writing, so m_trans must stay declared before
// m_data. The handlers below capture this, which holds because the class cannot be copied.
MasterTable::MasterTable(MasterTableSpec spec)
    : m_spec(std::move(spec)), m_trans(fbData().zynDB, TransactionKind::Write), m_data(fbData().zynDB, m_trans, m_trans)
{
    m_data.SelectSQL = m_spec.selectSQL;
    m_data.TableName = m_spec.tableName;
    m_data.KeyFields = QStringList{m_spec.keyField};
    m_data.OnNewRecord = [this](Dataset& d) {
        // The key is set before newRow runs, so newRow can use or replace it. A generator value is
        // not returned when the row is cancelled, so keys may have gaps.
        if (!m_spec.generator.isEmpty())
            d.SetField(m_spec.keyField, NextGeneratorValue(m_spec.generator));
        if (m_spec.newRow)
            m_spec.newRow(d);
    };
    m_data.BeforePost = [this](Dataset& d) {
        if (m_spec.beforePost)
            m_spec.beforePost(d);
    };
    m_data.AfterPost = [this](Dataset& d) {
        // A dropped row is deleted at once and never reaches afterPost.
        if (m_spec.dropAfterPost && m_spec.dropAfterPost(d))
            d.Delete();
        else if (m_spec.afterPost)
            m_spec.afterPost(d);
    };
}

MasterTable::~MasterTable()
{
    Close();
}

void MasterTable::Open()
{
    m_data.Open();
}

void MasterTable::Close()
{
    // Makes a second Close do nothing, as when the destructor follows an explicit one.
    if (!m_data.Active())
        return;
    // The result is ignored on purpose of closing: a row that cannot be posted is given up with
    // the dataset.
    Save();
    m_data.Close();
    if (m_trans.InTransaction())
        m_trans.Commit();
}

void MasterTable::Append()
{
    if (!Save())
        return;
    m_data.Append();
}

void MasterTable::Cancel()
{
    m_data.Cancel();
}

bool MasterTable::Save()
{
    m_refusedColumn.clear();
    PostOrReport(m_data, &m_refusedColumn); // a refused row stays in edit on screen, its reason shown
    // What counts is the state after the attempt, so this is also true when nothing was pending.
    return !Editing(m_data);
}

bool MasterTable::DeleteAsked()
{
    // An empty list can still have a new row pending, which may be discarded here.
    if (m_data.IsEmpty() && m_data.state() != Dataset::State::Insert)
        return false;
    if (!m_spec.deleteQuestion.isEmpty() && !ConfirmDelete(m_spec.deleteQuestion, m_spec.deleteNoPreselected))
        return false;
    // A row still being inserted is not stored yet, so nothing can refer to it and the guard is
    // skipped.
    if (m_spec.deleteGuard && m_data.state() != Dataset::State::Insert) {
        const QString refusal = m_spec.deleteGuard(m_data);
        if (!refusal.isEmpty()) {
            ShowFailure(refusal);
            return false;
        }
    }
    return DeleteOrReport(m_data);
}

bool MasterTable::RemoveAll()
{
    auto& tr = fbData().TransWrite;
    bool removed = true;
    try {
        platform::firebird::InTransaction(tr, [&] {
            // Neither the delete question nor the use guard runs here, so a caller that wants them
            // asks beforehand.
            Query q(fbData().zynDB, tr, QStringLiteral("DELETE FROM %1").arg(m_spec.tableName));
            q.ExecQuery();
        });
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what())); // rolled back: nothing changed
        removed = false;
    }
    // Runs after a failure too: a pending edit is given up and the list is read afresh either way.
    m_data.Cancel();
    m_data.Open();
    return removed;
}

bool FieldBlank(const Dataset& data, const QString& field)
{
    return data.FieldByName(field).AsString().trimmed().isEmpty();
}

qint64 NextGeneratorValue(const QString& generator)
{
    return fbData().zynDB.GenId(generator);
}

} // namespace desktop
