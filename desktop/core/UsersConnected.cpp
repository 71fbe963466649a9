#include "desktop/core/UsersConnected.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using namespace platform::firebird;

bool IsOwnListingConnection(const Attachment& attachment, const QString& adminUser, const QString& programPath)
{
    return attachment.user.trimmed() == adminUser.trimmed()
           && attachment.application.trimmed().compare(programPath.trimmed(), Qt::CaseInsensitive) == 0;
}

QList<Attachment> LoadAttachments(const QString& databaseName, const QString& adminUser, const QString& adminPassword,
                                  const QString& programPath)
{
    Database userDB;
    userDB.Connect(databaseName, adminUser, adminPassword);
    QList<Attachment> list;
    {
        Transaction transLocal(userDB, TransactionKind::Read);
        // The engine's own workers (garbage collector, cache writer) are not users. The embedded
        // engine reports no process, so the listing's own attachment is also known by its id.
        Query q(userDB, transLocal,
                QStringLiteral("SELECT MON$USER, MON$REMOTE_ADDRESS, MON$TIMESTAMP, MON$REMOTE_PROCESS, "
                               "IIF(MON$ATTACHMENT_ID = CURRENT_CONNECTION, 1, 0) FROM MON$ATTACHMENTS "
                               "WHERE MON$SYSTEM_FLAG = 0 ORDER BY MON$USER"));
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            const Attachment a{q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed(),
                               q.Fields(2).AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                               q.Fields(3).AsString().trimmed()};
            if (q.Fields(4).AsInteger() == 0 && !IsOwnListingConnection(a, adminUser, programPath))
                list << a;
        }
        q.Close();
        transLocal.Commit();
    }
    userDB.Disconnect();
    return list;
}

} // namespace desktop
