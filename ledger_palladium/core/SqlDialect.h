#pragma once
// The statements that the two back ends of the ledger database need written differently, kept in
// this one place: SQL Server (reached through FreeTDS, the ledger in production) and SQLite
// (reached through its ODBC driver, the ledger of the tests). Every other statement of the server
// is written once, in the SQL both accept.
#include <QString>

namespace palladium {

enum class Dialect { SqlServer, SQLite };

// The dialect of a connection by the name its driver gives the database system.
Dialect DialectOfDbms(const QString& dbmsName);

// The statement that makes a posting transaction wait for the ledger's posting lock and then hold
// it until the transaction ends. One parameter: how long to wait, in milliseconds. SQL Server answers
// one row whose first column is below 0 when the lock was not granted in time; SQLite takes its
// write lock with the statement (waiting as long as the connection's busy time-out) and answers
// no row.
QString PostingLockStatement(Dialect dialect);
bool PostingLockAnswersRow(Dialect dialect);

// A line's insert that answers the identity of the row it added, never a newer row of another
// run. SQL Server: one batch that answers it as one row. SQLite: the insert alone, the identity
// then read by IdentityOfInsert on the same connection.
QString InsertAnsweringIdentity(Dialect dialect, const QString& insert);
QString IdentityOfInsert(Dialect dialect); // empty for SQL Server

// The call that lists the databases of the server (SQL Server only; one row per database with its
// name in the column "Database_Name").
QString DatabaseListStatement();

} // namespace palladium
