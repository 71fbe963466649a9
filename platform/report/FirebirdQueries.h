#pragma once
#include "platform/firebird/Transaction.h"
#include "platform/report/Report.h"

namespace platform::firebird {
class Database;
class Query;
} // namespace platform::firebird

namespace platform::report {

// Opens the template's queries on the program's Firebird connection. Every :NAME of the SQL takes
// the template parameter of that name (bound, never spliced); a :NAME the template does not define
// is refused. The rows are read at once, so bands may walk them again.
//
// A template is a file anyone who can write to its folder may have written, and it runs with the
// rights of whoever runs the report: its queries run in a read-only transaction of the provider's
// own, so that nothing in them (an EXECUTE STATEMENT, an autonomous transaction, a grant) can change
// the database.
class FirebirdQueryProvider : public QueryProvider {
public:
    explicit FirebirdQueryProvider(firebird::Database& database)
        : m_database(database), m_transaction(database, firebird::TransactionKind::ReadOnly)
    {
    }

    std::unique_ptr<Dataset> OpenQuery(const DatabaseDef* database, const QueryDef& query,
                                       const QVariantMap& parameters) override;

protected:
    // The rows of the executed select of the query; all of them as they are unless a program's
    // provider adds to them.
    virtual std::unique_ptr<Dataset> ReadRows(const QueryDef& query, firebird::Query& q);
    // The transaction the queries run in.
    firebird::Transaction& transaction() { return m_transaction; }

private:
    firebird::Database& m_database;
    firebird::Transaction m_transaction;
};

} // namespace platform::report
