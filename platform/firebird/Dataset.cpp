/*
 * Keeps the rows of a query in memory, lets one of them be edited in a separate buffer and writes
 * the change back to its table. Open fills m_rows together with m_fieldNames and m_fieldRelations,
 * so one column index serves all of them and m_edit. Append and Edit fill m_edit, SetField changes
 * it, and Post checks it, writes it in the update transaction and only then stores it in m_rows.
 * Moving to another row during an edit posts first, so navigation can raise the errors of a post.
 */
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace platform::firebird {

namespace {
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Null is compared first: two nulls are equal, and a null differs from 0, so clearing a field
    // counts as a change.
    if (a.isNull() != b.isNull())
        return false;
    return a.isNull() || a == b;
}
} // namespace

Dataset::Dataset(Database& database, Transaction& readTransaction, Transaction& updateTransaction)
    : m_database(database), m_read(readTransaction), m_update(updateTransaction)
{
}

// Names are kept in upper case, the form in which Open looks them up in the query; a new value
// takes effect at the next Open.
void Dataset::SetParam(const QString& name, const QVariant& value) { m_params.insert(name.toUpper(), value); }

void Dataset::SetDisplayLabel(const QString& column, const QString& label) { m_labels.insert(column.toUpper(), label); }

const TableRules& Dataset::Rules()
{
    // The rules are kept once read, so TableName has to be set before the first call. A name that
    // is no plain identifier gets empty rules, which refuse nothing.
    if (!m_rules)
        m_rules = IsPlainIdentifier(TableName) ? TableRules::Read(m_database, m_read, TableName) : TableRules();
    return *m_rules;
}

void Dataset::Open()
{
    Query q(m_database, m_read, SelectSQL);
    // Parameters the statement does not mention are skipped, so a value may be set that the
    // current SelectSQL has no use for.
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        if (q.ParamNames().contains(it.key()))
            q.SetParam(it.key(), it.value());
    // If the query fails here, the old rows, the position and any edit are still as they were.
    q.ExecQuery();
    m_fieldNames = q.FieldNames();
    m_fieldRelations = q.FieldRelations();
    m_rows.clear();
    for (; !q.Eof(); q.Next())
        m_rows.push_back(q.Row());
    q.Close();
    // The state must leave Edit or Insert before First is called, because MoveTo would otherwise
    // post the old buffer against the new rows. A pending edit is dropped, not posted.
    m_state = State::Browse;
    m_edit.clear();
    First();
}

void Dataset::Close()
{
    m_rows.clear();
    m_edit.clear();
    m_current = -1;
    m_eof = true;
    m_state = State::Inactive;
}

void Dataset::Refresh()
{
    // The key comes from the stored row, not from the edit buffer, which Open discards. When no
    // row has that key any more, the position stays on the first row.
    const QVariantList key = m_current >= 0 ? keyValues(m_rows[static_cast<size_t>(m_current)]) : QVariantList();
    Open();
    if (!key.isEmpty())
        Locate(KeyFields, key);
}

void Dataset::First() { MoveTo(0); }

void Dataset::Next()
{
    // On the last row the position does not change and only m_eof is set, so a pending edit is not
    // posted in that case.
    if (m_current + 1 < RecordCount())
        MoveTo(m_current + 1);
    else
        m_eof = true;
}

void Dataset::MoveTo(int recNo)
{
    // A refused post throws out of here, leaving both the position and the edit in place.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    if (m_rows.empty()) {
        m_current = -1;
        m_eof = true;
        return;
    }
    // A number out of range lands on the nearest row: with 5 rows, 9 gives 4 and -3 gives 0.
    m_current = std::clamp(recNo, 0, RecordCount() - 1);
    m_eof = false;
}

bool Dataset::Locate(const QStringList& fields, const QVariantList& values)
{
    // The stored rows are compared one by one, so values still in the edit buffer are not found; a
    // match then posts that edit through MoveTo. A value missing from the list compares as null,
    // and an empty field list matches the first row.
    for (int r = 0; r < RecordCount(); ++r) {
        bool match = true;
        for (qsizetype f = 0; f < fields.size() && match; ++f)
            match = sameValue(m_rows[static_cast<size_t>(r)][static_cast<size_t>(fieldIndex(fields[f]))], values.value(f));
        if (match) {
            MoveTo(r);
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString& name) const
{
    const qsizetype i = m_fieldNames.indexOf(name.toUpper());
    // An unknown name throws, so callers can index a row with the result without testing it.
    if (i < 0)
        throw FbError(QStringLiteral("Field \"%1\" not found in %2").arg(name, TableName));
    return static_cast<int>(i);
}

Field Dataset::FieldByName(const QString& name) const
{
    const auto i = static_cast<size_t>(fieldIndex(name));
    if (m_state == State::Edit || m_state == State::Insert)
        return Field(m_fieldNames[static_cast<qsizetype>(i)], m_edit[i]);
    // With no current row, a known column reads as null.
    if (m_current < 0)
        return Field(m_fieldNames[static_cast<qsizetype>(i)], QVariant());
    return Field(m_fieldNames[static_cast<qsizetype>(i)], m_rows[static_cast<size_t>(m_current)][i]);
}

std::vector<QVariant>& Dataset::buffer()
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw FbError(QStringLiteral("%1 is not in edit or insert mode").arg(TableName));
    return m_edit;
}

void Dataset::SetField(const QString& name, const QVariant& value) { buffer()[static_cast<size_t>(fieldIndex(name))] = value; }

bool Dataset::Modified() const
{
    // A new row counts as modified even while untouched, whereas an edit that puts the old values
    // back does not.
    if (m_state == State::Insert)
        return true;
    if (m_state != State::Edit)
        return false;
    const auto& original = m_rows[static_cast<size_t>(m_current)];
    for (size_t i = 0; i < m_edit.size(); ++i)
        if (!sameValue(m_edit[i], original[i]))
            return true;
    return false;
}

void Dataset::Append()
{
    if (m_state == State::Inactive)
        throw FbError(QStringLiteral("%1 is not open").arg(TableName));
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    // Each column starts as null, and those still null at the post are left out of the INSERT.
    m_edit.assign(static_cast<size_t>(m_fieldNames.size()), QVariant());
    // The state is set before the hook runs, since SetField throws outside Edit and Insert.
    m_state = State::Insert;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void Dataset::Edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw FbError(QStringLiteral("%1 has no row to edit").arg(TableName));
    // The buffer is a copy; the stored row stays unchanged, as writeUpdate needs it for the
    // comparison and for the old key.
    m_edit = m_rows[static_cast<size_t>(m_current)];
    m_state = State::Edit;
}

void Dataset::Cancel()
{
    // Append does not move m_current, so cancelling an insert returns to the row that was current
    // before it.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_edit.clear();
}

QVariantList Dataset::keyValues(const std::vector<QVariant>& row) const
{
    QVariantList values;
    for (const QString& key : KeyFields)
        values << row[static_cast<size_t>(fieldIndex(key))];
    return values;
}

void Dataset::commitUpdate()
{
    // With AutoCommit off, the transaction is left running and the caller decides when to commit.
    if (AutoCommit)
        m_update.Commit();
}

void Dataset::writeInsert()
{
    QStringList columns, params;
    // Columns that come from another table or an expression are not written. Nulls are omitted
    // rather than sent, so that the column's default can apply: with only NAME filled, the
    // statement names NAME alone.
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldRelations[i] == TableName.toUpper() && !m_edit[static_cast<size_t>(i)].isNull()) {
            columns << m_fieldNames[i];
            params << QLatin1Char(':') + m_fieldNames[i];
        }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(TableName, columns.join(", "), params.join(", "));
    if (columns.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(TableName);
    if (!KeyFields.isEmpty())
        sql += QStringLiteral(" RETURNING ") + KeyFields.join(", ");
    Query q(m_database, m_update, sql);
    for (const QString& c : columns)
        q.SetParam(c, m_edit[static_cast<size_t>(fieldIndex(c))]);
    q.ExecQuery();
    // The key may have been given by a trigger; without it in the buffer, a later update or delete
    // could not find the row. Other values the server fills in appear only after a Refresh.
    for (const QString& key : KeyFields)
        m_edit[static_cast<size_t>(fieldIndex(key))] = q.FieldByName(key).Value();
}

void Dataset::writeUpdate()
{
    const auto& original = m_rows[static_cast<size_t>(m_current)];
    QStringList sets, where;
    QList<int> changed;
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldRelations[i] == TableName.toUpper() && !sameValue(m_edit[static_cast<size_t>(i)], original[static_cast<size_t>(i)])) {
            sets << QStringLiteral("%1 = :%1").arg(m_fieldNames[i]);
            changed << static_cast<int>(i);
        }
    // Nothing changed, so no statement is sent; Post still goes on to commit and AfterPost.
    if (sets.isEmpty())
        return;
    // The prefix keeps the old key apart from a new one when the key itself is edited: SET ID =
    // :ID WHERE ID = :OLD_ID.
    for (const QString& key : KeyFields)
        where << QStringLiteral("%1 = :OLD_%1").arg(key.toUpper());
    Query q(m_database, m_update, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(TableName, sets.join(", "), where.join(" AND ")));
    for (int i : changed)
        q.SetParam(m_fieldNames[i], m_edit[static_cast<size_t>(i)]);
    for (const QString& key : KeyFields)
        q.SetParam(QStringLiteral("OLD_") + key, original[static_cast<size_t>(fieldIndex(key))]);
    q.ExecQuery();
    // An UPDATE that matches no row is no error to the server, so the count is what reveals that
    // the row is gone.
    if (q.RowsAffected() == 0)
        throw FbError(QStringLiteral("The row of %1 was deleted by another user").arg(TableName));
}

void Dataset::Post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // The table name is spliced into the statements, and without a key an UPDATE would have no
    // condition to find its row.
    if (KeyFields.isEmpty() || !IsPlainIdentifier(TableName))
        throw FbError(QStringLiteral("%1 cannot be written: no table or key").arg(TableName));
    checkRow(TableRules::CheckKind::Fit); // what the user gave, named as typed, before the rules add to it
    if (BeforePost)
        BeforePost(*this);
    // The second check covers what BeforePost changed, and only now are empty required columns
    // refused, since the hook may have filled them.
    checkRow(m_state == State::Insert ? TableRules::CheckKind::Insert : TableRules::CheckKind::Update);
    m_update.StartIfNeeded();
    try {
        if (m_state == State::Insert)
            writeInsert();
        else
            writeUpdate();
        commitUpdate();
    } catch (const FbError& error) {
        // Only a transaction that this post would have committed is rolled back; with AutoCommit
        // off, the caller's earlier work stays in it.
        if (AutoCommit && m_update.InTransaction())
            m_update.Rollback();
        if (IsDuplicateKey(error))
            refuseDuplicate(error);
        throw; // the row stays in edit so nothing typed is lost
    } catch (...) {
        if (AutoCommit && m_update.InTransaction())
            m_update.Rollback();
        throw;
    }
    if (m_state == State::Insert) {
        // The new row goes to the end whatever order SelectSQL asks for; a Refresh puts it in its
        // place.
        m_rows.push_back(m_edit);
        m_current = RecordCount() - 1;
    } else {
        m_rows[static_cast<size_t>(m_current)] = m_edit;
    }
    // The edit is closed before AfterPost, so the hook reads the stored row and can move or edit
    // without posting this one again.
    m_state = State::Browse;
    m_eof = false;
    m_edit.clear();
    if (AfterPost)
        AfterPost(*this);
}

QVariantMap Dataset::writtenColumns() const
{
    QVariantMap written;
    const QString table = TableName.toUpper();
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldRelations[i] != table)
            continue;
        const QVariant& value = m_edit[static_cast<size_t>(i)];
        // This choice has to match the ones in writeInsert and writeUpdate, or the check would
        // judge other columns than those sent.
        const bool writes = m_state == State::Insert ? !value.isNull()
                                                     : !sameValue(value, m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(i)]);
        if (writes)
            written.insert(m_fieldNames[i], value);
    }
    return written;
}

void Dataset::checkRow(TableRules::CheckKind kind)
{
    QString column;
    const QString refusal = Rules().Check(writtenColumns(), kind, m_labels, &column);
    if (!refusal.isEmpty())
        throw FieldRefusal(refusal, column);
}

void Dataset::refuseDuplicate(const FbError& error)
{
    QVariantMap row;
    const QString table = TableName.toUpper();
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldRelations[i] == table)
            row.insert(m_fieldNames[i], m_edit[static_cast<size_t>(i)]);
    QVariantMap ownKey;
    // The key as stored is passed along so that an edited row is not reported as a duplicate of
    // itself. A new row has none.
    if (m_state == State::Edit)
        for (const QString& key : Rules().primaryKey())
            if (const qsizetype at = m_fieldNames.indexOf(key); at >= 0)
                ownKey.insert(key, m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(at)]);
    QString message, column;
    try {
        message = DescribeDuplicate(m_database, m_read, Rules(), row, ownKey, m_labels, &column);
    } catch (const FbError&) {
        // the look-up failed: the server's own refusal is shown
    }
    if (message.isEmpty())
        throw error;
    throw FieldRefusal(message, column);
}

void Dataset::Delete()
{
    // A new row has not reached the server yet, so dropping the buffer is all there is to delete.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    // A pending edit is discarded, not posted, and BeforeDelete sees the stored values.
    Cancel();
    if (m_current < 0)
        throw FbError(QStringLiteral("%1 has no row to delete").arg(TableName));
    if (BeforeDelete)
        BeforeDelete(*this);
    QStringList where;
    for (const QString& key : KeyFields)
        where << QStringLiteral("%1 = :%1").arg(key.toUpper());
    m_update.StartIfNeeded();
    try {
        Query q(m_database, m_update, QStringLiteral("DELETE FROM %1 WHERE %2").arg(TableName, where.join(" AND ")));
        for (const QString& key : KeyFields)
            q.SetParam(key, m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(fieldIndex(key))]);
        q.ExecQuery();
        commitUpdate();
    } catch (...) {
        // The row is still in m_rows at this point, so a failed delete leaves the list as it was.
        if (AutoCommit && m_update.InTransaction())
            m_update.Rollback();
        throw;
    }
    m_rows.erase(m_rows.begin() + m_current);
    // The next row moves up into the same number. Of 5 rows, deleting number 2 leaves 2 current,
    // deleting number 4 gives 3, and deleting the only row gives -1.
    m_current = std::min(m_current, RecordCount() - 1);
    m_eof = m_rows.empty();
    if (AfterDelete)
        AfterDelete(*this);
}

} // namespace platform::firebird
