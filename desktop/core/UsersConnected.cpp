/*
 * Lists who is attached to a database by reading Firebird's monitoring tables over a separate
 * administrator connection. LoadAttachments gathers the ids of its own and the program's
 * connection, then drops the rows that IsOwnConnection recognises.
 */
#include "desktop/core/UsersConnected.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using namespace platform::firebird;

qint64 ConnectionId(Database& database)
{
    Transaction tr(database, TransactionKind::Read);
    // RDB$DATABASE holds exactly one row, so the query yields a single value.
    return Reader(database, tr).Value(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).AsInt64();
}

bool IsOwnConnection(const Attachment& attachment, const QString& adminUser, const QList<qint64>& ownIds)
{
    // Both tests are needed: when the program is logged in as an ordinary user, its id is in
    // ownIds but the user differs, and it stays listed.
    return ownIds.contains(attachment.id) && attachment.user.trimmed().compare(adminUser.trimmed(), Qt::CaseInsensitive) == 0;
}

QList<Attachment> LoadAttachments(const QString& databaseName, const QString& adminUser, const QString& adminPassword,
                                  qint64 programConnectionId)
{
    Database userDB;
    userDB.Connect(databaseName, adminUser, adminPassword);
    QList<Attachment> list;
    {
        // The inner block ends this transaction before Disconnect is called.
        Transaction transLocal(userDB, TransactionKind::Read);
        const QList<qint64> own{ConnectionId(userDB), programConnectionId};
        // The engine's own workers (garbage collector, cache writer) are not users.
        Reader(userDB, transLocal)
            .Rows(QStringLiteral("SELECT MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_ADDRESS, MON$TIMESTAMP, MON$REMOTE_PROCESS "
                                 "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 ORDER BY MON$USER"),
                  {}, [&](const Query& q) {
                      const Attachment a{q.Fields(0).AsInt64(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsString().trimmed(),
                                         q.Fields(3).AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                         q.Fields(4).AsString().trimmed()};
                      if (!IsOwnConnection(a, adminUser, own))
                          list << a;
                  });
    }
    userDB.Disconnect();
    return list;
}

} // namespace desktop
