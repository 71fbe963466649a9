#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace testsupport {

// What an independent MIME parser (Python's email package) reads from a message.
struct ParsedPart {
    QString type;
    QString charset;
    QString fileName;
    QString contentId;
    QString disposition;
    QByteArray data; // decoded; empty for multipart containers
};
struct ParsedMessage {
    QMap<QString, QString> headers; // From, To, Cc, Bcc, Reply-To, Subject, Date, Message-ID, decoded
    int headerCount = 0;
    QList<ParsedPart> parts;        // depth first, the message itself first
    QStringList defects;

    QStringList types() const;
    const ParsedPart* find(const QString& type) const;
};
ParsedMessage parseMessage(const QByteArray& content);

// Fetches a page as a browser would; returns the HTTP status and the body (status 0: no answer).
struct PageVisit {
    int status = 0;
    QByteArray body;
};
PageVisit visitPage(const QString& url);

} // namespace testsupport

// Readable texts in test failures.
#include <ostream>
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
