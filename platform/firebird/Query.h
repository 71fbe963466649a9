#pragma once
#include "platform/firebird/Field.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace platform::firebird {

class Database;
class Transaction;

// A statement with :NAME parameters. Values are always bound, never spliced into the text; the same
// name may appear several times. The statement is prepared once and may run many times; it comes
// from the attachment's statement cache when a Query of the same text ran before, and goes back to it
// when this Query is destroyed (StatementCache.h).
// A select fetches row by row: ExecQuery positions on the first row, Next moves on, Eof says when
// the rows are done. The transaction is started when it is not running; the caller commits.
class Query {
public:
    Query(Database& database, Transaction& transaction, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& SQL() const { return m_sql; }
    const QStringList& ParamNames() const { return m_paramNames; }

    // Binds a value to every occurrence of :name. A null QVariant binds NULL.
    void SetParam(const QString& name, const QVariant& value);
    void ClearParams();

    void Prepare();
    void ExecQuery();
    void Close();

    bool Eof() const { return m_eof; }
    void Next();
    bool IsSelect() const;
    // Rows changed by the last insert, update or delete.
    qint64 RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const;
    QStringList FieldNames() const;
    // The table each output column comes from (empty for expressions).
    QStringList FieldRelations() const;
    // A field of the current row; NULL when no row is current. An unknown name raises FbError.
    Field FieldByName(const QString& name) const;
    Field Fields(int index) const;
    const std::vector<QVariant>& Row() const { return m_row; }
    // Moves the current row's values to the end of `out` (one list per row, no copies); the
    // row's fields are then NULL until the next row is fetched.
    void MoveRowTo(QVariantList& out);

private:
    const QStringList& fieldNames() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Database& m_database;
    Transaction& m_transaction;
    QString m_sql;
    QStringList m_paramNames; // in the order of the placeholders
    std::vector<std::optional<QVariant>> m_values; // by placeholder; none until a value is given
    std::vector<QVariant> m_row;
    bool m_eof = true;
    qint64 m_rowsAffected = 0;
};

// Replaces :NAME placeholders (outside strings, quoted names and comments) by "?" and lists the
// names in order, upper-cased.
QString ParseParams(const QString& sql, QStringList* names);

} // namespace platform::firebird
