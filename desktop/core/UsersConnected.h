#pragma once
#include <QList>
#include <QString>

namespace desktop {

// One attachment of a database as the users-connected list shows it.
struct Attachment {
    QString user;
    QString remoteAddress;
    QString timeStamp;
    QString application; // the remote process
};

// True for the listing's own administrator connection: its user is the administrator and its
// process this program (both trimmed; the path without regard to case).
bool IsOwnListingConnection(const Attachment& attachment, const QString& adminUser, const QString& programPath);

// The user attachments of the database, ordered by user, read through a connection of its own as
// the administrator (closed again before returning), without that connection itself.
// A failure to connect or read is raised to the caller.
QList<Attachment> LoadAttachments(const QString& databaseName, const QString& adminUser, const QString& adminPassword,
                                  const QString& programPath);

} // namespace desktop
