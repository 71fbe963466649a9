#pragma once
// Reads: a select with its :NAME values bound, its first row read or its rows walked.
//
// The transaction rule, the same for every read: a read runs in the transaction it is given.
// - When that transaction is running, the read leaves it running: the caller sees its own rows not
//   yet committed, and ends the transaction itself.
// - When it is not running, the read starts it and ends it again before it returns (commits; rolls
//   back when the read fails), so a read never leaves behind a transaction that it started.
// Work that reads many facts in a row (rating an entry) keeps the transaction running for all of them
// with Together, under the same rule.
//
//   Reader reads(db, tr);
//   const QString name = reads.Value("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT",
//                                    {{"ACCOUNT", account}}).AsString();   // empty when no row
//   reads.Rows("SELECT ID, NAME FROM ACCCUSTOMER", {}, [&](const Query& row) { names << row.Fields(1).AsString(); });
//   const auto term = reads.First(sql, params, [](const Query& q) { return q.Eof() ? -1 : q.Fields(0).AsInteger(); });
//
// The statements come from the attachment's statement cache, so a look-up that runs again is not
// prepared again; every read frees its cursor before it returns.
#include "platform/firebird/Field.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QVariantMap>
#include <memory>
#include <vector>
#include <type_traits>
#include <utility>

namespace platform::firebird {

class Database;

// Every row of a select, read whole, with the names of its columns.
class ReadTable {
public:
    ReadTable() = default;
    ReadTable(QStringList names, std::vector<std::vector<QVariant>> rows)
        : m_names(std::move(names)), m_rows(std::make_shared<const Rows>(std::move(rows)))
    {
    }

    bool empty() const { return size() == 0; }
    int size() const { return m_rows ? static_cast<int>(m_rows->size()) : 0; }
    const QStringList& names() const { return m_names; }
    // A column of a row; a NULL field when there is no such row. An unknown column name raises FbError.
    Field field(int row, const QString& column) const;
    Field field(int row, int column) const;

private:
    using Rows = std::vector<std::vector<QVariant>>;
    QStringList m_names;
    std::shared_ptr<const Rows> m_rows; // shared by the copies: a kept look-up is handed out without copying its rows
};

class Reader {
public:
    Reader(Database& database, Transaction& transaction) : m_database(database), m_transaction(transaction) {}

    // Runs the select and calls read(query) with the query on its first row (query.Eof() when there
    // is none; read may walk on with Next); returns what read returns.
    template <typename Read>
    auto First(const QString& sql, const QVariantMap& params, Read&& read) const
    {
        return Together([&] {
            Query q(m_database, m_transaction, sql);
            bind(q, params);
            q.ExecQuery();
            return read(q);
        });
    }

    // Runs the select and calls each(query) for every row, in the order the select gives them.
    template <typename Each>
    void Rows(const QString& sql, const QVariantMap& params, Each&& each) const
    {
        Together([&] {
            Query q(m_database, m_transaction, sql);
            bind(q, params);
            for (q.ExecQuery(); !q.Eof(); q.Next())
                each(std::as_const(q));
        });
    }

    // Every row of the select, in the order it gives them.
    ReadTable All(const QString& sql, const QVariantMap& params = {}) const;
    // The select's first row alone (no row when it gives none), for a look-up whose callers read only
    // that row: the rows after it are not fetched, so a look-up that finds its row costs a fetch less.
    ReadTable FirstRow(const QString& sql, const QVariantMap& params = {}) const;
    // The first column of the first row; a NULL field when there is no row.
    Field Value(const QString& sql, const QVariantMap& params = {}) const;
    // True when the select gives at least one row.
    bool Any(const QString& sql, const QVariantMap& params = {}) const;

    // Runs work with the transaction running throughout: started and ended again around the work when
    // it was not running (committed, or rolled back when the work throws), else left as it is.
    template <typename Work>
    auto Together(Work&& work) const
    {
        if (m_transaction.InTransaction())
            return work();
        m_transaction.Start();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                m_transaction.Commit();
            } else {
                auto result = work();
                m_transaction.Commit();
                return result;
            }
        } catch (...) {
            if (m_transaction.InTransaction())
                rollbackQuietly();
            throw;
        }
    }

    Database& database() const { return m_database; }
    Transaction& transaction() const { return m_transaction; }

private:
    static void bind(Query& q, const QVariantMap& params);
    void rollbackQuietly() const;

    Database& m_database;
    Transaction& m_transaction;
};

} // namespace platform::firebird
