/*
 * Collects envelope addresses, parses typed address lists and loads files as message parts.
 * parseAddressList cuts the text into entries and hands each to parseOneAddress, which separates
 * the display name from the address.
 */
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailError.h"

#include <QFile>
#include <QFileInfo>

namespace platform::mail {

QStringList MailMessage::envelopeRecipients() const
{
    QStringList result;
    for (const auto* list : {&recipients, &ccList, &bccList})
        for (const MailAddress& a : *list)
            result << a.address;
    return result;
}

static MailAddress parseOneAddress(QString entry)
{
    entry = entry.trimmed();
    const qsizetype open = entry.lastIndexOf(u'<');
    const qsizetype close = entry.lastIndexOf(u'>');
    // Without a well-ordered pair of angle brackets the whole entry is taken as the address.
    if (open < 0 || close < open)
        return {QString(), entry};
    QString name = entry.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return {name, entry.mid(open + 1, close - open - 1).trimmed()};
}

QList<MailAddress> parseAddressList(const QString& text)
{
    QList<MailAddress> result;
    QString current;
    bool inQuotes = false;
    bool inAngle = false;
    auto flush = [&] {
        MailAddress a = parseOneAddress(current);
        // Entries without an address are dropped, so doubled or trailing separators add nothing.
        if (!a.address.isEmpty())
            result << a;
        current.clear();
    };
    for (QChar c : text) {
        if (c == u'"' && !inAngle)
            inQuotes = !inQuotes;
        else if (c == u'<' && !inQuotes)
            inAngle = true;
        else if (c == u'>' && !inQuotes)
            inAngle = false;
        // A separator inside quotes or angle brackets belongs to the entry: the text "B, A" <x>; y
        // splits at the semicolon alone, giving the name B, A with address x, then y without a
        // name.
        if ((c == u',' || c == u';') && !inQuotes && !inAngle) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return result;
}

MessagePart filePart(const QString& path, const QString& fileName, const QString& contentId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("Cannot read the attachment %1: %2").arg(path, file.errorString()));
    MessagePart part;
    // The name falls back to the last component of the path when the caller gives none.
    part.fileName = fileName.isEmpty() ? QFileInfo(path).fileName() : fileName;
    part.contentId = contentId;
    part.data = file.readAll();
    return part;
}

} // namespace platform::mail
