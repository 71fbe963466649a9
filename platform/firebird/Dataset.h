#pragma once
#include "platform/firebird/ColumnRules.h"
#include "platform/firebird/Field.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace platform::firebird {

class Database;
class Transaction;

// An editable result set over one table. Open reads the rows of SelectSQL (with :NAME parameters)
// in the read transaction; Post writes the edited row back by its key in the update transaction,
// as an INSERT (returning the key a trigger gave it) or an UPDATE of the changed columns only, and
// commits when AutoCommit is on. A failed post keeps the row in edit and raises the server's error.
// Before anything is sent, the row is checked against what the table's columns hold (ColumnRules.h):
// a text too long, a number too large or an empty required field raises FieldRefusal with a message
// naming the field by its display label; a row the server refuses as a duplicate key raises
// FieldRefusal naming the record that already holds the key.
class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Hook = std::function<void(Dataset&)>;

    Dataset(Database& database, Transaction& readTransaction, Transaction& updateTransaction);

    QString SelectSQL;
    QString TableName;
    QStringList KeyFields;
    bool AutoCommit = true;

    Hook OnNewRecord; // fills defaults of a new row
    Hook BeforePost;  // may raise to refuse the post
    Hook AfterPost;
    Hook BeforeDelete; // may raise to refuse the delete
    Hook AfterDelete;

    // The name messages give a column: the caption of the field on screen.
    void SetDisplayLabel(const QString& column, const QString& label);
    bool HasDisplayLabel(const QString& column) const { return m_labels.contains(column.toUpper()); }
    QString DisplayLabel(const QString& column) const { return LabelOf(column, m_labels); }
    // What the table's columns hold (read from the database once, at the first use).
    const TableRules& Rules();

    void SetParam(const QString& name, const QVariant& value);
    void Open();
    void Close();
    void Refresh(); // reads the rows again and keeps the position on the same key where it can
    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    int RecNo() const { return m_current; } // 0-based, -1 when empty
    bool IsEmpty() const { return m_rows.empty(); }
    bool Eof() const { return m_eof; }
    void First();
    void Next();
    void MoveTo(int recNo);
    // Positions on the first row whose fields equal the values; false when none does.
    bool Locate(const QStringList& fields, const QVariantList& values);

    QStringList FieldNames() const { return m_fieldNames; }
    Field FieldByName(const QString& name) const;
    void SetField(const QString& name, const QVariant& value); // in Edit or Insert
    bool Modified() const;

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

private:
    int fieldIndex(const QString& name) const;
    std::vector<QVariant>& buffer();
    void writeInsert();
    void writeUpdate();
    void commitUpdate();
    QVariantList keyValues(const std::vector<QVariant>& row) const;
    // The columns of the table this post writes, with their values.
    QVariantMap writtenColumns() const;
    void checkRow(TableRules::CheckKind kind);
    [[noreturn]] void refuseDuplicate(const FbError& error);

    Database& m_database;
    Transaction& m_read;
    Transaction& m_update;
    QHash<QString, QVariant> m_params;
    ColumnLabels m_labels;
    std::optional<TableRules> m_rules;
    QStringList m_fieldNames;
    QStringList m_fieldRelations;
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<QVariant> m_edit; // the row being edited or inserted
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
};

} // namespace platform::firebird
