#pragma once
#include "platform/report/Report.h"

namespace platform::firebird {
class Database;
class Query;
class Transaction;
} // namespace platform::firebird

namespace platform::report {

// Opens the template's queries on the program's Firebird connection and transaction. Every
// :NAME of the SQL takes the template parameter of that name (bound, never spliced); a :NAME the
// template does not define is refused. The rows are read at once, so bands may walk them again.
class FirebirdQueryProvider : public QueryProvider {
public:
    FirebirdQueryProvider(firebird::Database& database, firebird::Transaction& transaction)
        : m_database(database), m_transaction(transaction)
    {
    }

    std::unique_ptr<Dataset> OpenQuery(const DatabaseDef* database, const QueryDef& query,
                                       const QVariantMap& parameters) override;

protected:
    // The rows of the executed select of the query; all of them as they are unless a program's
    // provider adds to them.
    virtual std::unique_ptr<Dataset> ReadRows(const QueryDef& query, firebird::Query& q);

private:
    firebird::Database& m_database;
    firebird::Transaction& m_transaction;
};

} // namespace platform::report
