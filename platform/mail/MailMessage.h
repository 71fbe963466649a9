#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace platform::mail {

struct MailAddress {
    QString name;
    QString address;
};

// One part besides the bodies: a file attachment, or an inline (related) file when it has a
// content id that the HTML body refers to as "cid:<id>".
struct MessagePart {
    QString contentType; // empty: taken from the file name
    QString fileName;    // the name the receiver sees; never used as a path here
    QString contentId;
    QByteArray data;
};

struct MailMessage {
    QString charset = QStringLiteral("iso-8859-1");
    MailAddress from;
    MailAddress replyTo;
    QList<MailAddress> recipients;
    QList<MailAddress> ccList;
    QList<MailAddress> bccList; // envelope only, never written into the headers
    QString subject;
    QDateTime date; // invalid: the moment of composing
    QString body;   // the plain text
    QString htmlBody;
    QList<MessagePart> parts;

    // Every address the message goes to: recipients, copies and blind copies.
    QStringList envelopeRecipients() const;
};

// Splits an address list such as `"Ann Lee" <ann@x.co>; bob@y.co, Carl <c@z.co>` on commas and
// semicolons outside quotes and angle brackets; blank entries are dropped.
QList<MailAddress> parseAddressList(const QString& text);

// A part read from a file on disk; raises MailError when the file cannot be read.
MessagePart filePart(const QString& path, const QString& fileName = {}, const QString& contentId = {});

} // namespace platform::mail
