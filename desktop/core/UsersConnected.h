#pragma once
#include <QList>
#include <QString>

namespace platform::firebird {
class Database;
}

namespace desktop {

// One attachment of a database as the users-connected list shows it.
struct Attachment {
    qint64 id = 0; // the server's attachment id
    QString user;
    QString remoteAddress;
    QString timeStamp;
    QString application; // the remote process
};

// The attachment id the server gave an open connection.
qint64 ConnectionId(platform::firebird::Database& database);

// True for the administrator's own connections on this workstation, which the list leaves out:
// an attachment among ownIds (the listing's own, the program's log-in) whose user is the
// administrator (trimmed, without regard to case). Known by id: the local engine reports no
// program path, and another program of the administrator stays listed.
bool IsOwnConnection(const Attachment& attachment, const QString& adminUser, const QList<qint64>& ownIds);

// The user attachments of the database, ordered by user, read through a connection of its own as
// the administrator (closed again before returning), without the administrator's own connections:
// the listing's and, when the administrator logged in, the program's (programConnectionId).
// A failure to connect or read is raised to the caller.
QList<Attachment> LoadAttachments(const QString& databaseName, const QString& adminUser, const QString& adminPassword,
                                  qint64 programConnectionId);

} // namespace desktop
