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
// rights of whoever runs the report, the server's administrator included. A read-only transaction
// does not hold back what works outside it: an autonomous transaction that changes the server's
// users or mappings (they live in the security database), or removes other attachments. So a query
// runs only when it is a select that reads (ReadingQueryRefusal): EXECUTE BLOCK (which the engine
// reports as a select when it returns rows), EXECUTE PROCEDURE, DML, DDL and anything else is
// refused before it runs, naming the dataset. A select may call only the engine's own functions:
// the company schema has no procedures or functions, and the program's role may create none. The
// queries also run in a read-only transaction of the provider's own.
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

// Why a statement is not a query that only reads, judged by its words outside literals, quoted
// names and comments: it must begin with SELECT or WITH and must not draw a generator value
// (GEN_ID, NEXT VALUE FOR). Empty when it reads. The engine must also take it for a select, which
// OpenQuery checks once it is prepared.
QString ReadingQueryRefusal(const QString& sql);

} // namespace platform::report
