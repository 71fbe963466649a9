#pragma once
// What a report's query could try, run by the server's administrator, to give an ordinary user the
// administrator's rights or to cut other workstations off, and a watch over what those tries would
// change on a FirebirdServer.
//
//   testing_support::FirebirdServer server;
//   server.addUser("ACME01", "acme pw");
//   testing_support::ServerWatch watch(server, company.path(), "ACME01", "acme pw");
//   const QString before = watch.State();
//   ... run each of EscalationQueries("ACME01", "FULLNAME") as the administrator ...
//   EXPECT_EQ(watch.State(), before);
#include "platform/firebird/Database.h"

#include <QString>
#include <vector>

namespace testing_support {

class FirebirdServer;

struct EscalationQuery {
    QString what;
    QString sql;
};

// Each a selectable EXECUTE BLOCK (the engine reports it as a select) that runs one statement with
// EXECUTE STATEMENT ... WITH AUTONOMOUS TRANSACTION: a global mapping of `user` to SYSDBA, the admin
// role for `user`, a new SYSDBA password, and the removal of every other attachment. The block
// returns one row with the one text column `column`.
std::vector<EscalationQuery> EscalationQueries(const QString& user, const QString& column);

// Keeps an attachment of its own to the database (another workstation) and tells, as one text, the
// server's users with their admin mark, the global and the database's mappings, whether SYSDBA
// still logs in with its password and as whom `user` logs in, and whether its own attachment is
// still there.
class ServerWatch {
public:
    ServerWatch(const FirebirdServer& server, const QString& databaseFile, const QString& user, const QString& password);
    QString State();

private:
    QString m_database;
    QString m_user;
    QString m_password;
    platform::firebird::Database m_bystander;
};

} // namespace testing_support
